/*
 * Implements the main frame. OnCreate builds the menus, toolbar, status panes and docking panes,
 * and the constructor binds command ids to handlers that mostly call ModemData or Protocol
 * directly on the user-interface thread. Telemetry travels from the protocol's frame callback
 * through PostFrameNotification, which queues a single OnTelemetryFrames call. That call drains
 * the frame queue, decodes each frame into samples for the online document and collects the frame
 * types that RefreshPanes emits, throttled by the injected clock. The online document pointer is
 * cleared either by the toggle command or by that document's closing signal.
 */
#include "app/MainFrame.h"

#include "app/QBRGSApp.h"
#include "config/SettingsTree.h"
#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "link/Commands.h"
#include "panes/PaneRefresh.h"
#include "panes/PropertiesWnd.h"
#include "panes/ReadingsPane.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/PortWatcher.h"
#include "platform/ui/UiServices.h"

#include <QDockWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QToolBar>

#include <exception>
#include <optional>
#include <string>
#include <system_error>

Q_LOGGING_CATEGORY(appLog, "qbrgs.app", QtWarningMsg)

namespace {

// Reply time-out, in milliseconds, of every direct Transceive issued from this file.
constexpr int requestTimeoutMs = 150;
// Bytes per FRAM read and per dump line. It travels as the third request byte, so it must fit in
// one byte, and the dump prints bytes in pairs, so it must be even.
constexpr int framLineBytes = 16;
constexpr const char* xmlFilter = "Pliki XML (*.xml);;Wszystkie pliki (*)";
constexpr const char* hexFilter = "Pliki HEX (*.hex);;Wszystkie pliki (*)";

// Every message here has an OK button and the "QBR-GS" title, with the error icon unless another
// is given.
void TellUser(const std::string& text, platform::BoxIcon icon = platform::BoxIcon::Error)
{
    platform::uiServices().messageBox(text, "QBR-GS", platform::BoxButtons::Ok, icon);
}

} // namespace

// DriveTestToolbar and DriveTest both reach OnDriveTest. The two Register calls bind the dialog
// commands defined in MainFrameConfigDialogs.cpp and MainFrameLinkTools.cpp.
CMainFrame::CMainFrame(CQBRGSApp& app, platform::DocManager& docManager, const platform::Clock& clock)
    : platform::MdiFrame(docManager)
    , app(app)
    , clock(clock)
{
    using namespace commandid;
    OnCommand(ToggleConnection, [this] { OnToggleConnection(); });
    OnCommand(ReadGps, [this] { OnReadGps(); });
    OnCommand(ReadSdCardStatus, [this] { OnReadSdCardStatus(); });
    OnCommand(DriveTestToolbar, [this] { OnDriveTest(); });
    OnCommand(DriveTest, [this] { OnDriveTest(); });
    OnCommand(TelemetryOff, [this] { OnTelemetryOff(); });
    OnCommand(PneumaticCalibration, [this] { OnPneumaticCalibration(); });
    OnCommand(SyncRtc, [this] { OnSyncRtc(); });
    OnCommand(ClearEnergyCounter, [this] { OnClearEnergyCounter(); });
    OnCommand(SaveFram, [this] { OnSaveFram(); });
    OnCommand(SaveSettingsXml, [this] { OnSaveSettingsXml(); });
    OnCommand(LoadSettingsXml, [this] { OnLoadSettingsXml(); });
    OnCommand(New3DView, [this] { OnNew3DView(); });
    OnCommand(ToggleOnline, [this] { OnToggleOnline(); });
    OnUpdateCommand(ToggleOnline, [this](platform::CommandUi& ui) { OnUpdateToggleOnline(ui); });
    RegisterConfigDialogCommands();
    RegisterLinkToolCommands();
}

CMainFrame::~CMainFrame()
{
    // StopModem clears the callbacks that capture this before the link stops, so the reader thread
    // cannot post into a destroyed frame.
    StopModem();
}

