#pragma once

// Resource numbers of the application shell: panes, the about box and the commands of the
// main frame and the document menu. Dialogs find controls by these numbers too, so
// they are the program's own and must not be renumbered.
namespace resource {

// Panes.
inline constexpr int PropertiesPane = 150;
inline constexpr int ReadingsPane = 159;

// The about box and its two texts.
inline constexpr int AboutDialog = 100;
inline constexpr int AboutVersionText = 1326;
inline constexpr int AboutFirmwareText = 1336;

} // namespace resource

// Command numbers beside the framework's own (platform::cmd). The file, edit and help
// entries keep the values the menus have always used.
namespace commandid {

inline constexpr int FilePrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintDirect = 57608;  // print to the current printer, no dialog
inline constexpr int FilePrintPreview = 57609;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int AppAbout = 57664;
inline constexpr int HelpFinder = 57667;
inline constexpr int ContextHelp = 57669;

inline constexpr int ToggleConnection = 32771;
inline constexpr int ReadGps = 32772;
inline constexpr int ReadSdCardStatus = 32773;
inline constexpr int AltitudeDialog = 32775;
inline constexpr int AerocommDialog = 32778;
inline constexpr int ComPortDialog = 32783;
inline constexpr int AntennaTestDialog = 32785;
inline constexpr int ImuDialog = 32833;
inline constexpr int TemperatureDialog = 32838;
inline constexpr int TelemetryDialog = 32843;
inline constexpr int New3DView = 32847;
inline constexpr int PneumaticCalibration = 32856;
inline constexpr int ToggleOnline = 32875;
inline constexpr int MagnetometerDialog = 32878;
inline constexpr int PidDialog = 32882;
inline constexpr int VoiceMessagesDialog = 32893;
inline constexpr int SaveSettingsXml = 32897;
inline constexpr int LoadSettingsXml = 32899;
inline constexpr int PropertiesPanelMain = 32905;    // menu 128: no handler, shown disabled
inline constexpr int PropertiesPanelDialog = 32906;
inline constexpr int TimeSlotsDialog = 32907;
inline constexpr int AnalogDialog = 32910;
inline constexpr int DriveTestToolbar = 32915;
inline constexpr int LoadFram = 32918;               // no handler, shown disabled
inline constexpr int SaveFram = 32919;
inline constexpr int TelemetryOff = 32920;
inline constexpr int SyncRtc = 32922;
inline constexpr int DriveTestDocument = 32924;      // menu 130: no handler, shown disabled
inline constexpr int DriveTest = 32925;
inline constexpr int ClearEnergyCounter = 32928;
inline constexpr int FirmwareDialog = 32931;
inline constexpr int MixerDialog = 32933;
inline constexpr int ModemTestDialog = 32936;
inline constexpr int FftConfigDialog = 32938;
inline constexpr int ModulesDialog = 32941;
inline constexpr int RcCalibrationDialog = 32943;
inline constexpr int ImportJkv = 32946;
inline constexpr int LoggerDialog = 32949;

} // namespace commandid