// The indicators must exist before SetPaneText writes panes 1 and 2. The watcher is connected
// before the first OpenModem, so a start that fails now is retried on the next port arrival.
int CMainFrame::OnCreate()
{
    setWindowIcon(QIcon(":/icons/qbrgs.png"));
    CreateMenus();
    CreateToolBar();
    SetIndicators({"Nasluchuje 115200 bps", "GPS no Lock"});
    CreateDockingWindows();
    SetPaneText(linkPane, "Rozłączony");
    SetPaneText(gpsPane, "GPS No Lock");

    portWatcher = new platform::PortWatcher(this);
    // The port number of the signal is ignored: any arrival tries to open the configured port, and
    // any removal stops the link.
    connect(portWatcher, &platform::PortWatcher::arrived, this, [this](int) { OpenModem(); });
    connect(portWatcher, &platform::PortWatcher::removed, this, [this](int) { StopModem(); });

    OpenModem();
    return 0;
}

void CMainFrame::CreateMenus()
{
    using namespace commandid;
    namespace cmd = platform::cmd;
    // Menus are owned by the frame: the framework swaps them on the menu bar as documents
    // come and go.
    auto menu = [this](const QString& title) { return new QMenu(title, this); };
    // Entries without a command (0) are separators.
    struct Entry {
        platform::CommandId id;
        const char* text;
    };
    constexpr Entry separator{0, nullptr};
    auto menuOf = [&](const QString& title, std::initializer_list<Entry> entries) {
        QMenu* result = menu(title);
        for (const Entry& entry : entries) {
            if (entry.id == 0)
                result->addSeparator();
            else
                AddCommand(result, entry.id, entry.text);
        }
        return result;
    };

    // Called once per menu bar, so each bar owns its own File menu. The document variant adds
    // Save, Save As, Print and Print Preview; both share Import, Print Setup, the recent-file list
    // and Exit.
    auto fileMenu = [&](bool document) {
        QMenu* file = menu("&File");
        AddCommand(file, cmd::FileNew, "&New\tCtrl+N");
        AddCommand(file, cmd::FileOpen, "&Open...\tCtrl+O");
        QMenu* import = file->addMenu(document ? "Import..." : "Import");
        AddCommand(import, ImportJkv, "JKV log file");
        AddCommand(file, cmd::FileClose, "&Close");
        if (document) {
            AddCommand(file, cmd::FileSave, "&Save\tCtrl+S");
            AddCommand(file, cmd::FileSaveAs, "Save &As...");
            file->addSeparator();
            AddCommand(file, FilePrint, "&Print...\tCtrl+P");
            AddCommand(file, FilePrintPreview, "Print Pre&view");
        } else {
            file->addSeparator();
        }
        AddCommand(file, FilePrintSetup, "P&rint Setup...");
        file->addSeparator();
        AddRecentFileList(file);
        file->addSeparator();
        AddCommand(file, cmd::AppExit, "E&xit");
        return file;
    };
    // Like fileMenu, viewMenu and helpMenu are called once per bar and return a fresh QMenu each
    // time.
    auto viewMenu = [&] {
        QMenu* view = menu("&View");
        view->addMenu(ToolbarsAndPanesMenu("&Toolbars and Docking Windows"));
        AddCommand(view, cmd::ViewStatusBar, "&Status Bar");
        return view;
    };
    auto helpMenu = [&] {
        return menuOf("&Help", {{HelpFinder, "&Help Topics"}, separator, {AppAbout, "&About QBR-GS..."}});
    };

    // Menu 128.
    QMenu* config = menuOf("&Configuration", {
        {AltitudeDialog, "Altitude..."},
        {AerocommDialog, "Aerocomm..."},
        {ComPortDialog, "Modem ComPort..."},
        {TelemetryDialog, "Telemetry..."},
        {ImuDialog, "IMU..."},
        {PidDialog, "PID..."},
        {MixerDialog, "Mixer..."},
        {VoiceMessagesDialog, "Voice Messages..."},
        {PropertiesPanelMain, "Properties panel ..."},
        {AnalogDialog, "Analog sensors..."},
        {TemperatureDialog, "Temperature compensation..."},
        {MagnetometerDialog, "Magnetometer calibration..."},
        {LoggerDialog, "Logger..."},
        separator,
        {PneumaticCalibration, "Start pneumatic calibration"},
        {SyncRtc, "Synchronize RTC"},
        {ClearEnergyCounter, "Clear consumed energy counter"},
        separator,
        {SaveSettingsXml, "Save config to file ..."},
        {LoadSettingsXml, "Load config from file"},
        {RcCalibrationDialog, "RC receiver calibration..."},
    });
    // The no-document Test menu has no FRAM entries and uses DriveTest, where the document one
    // uses DriveTestDocument.
    QMenu* test = menuOf("Test", {
        {AntennaTestDialog, "Antena kierunkowa..."},
        {TimeSlotsDialog, "Time slots control..."},
        {DriveTest, "Start Drive test"},
        {ModemTestDialog, "Modem test..."},
        {ModulesDialog, "Detected modules list..."},
    });

    // Menu 130.
    QMenu* edit = menuOf("&Edit", {
        {EditUndo, "&Undo\tCtrl+Z"},
        separator,
        {EditCut, "Cu&t\tCtrl+X"},
        {EditCopy, "&Copy\tCtrl+C"},
        {EditPaste, "&Paste\tCtrl+V"},
    });
    // Compared with the no-document menu, it adds FFT configuration and Update Firmware and uses
    // PropertiesPanelDialog instead of PropertiesPanelMain.
    QMenu* docConfig = menuOf("&Configuration", {
        {AltitudeDialog, "&Altitude..."},
        {AerocommDialog, "Aerocomm..."},
        {ComPortDialog, "Modem ComPort..."},
        {TelemetryDialog, "Telemetry..."},
        {ImuDialog, "IMU..."},
        {PidDialog, "PID..."},
        {MixerDialog, "Mixer..."},
        {VoiceMessagesDialog, "Voice messages..."},
        {PropertiesPanelDialog, "Properties panel ..."},
        {AnalogDialog, "Analog sensors..."},
        {TemperatureDialog, "Temperature compensation..."},
        {MagnetometerDialog, "Magnetometer calibration..."},
        {FftConfigDialog, "FFT configuration.."},
        {RcCalibrationDialog, "RC receiver calibration..."},
        {LoggerDialog, "Logger..."},
        separator,
        {PneumaticCalibration, "Start pneumatic calibration"},
        {SyncRtc, "Synchronize RTC"},
        {ClearEnergyCounter, "Clear consumed energy counter"},
        separator,
        {SaveSettingsXml, "Save config to file"},
        {LoadSettingsXml, "Load config from file"},
        {FirmwareDialog, "Update Firmware..."},
    });
    QMenu* window = menuOf("&Window", {
        {cmd::WindowNew, "&New 2D View window"},
        {New3DView, "New 3D View window"},
        separator,
        {ToggleOnline, "Make document online"},
        {cmd::WindowSplit, "S&plit"},
    });
    // The framework's window list follows the fixed entries.
    AddWindowList(window);
    QMenu* docTest = menuOf("Test", {
        {AntennaTestDialog, "Antena kierunkowa..."},
        {TimeSlotsDialog, "Time slots control..."},
        {SaveFram, "Save FRAM config to file..."},
        {LoadFram, "Load FRAM config from file..."},
        {DriveTestDocument, "Start Drive test"},
        {ModemTestDialog, "Modem test..."},
        {ModulesDialog, "Detected modules list..."},
    });

    // The first list is the bar shown with no document open, the second the bar shown while one
    // is.
    SetMenus({fileMenu(false), viewMenu(), config, test, helpMenu()},
             {fileMenu(true), edit, viewMenu(), docConfig, window, docTest, helpMenu()});
}

void CMainFrame::CreateToolBar()
{
    using namespace commandid;
    namespace cmd = platform::cmd;
    // Buttons appear in the order added, with separators between the file, edit, print and help,
    // and link groups.
    QToolBar* bar = AddToolBar("Standard", "Toolbar129");
    AddCommand(bar, cmd::FileNew, "New", QIcon(":/icons/new.png"));
    AddCommand(bar, cmd::FileOpen, "Open", QIcon(":/icons/open.png"));
    AddCommand(bar, cmd::FileSave, "Save", QIcon(":/icons/save.png"));
    bar->addSeparator();
    AddCommand(bar, EditCut, "Cut", QIcon(":/icons/cut.png"));
    AddCommand(bar, EditCopy, "Copy", QIcon(":/icons/copy.png"));
    AddCommand(bar, EditPaste, "Paste", QIcon(":/icons/paste.png"));
    bar->addSeparator();
    AddCommand(bar, FilePrint, "Print", QIcon(":/icons/print.png"));
    AddCommand(bar, AppAbout, "About", QIcon(":/icons/about.png"));
    AddCommand(bar, ContextHelp, "Help", QIcon(":/icons/contexthelp.png"));
    bar->addSeparator();
    AddCommand(bar, ToggleConnection, "Elementarna komunikacja typu OK", QIcon(":/icons/connection.png"));
    AddCommand(bar, ReadGps, "Odczyt danych z GPS", QIcon(":/icons/gps.png"));
    AddCommand(bar, ReadSdCardStatus, "Odczyt statusu karty SD", QIcon(":/icons/sdcard.png"));
    AddCommand(bar, DriveTestToolbar, "Start Drive Test on channels 0 and 1", QIcon(":/icons/drivetest.png"));
    // This entry has empty text, so only its icon identifies it.
    AddCommand(bar, TelemetryOff, "", QIcon(":/icons/telemetryoff.png"));
}

void CMainFrame::CreateDockingWindows()
{
    // The readings pane is given app.activeView.
    readingsPane = AddDockPane(new readings::CReadingsPane(app.activeView), "Readings", resource::ReadingsPane,
                               Qt::BottomDockWidgetArea, QSize(100, 100));
    auto* properties = new CPropertiesWnd;
    // Wide enough from the start for the widest live values beside their names.
    propertiesPane = AddDockPane(properties, "Properties", resource::PropertiesPane, Qt::RightDockWidgetArea,
                                 QSize(properties->sizeHint().width(), 200));
    // Both connections use the properties pane as their context object, so Qt drops them when that
    // widget is destroyed and runs the slots in its thread.
    connect(this, &CMainFrame::frameTypeRefresh, properties,
            [this, properties](int type) { panes::RefreshFrameType(type, app.modemData, properties, &app.readings); });
    connect(this, &CMainFrame::gpsRead, properties, [this, properties](const ModemData::GpsReading& gps) {
        panes::ShowGpsReading(gps, properties, &app.readings);
    });
}

void CMainFrame::OpenModem()
{
    // The unsigned settings are cast to int for Start; the defaults 4 and 115200 apply when a key
    // is absent.
    const unsigned port = GetSettingUInt("ModemComPort", app.settings, 4);
    const unsigned baud = GetSettingUInt("ModemBaudRate", app.settings, 115200);
    // A failed start returns before any callback is registered, so no frames arrive and pane 1
    // keeps its previous text.
    if (app.protocol.Start(static_cast<int>(port), static_cast<int>(baud)) != linkstatus::Ok)
        return;
    SetPaneText(linkPane, QString("Nasłuchuje COM%1 %2").arg(port).arg(baud));
    app.protocol.AddFrameCallback([this] { PostFrameNotification(); });
    // This callback runs on the reader thread and does no work there: it only queues OnLinkLost
    // onto this object's thread.
    app.protocol.SetLinkLostCallback(
        [this] { QMetaObject::invokeMethod(this, [this] { OnLinkLost(); }, Qt::QueuedConnection); });
}

void CMainFrame::OnLinkLost()
{
    // A queued report can arrive after the link was restarted; asking the protocol again here
    // makes such a stale report harmless.
    if (!app.protocol.LinkLost())
        return;
    StopModem();
    SetPaneText(linkPane, "Rozłączony");
}

void CMainFrame::StopModem()
{
    // The callbacks are cleared before Stop, so nothing posts notifications or link-lost calls
    // while the link shuts down.
    app.protocol.ClearCallbacks();
    app.protocol.Stop();
}

void CMainFrame::OnToggleConnection()
{
    // The toggle follows the serial port's isOpen flag, not the protocol's state.
    if (app.serialPort.isOpen == 0)
        OpenModem();
    else
        StopModem();
}

// exchange(true) returns the previous value: the first frame after a drain sees false and posts,
// while later frames see true and post nothing. For example, five frames queued before the UI
// thread runs cause one OnTelemetryFrames call that takes all five.
void CMainFrame::PostFrameNotification()
{
    // One notification waiting is enough: it takes every frame queued until it runs.
    if (!notificationPending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { OnTelemetryFrames(); }, Qt::QueuedConnection);
}

void CMainFrame::OnTelemetryFrames()
{
    // The flag is cleared before the frames are taken. Clearing it afterwards could strand a frame
    // pushed between the take and the clear until the next frame arrived.
    notificationPending = false;
    Protocol::FrameQueue frames;
    app.protocol.TakeTelemetryFrames(frames);
    if (frames.empty())
        return;
    // Pane 1 shows the sequence number of the batch's last frame.
    SetPaneText(linkPane, QString("Ramka %1").arg(frames.back().seq));
    std::vector<TelemetrySample> samples;
    for (const Protocol::Frame& frame : frames) {
        // Each frame's type is recorded whether or not a document is online; samples are appended
        // only while one is.
        seenFrameTypes.insert(app.modemData.DecodeFrame(frame, samples));
        if (onlineDocument && !samples.empty())
            onlineDocument->AppendSamples(samples);
    }
    RefreshPanes();
}

void CMainFrame::RefreshPanes()
{
    // The period counts refreshes per second, and 0 disables refreshing. With the default 1, the
    // interval is 1000 ms; with 4, it is 250 ms.
    const int period = GetPropertiesPanelRefreshPeriod(app.settings, 1);
    if (period == 0)
        return;
    const std::int64_t now = clock.NowMs();
    // The comparison uses <=, so a refresh needs strictly more than the interval: with period 4,
    // 250 ms after the last refresh still skips. Types stay gathered in seenFrameTypes until a
    // refresh emits them.
    if (now - lastRefreshTime <= 1000 / period)
        return;
    lastRefreshTime = now;
    for (int type : seenFrameTypes)
        emit frameTypeRefresh(type);
    seenFrameTypes.clear();
}

void CMainFrame::OnToggleOnline()
{
    // The pointer is cleared before SetOnline(false). A later closing signal from this document
    // then fails the check in ForgetOnlineDocument and does nothing.
    if (onlineDocument) {
        CQBRGSDoc* document = onlineDocument;
        onlineDocument = nullptr;
        document->SetOnline(false);
        return;
    }
    platform::MdiChild* child = MDIGetActive();
    auto* document = child ? dynamic_cast<CQBRGSDoc*>(child->GetActiveDocument()) : nullptr;
    // Only an active CQBRGSDoc with an empty record set may go online. This is the same test
    // OnUpdateToggleOnline uses, repeated so a direct invocation is guarded too.
    if (!document || !document->pack()->recordSet->Raw().empty()) {
        platform::ShowCommandFailure();
        return;
    }
    document->SetOnline(true);
    onlineDocument = document;
    // Assigning to the scoped_connection disconnects the previous document's closing connection.
    onlineClosing = document->closing.connect([this, document] { ForgetOnlineDocument(document); });
}

void CMainFrame::OnUpdateToggleOnline(platform::CommandUi& ui)
{
    // While a document is online, the entry offers disconnection and stays enabled whichever
    // window is active.
    if (onlineDocument) {
        ui.SetText("Disconnect from online data");
        ui.Enable(true);
        return;
    }
    platform::MdiChild* child = MDIGetActive();
    // With no active child, the entry is disabled and keeps the text it last had.
    if (!child) {
        ui.Enable(false);
        return;
    }
    ui.SetText("Make document online");
    auto* document = dynamic_cast<CQBRGSDoc*>(child->GetActiveDocument());
    ui.Enable(document && document->pack()->recordSet->Raw().empty());
}

void CMainFrame::ForgetOnlineDocument(CQBRGSDoc* document)
{
    // A closing signal from a document that is no longer the online one changes nothing.
    if (document != onlineDocument)
        return;
    onlineDocument = nullptr;
    document->SetOnline(false);
}

void CMainFrame::OnReadGps()
{
    // A failed read is silent here; only a successful one reaches the panes through gpsRead.
    ModemData::GpsReading gps;
    if (app.modemData.ReadGps(gps) != linkstatus::Ok)
        return;
    emit gpsRead(gps);
    update();
}

void CMainFrame::OnReadSdCardStatus()
{
    ModemData::SdCardStatus status;
    app.modemData.ReadSdCardStatus(status);
}

void CMainFrame::OnDriveTest()
{
    ModemData& modem = app.modemData;
    // The drive test sends no payload (length 0). Its status is stored in lastStatus, and the
    // reply lands in ModemData's shared buffers.
    modem.lastStatus = app.protocol.Transceive(command::DriveTest, modem.requestBuffer, 0, modem.replyBuffer,
                                               modem.replyLength, requestTimeoutMs);
}

void CMainFrame::OnTelemetryOff()
{
    // Mode 0 is the same value OnSaveFram uses to silence telemetry during its dump.
    app.modemData.SetTelemetryMode(0);
}

void CMainFrame::OnPneumaticCalibration()
{
    app.modemData.SetPneumaticsMode(1);
}

void CMainFrame::OnSyncRtc()
{
    app.modemData.SyncRtc();
}

void CMainFrame::OnClearEnergyCounter()
{
    ModemData& modem = app.modemData;
    // Unlike OnDriveTest, this handler does not store the exchange's status in lastStatus.
    app.protocol.Transceive(command::ClearEnergyCounter, modem.requestBuffer, 0, modem.replyBuffer,
                            modem.replyLength, requestTimeoutMs);
}

void CMainFrame::OnSaveFram()
{
    platform::FileDialogOptions options;
    options.title = "Save FRAM config to file";
    options.filter = hexFilter;
    options.defaultSuffix = "hex";
    const std::optional<std::string> path = platform::uiServices().saveFileName(options);
    if (!path)
        return;
    // The file is opened before any link traffic, so a path that cannot be created fails without
    // touching the autopilot.
    std::optional<AtomicFileWriter> file;
    try {
        file.emplace(*path);
    } catch (const std::system_error& e) {
        TellUser("Cannot create the file " + *path + ":\n" + e.code().message());
        return;
    }

    ModemData& modem = app.modemData;
    // Telemetry stays off for the whole dump. Every exit after this line sets it back to 1: on a
    // read failure, on a write failure and on success.
    modem.SetTelemetryMode(0);
    std::string dump;
    std::uint8_t reply[ModemData::BufferSize] = {};
    // Each request is the address low byte first, then the high byte, then the length. For
    // example, address 0x0130 sends {0x30, 0x01, 16}. The loop stops before command::FramSize.
    for (int address = 0; address < command::FramSize; address += framLineBytes) {
        const std::uint8_t request[3] = {static_cast<std::uint8_t>(address & 0xFF),
                                         static_cast<std::uint8_t>(address >> 8), framLineBytes};
        int replyLength = 0;
        const LinkStatus read = app.protocol.Transceive(command::ReadFram, request, 3, reply, replyLength,
                                                        requestTimeoutMs, framLineBytes);
        modem.lastStatus = read;
        if (read != linkstatus::Ok) {
            // A line from a failed read would be taken for the autopilot's configuration.
            file.reset();
            // Switching telemetry back on records its own status (or the user's answer to its
            // box) over the read's, so the read's is kept apart for the message.
            modem.SetTelemetryMode(1);
            TellUser(clocale::Format("Reading the FRAM at address 0x%.4X failed (status %d); "
                                     "no file was written.",
                                     address, read));
            return;
        }
        // Each line is the four-digit uppercase address, then eight four-digit byte pairs, then
        // CRLF. For example, bytes 01 02 03 04 at 0x0130 start as "0130: 0102 0304 ".
        dump += clocale::Format("%.4X: ", address);
        for (int i = 0; i < framLineBytes; i += 2)
            dump += clocale::Format("%.2X%.2X ", reply[i], reply[i + 1]);
        dump += "\r\n";
    }
    // The write error is kept aside, so telemetry is switched back on before the message box is
    // shown.
    std::optional<std::string> failure;
    try {
        file->Write(dump);
        file->Commit();
    } catch (const std::system_error& e) {
        failure = e.code().message();
    }
    modem.SetTelemetryMode(1);
    if (failure)
        TellUser("Writing the file " + *path + " failed:\n" + *failure);
}

void CMainFrame::OnSaveSettingsXml()
{
    RunSettingsXml(true);
}

void CMainFrame::OnLoadSettingsXml()
{
    RunSettingsXml(false);
}

// Save and load share one dialog path, differing only in title and dialog kind. The chosen path is
// converted to a wide string for the settings XML functions.
void CMainFrame::RunSettingsXml(bool save)
{
    platform::FileDialogOptions options;
    options.title = save ? "Save config to file" : "Load config from file";
    options.filter = xmlFilter;
    options.defaultSuffix = "xml";
    platform::UiServices& ui = platform::uiServices();
    const std::optional<std::string> path = save ? ui.saveFileName(options) : ui.openFileName(options);
    if (!path)
        return;
    try {
        if (save)
            SaveSettingsToXmlFile(app.settings, StringToWString(*path));
        else
            LoadSettingsFromXmlFile(app.settings, StringToWString(*path));
    } catch (const std::exception& e) {
        // Any std::exception from either direction is written to the events log under
        // CQBRGSApp::eventsSource, then shown with the path.
        app.eventsLog.AddError(CQBRGSApp::eventsSource,
                               (save ? L"Saving configuraton to XML failed, details: "
                                     : L"Loading configuraton from XML failed, details: ") +
                                   StringToWString(e.what()));
        TellUser((save ? "Saving the configuration to " : "Loading the configuration from ") + *path +
                 " failed:\n" + e.what());
    }
}

// Opens another frame on the active document through the 3D template. No active document, no 3D
// template and a failed frame all end at ShowCommandFailure.
void CMainFrame::OnNew3DView()
{
    platform::MdiChild* child = MDIGetActive();
    platform::Document* document = child ? child->GetActiveDocument() : nullptr;
    platform::DocTemplate* template3D = app.Template3D();
    platform::MdiChild* frame = document && template3D ? template3D->CreateNewFrame(*document) : nullptr;
    if (!frame) {
        platform::ShowCommandFailure();
        return;
    }
    template3D->InitialUpdateFrame(*frame, *document);
}
