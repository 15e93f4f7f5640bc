/*
 * Builds the catalogue of logged variables from one constant table and offers two ways to look a
 * variable up by its short key. Each table row is a braced list of seven values passed to the full
 * VariableDictionaryEntry constructor, which also derives the entry's group from its
 * slash-separated path. FindVariableDictionaryEntry scans the table in row order and returns a
 * pointer into it. GetVariableDictionary copies the rows once, on its first call, into a
 * name-keyed map and returns that same map every time after. Neither lookup changes the table, and
 * both match the name exactly and case-sensitively.
 */
#include "core/VariableCatalogue.h"

#include <utility>

namespace logger {

namespace {

// Returns the part of a path before its last slash, so a nested path loses only its final level:
// "PID/RollR/SP" gives "PID/RollR" and "Air/Baro Altitude" gives "Air". A path with no slash at
// all is returned whole. A path that ends in a slash loses only that slash, so "Air/" gives "Air".
std::wstring GroupOf(const std::wstring& path)
{
    // rfind searches from the end, so only the final level is dropped. Using find instead would
    // cut "PID/RollR/SP" down to "PID" and merge the nested PID groups into one.
    const auto slash = path.rfind(L'/');
    // substr(0, slash) takes exactly slash characters, which leaves the slash itself out. In
    // "Gyro/Gyro P" the slash sits at index 4, so the result is the four characters "Gyro".
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

} // namespace

// Builds a placeholder with empty name, path, description and format, type Unset, and notLoggable
// for both logger word and bit. The table is a std::array filled by aggregate initialisation, so
// any elements after the last braced row, if variableDictionarySize exceeds the row count, are
// built by this constructor.
VariableDictionaryEntry::VariableDictionaryEntry()
    : type(VariableType::Unset), loggerWord(notLoggable), loggerBit(notLoggable)
{
}

// Short form for a plain real-valued variable. It delegates to the full constructor with type
// Real, format "%.2f" and notLoggable for both word and bit, so the group is derived exactly as
// for table rows. Every row of the table below passes all seven values, so no row relies on these
// defaults.
VariableDictionaryEntry::VariableDictionaryEntry(std::string name, std::wstring path,
                                                 std::wstring description)
    : VariableDictionaryEntry(std::move(name), std::move(path), std::move(description),
                              VariableType::Real, "%.2f", notLoggable, notLoggable)
{
}

// Stores the values as given and adds group, computed by GroupOf from the path. Inside the
// initialiser list, name, path and description are the parameters, which shadow the members.
// GroupOf reads the path parameter, while the path member's initialiser moves from that same
// parameter. Members are initialised in declaration order, not in the order written here, so group
// must be declared before path for GroupOf to see the full text. Format, word and bit are stored
// unchecked; the "Local time" row, for example, carries the format text "custom" rather than a
// printf pattern.
VariableDictionaryEntry::VariableDictionaryEntry(std::string name, std::wstring path,
                                                 std::wstring description, VariableType type,
                                                 std::string format, std::uint8_t loggerWord,
                                                 std::uint8_t loggerBit)
    : name(std::move(name)), group(GroupOf(path)), path(std::move(path)),
      description(std::move(description)), type(type), format(std::move(format)),
      loggerWord(loggerWord), loggerBit(loggerBit)
{
}

// key, path, description, type, format, logger word, logger bit
const std::array<VariableDictionaryEntry, variableDictionarySize> VariableDictionaryTable = {{
    {"Local time", L"Time/Local time", L"czas lokalny", VariableType::TimeOfDay, "custom", 1, 0},
    {"Alti", L"Air/Baro Altitude", L"wysokość barometryczna", VariableType::Real, "%.1f", 1, 1},
    {"AltiVoltage", L"Air/Baro sensor voltage", L"Napiecie czujnika cisnienia", VariableType::Real, "%.1f", 3, 13},
    {"Speed", L"Air/Airspeed", L"prędkość względem powietrza IAS", VariableType::Real, "%.3f", 1, 3},
    {"Press", L"Air/Atmospheric pressure", L"ciśnienie atmosferyczne", VariableType::Real, "%.2f", 1, 2},
    {"Vario", L"Air/Variometer", L"wskazania wariometru", VariableType::Real, "%.2f", 1, 4},
    {"VarioTheoretical", L"Air/Variometer theoretical", L"wznoszenie teoretyczne", VariableType::Real, "%.2f", 255, 255},
    {"Sonar", L"Air/Sonar Altitude", L"wysokość z sonaru", VariableType::Real, "%.2f", 3, 22},
    {"Al1Drif", L"Air/Alti Drift", L"dryft wysokości czujnika barometrycznego 1", VariableType::Real, "%.2f", 3, 23},
    {"AcelX", L"Accelerometer/Accelerometer X axis", L"przyspieszenie w osi x", VariableType::Real, "%.3f", 1, 5},
    {"AcelY", L"Accelerometer/Accelerometer Y axis", L"przyspieszenie w osi y", VariableType::Real, "%.3f", 1, 6},
    {"AcelZ", L"Accelerometer/Accelerometer Z axis", L"przyspieszenie w osi z", VariableType::Real, "%.3f", 1, 7},
    {"GyroP", L"Gyro/Gyro P", L"prędkość obrotowa wokół osi x", VariableType::Real, "%.3f", 1, 8},
    {"GyroQ", L"Gyro/Gyro Q", L"prędkość obrotowa wokół osi y", VariableType::Real, "%.3f", 1, 9},
    {"GyroR", L"Gyro/Gyro R", L"prędkość obrotowa wokół osi z", VariableType::Real, "%.3f", 1, 10},
    {"MagnX", L"Magnetometer/Magnetometer X", L"składowa magnetyczna w osi x", VariableType::Real, "%.2f", 1, 11},
    {"MagnY", L"Magnetometer/Magnetometer Y", L"składowa magnetyczna w osi y", VariableType::Real, "%.2f", 1, 12},
    {"MagnZ", L"Magnetometer/Magnetometer Z", L"składowa magnetyczna w osi z", VariableType::Real, "%.2f", 1, 13},
    {"MagCurs", L"Magnetometer/Magnetic course", L"kurs z magnetometru 1", VariableType::Real, "%.2f", 1, 23},
    {"Volt1", L"Supply/Voltage 1", L"napięcie z sondy 1 pomiaru mocy", VariableType::Real, "%.2f", 1, 14},
    {"Curr1", L"Supply/Current 1", L"prąd z sondy 1 pomiaru mocy", VariableType::Real, "%.1f", 1, 15},
    {"Energ1", L"Supply/Energy 1", L"energia pobrana z pakietu 1", VariableType::Real, "%.2f", 3, 14},
    {"Volt2", L"Supply/Voltage 2", L"napięcie z sondy 2 pomiaru mocy", VariableType::Real, "%.2f", 1, 16},
    {"Curr2", L"Supply/Current 2", L"prąd z sondy 2 pomiaru mocy", VariableType::Real, "%.1f", 1, 17},
    {"Energ2", L"Supply/Energy 2", L"energia pobrana z pakietu 2", VariableType::Real, "%.2f", 3, 15},
    {"Vin", L"Supply/Vin", L"napięcie zasilajace", VariableType::Real, "%.2f", 1, 25},
    {"SerCur", L"Supply/Servo current", L"prąd pobierany przez serwa", VariableType::Real, "%.1f", 1, 24},
    {"RcHeal", L"RC signal/RC health", L"poziom szumu w sygnale RC", VariableType::Real, "%.2f", 1, 28},
    {"RcRSSI", L"RC signal/RC rssi", L"napięcie RSSI odbiornika RC", VariableType::Real, "%.2f", 1, 29},
    {"ErCode", L"System/Error code", L"kod błędu", VariableType::Integer, "%d", 1, 31},
    {"CardBuf", L"System/Card buffer", L"rozmiar wolnego bufora karty SD", VariableType::Integer, "%d", 1, 30},
    {"GasCorr", L"System/Throttle correction", L"korekcja statyczneg ciagu od spadku napiecia", VariableType::Real, "%.3f", 6, 31},
    {"MinBat", L"System/Minimal battery", L"minimalne napiecie pakietu napędowego", VariableType::Real, "%.3f", 6, 30},
    {"Temp1", L"Temperature/Temperature 1", L"temperatura z termopary 1", VariableType::Real, "%.3f", 1, 18},
    {"Temp2", L"Temperature/Temperature 2", L"temperatura z termopary 2", VariableType::Real, "%.3f", 1, 19},
    {"Temp3", L"Temperature/Temperature 3", L"temperatura z LM335 1", VariableType::Real, "%.2f", 1, 20},
    {"Temp4", L"Temperature/Temperature 4", L"temperatura z LM335 2", VariableType::Real, "%.2f", 1, 21},
    {"TCRef", L"Temperature/Reference thermocouple temperature", L"temperatura referencyjna termopar", VariableType::Real, "%.1f", 1, 22},
    {"TmpGyPQ", L"Temperature/Temperature gyro P Q", L"temperatura żyroskopów P i Q", VariableType::Real, "%.1f", 3, 20},
    {"TmpGyR", L"Temperature/Temperature gyro R", L"temperatura żyroskopu R", VariableType::Real, "%.1f", 3, 21},
    {"TmpPS", L"Temperature/Temperature pressure sensor (Kombrel)", L"temeratura czujnia ciśnienia w module Kombrel", VariableType::Real, "%.2f", 4, 13},
    {"RPM1", L"RPM/RPM 1", L"prędkość obrotowa 1", VariableType::Integer, "%d", 1, 26},
    {"RPM2", L"RPM/RPM 2", L"prędkość obrotowa 2", VariableType::Integer, "%d", 1, 27},
    {"GLong", L"GPS/Longnitude", L"szerokość geograficzna z GPS", VariableType::NonZeroReal, "%.5f", 2, 0},
    {"GLati", L"GPS/Latitude", L"długość geograficzna z GPS", VariableType::NonZeroReal, "%.5f", 2, 1},
    {"GAlti", L"GPS/Altitude", L"wysokość n.p.m. z GPS", VariableType::Real, "%.3f", 2, 2},
    {"GCurs", L"GPS/Course", L"kurs względem ziemi z GPS", VariableType::Real, "%.2f", 2, 4},
    {"GSped", L"GPS/Speed", L"prędkość wzgledem ziemi z GPS", VariableType::Real, "%.2f", 2, 3},
    {"GSats", L"GPS/Satellites", L"liczba widocznych satelitów", VariableType::Integer, "%.1d", 2, 5},
    {"GVDOP", L"GPS/Vertical DOP", L"Vertical Dilution of Precision", VariableType::Real, "%.1f", 2, 6},
    {"GHDOP", L"GPS/Horizontal DOP", L"Horizontal Dilution of Precision", VariableType::Real, "%.1f", 2, 7},
    {"GFix", L"GPS/Fix", L"Fix", VariableType::Integer, "%d", 2, 8},
    {"BasLon", L"GPS/Base Longnitude", L"szerokość geograficzna bazy", VariableType::NonZeroReal, "%.5f", 3, 30},
    {"BasLat", L"GPS/Base Latitude", L"długość geograficzna bazy", VariableType::NonZeroReal, "%.5f", 3, 31},
    {"EsWayX", L"AHRS/Way X", L"składowa X drogi z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 20},
    {"EsWayY", L"AHRS/Way Y", L"składowa Y drogi z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 21},
    {"EsWayZ", L"AHRS/Way Z", L"składowa Z drogi z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 22},
    {"EsSpdX", L"AHRS/Speed X", L"składowa X prędkości z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 23},
    {"EsSpdY", L"AHRS/Speed Y", L"składowa Y prędkości z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 24},
    {"EsSpdZ", L"AHRS/Speed Z", L"składowa Z prędkości z GPS w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 25},
    {"EsAccX", L"AHRS/Acceleration X", L"składowa X przyspieszenia w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 26},
    {"EsAccY", L"AHRS/Acceleration Y", L"składowa Y przyspieszenia w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 27},
    {"EsAccZ", L"AHRS/Acceleration Z", L"składowa Z przyspieszenia w ramce globalnej wzgl. bazy", VariableType::NonZeroReal, "%.2f", 4, 28},
    {"SerIn1", L"Servo in/Servo 1", L"serwo wejściowe na kanale 1", VariableType::Integer, "%d", 2, 16},
    {"SerIn2", L"Servo in/Servo 2", L"serwo wejściowe na kanale 2", VariableType::Integer, "%d", 2, 17},
    {"SerIn3", L"Servo in/Servo 3", L"serwo wejściowe na kanale 3", VariableType::Integer, "%d", 2, 18},
    {"SerIn4", L"Servo in/Servo 4", L"serwo wejściowe na kanale 4", VariableType::Integer, "%d", 2, 19},
    {"SerIn5", L"Servo in/Servo 5", L"serwo wejściowe na kanale 5", VariableType::Integer, "%d", 2, 20},
    {"SerIn6", L"Servo in/Servo 6", L"serwo wejściowe na kanale 6", VariableType::Integer, "%d", 2, 21},
    {"SerIn7", L"Servo in/Servo 7", L"serwo wejściowe na kanale 7", VariableType::Integer, "%d", 2, 22},
    {"SerIn8", L"Servo in/Servo 8", L"serwo wejściowe na kanale 8", VariableType::Integer, "%d", 2, 23},
    {"SerO01", L"Servo out/Servo 1", L"serwo wyjściowe na kanale 1", VariableType::Integer, "%d", 2, 24},
    {"SerO02", L"Servo out/Servo 2", L"serwo wyjściowe na kanale 2", VariableType::Integer, "%d", 2, 25},
    {"SerO03", L"Servo out/Servo 3", L"serwo wyjściowe na kanale 3", VariableType::Integer, "%d", 2, 26},
    {"SerO04", L"Servo out/Servo 4", L"serwo wyjściowe na kanale 4", VariableType::Integer, "%d", 2, 27},
    {"SerO05", L"Servo out/Servo 5", L"serwo wyjściowe na kanale 5", VariableType::Integer, "%d", 2, 28},
    {"SerO06", L"Servo out/Servo 6", L"serwo wyjściowe na kanale 6", VariableType::Integer, "%d", 2, 29},
    {"SerO07", L"Servo out/Servo 7", L"serwo wyjściowe na kanale 7", VariableType::Integer, "%d", 2, 30},
    {"SerO08", L"Servo out/Servo 8", L"serwo wyjściowe na kanale 8", VariableType::Integer, "%d", 2, 31},
    {"SerO09", L"Servo out/Servo 9", L"serwo wyjściowe na kanale 9", VariableType::Integer, "%d", 2, 12},
    {"SerO10", L"Servo out/Servo 10", L"serwo wyjściowe na kanale 10", VariableType::Integer, "%d", 2, 13},
    {"SerO11", L"Servo out/Servo 11", L"serwo wyjściowe na kanale 11", VariableType::Integer, "%d", 2, 14},
    {"SerO12", L"Servo out/Servo 12", L"serwo wyjściowe na kanale 12", VariableType::Integer, "%d", 2, 15},
    {"Phi", L"IMU/Phi", L"finalny kąt przechylenia Phi", VariableType::Real, "%.3f", 3, 0},
    {"Theta", L"IMU/Theta", L"finalny kąt pochylenia Theta", VariableType::Real, "%.3f", 3, 1},
    {"Psi", L"IMU/Psi", L"finalny kąt odchylenia Psi", VariableType::Real, "%.3f", 3, 2},
    {"APhi", L"IMU/Accelerometer Phi", L"kąt przechylenia Phi z akcelerometru", VariableType::Real, "%.3f", 3, 3},
    {"ATheta", L"IMU/Accelerometer Theta", L"kąt pochylenia Theta z akcelerometru", VariableType::Real, "%.3f", 3, 4},
    {"APsi", L"IMU/Accelerometer Psi", L"kąt odchylenia Psi z akcelerometru", VariableType::Real, "%.3f", 3, 5},
    {"GPhi", L"IMU/Gyroscope Phi", L"kąt przechylenia Phi z żyroskopu", VariableType::Real, "%.3f", 3, 6},
    {"GTheta", L"IMU/Gyroscope Theta", L"kąt pochylenia Theta z żyroskopu", VariableType::Real, "%.3f", 3, 7},
    {"GPsi", L"IMU/Gyroscope Psi", L"kąt odchylenia Psi z żyroskopu", VariableType::Real, "%.3f", 3, 8},
    {"AcWayX", L"AHRS/WayP X", L"droga całkowana z przyspieszenia w osi X", VariableType::Real, "%.3f", 4, 29},
    {"AcWayY", L"AHRS/WayP Y", L"droga całkowana z przyspieszenia w osi Y", VariableType::Real, "%.3f", 4, 30},
    {"AcWayZ", L"AHRS/WayP Z", L"droga całkowana z przyspieszenia w osi Z", VariableType::Real, "%.3f", 4, 31},
    {"PidTun1", L"PID/Tune 1", L"wartość strojonej zmiennej regulowanej przez kanał 6 RC", VariableType::Real, "%.3f", 5, 0},
    {"PidTun2", L"PID/Tune 2", L"wartość strojonej zmiennej regulowanej przez kanał 7 RC", VariableType::Real, "%.3f", 5, 1},
    {"RoR_SP", L"PID/RollR/SP", L"wartość zadana regulatora pierwszej pochodnej przechylenia", VariableType::Real, "%.2f", 5, 2},
    {"RoR_P", L"PID/RollR/P", L"odpowiedź członu P regulatora pierwszej pochodnej przechyleniae", VariableType::Real, "%.2f", 5, 3},
    {"RoR_I", L"PID/RollR/I", L"odpowiedź członu I regulatora pierwszej pochodnej przechylenia", VariableType::Real, "%.2f", 5, 4},
    {"RoR_D", L"PID/RollR/D", L"odpowiedź członu D regulatora pierwszej pochodnej przechylenia", VariableType::Real, "%.2f", 5, 5},
    {"RoR_PID", L"PID/RollR/PID", L"odpowiedź całego regulatora PID pierwszej pochodnej przechylenia", VariableType::Real, "%.1f", 5, 6},
    {"PiR_SP", L"PID/PitchR/SP", L"wartość zadana regulatora pierwszej pochodnej pochylenia", VariableType::Real, "%.2f", 5, 7},
    {"PiR_P", L"PID/PitchR/P", L"odpowiedź członu P regulatora pierwszej pochodnej pochylenia", VariableType::Real, "%.2f", 5, 8},
    {"PiR_I", L"PID/PitchR/I", L"odpowiedź członu I regulatora pierwszej pochodnej pochylenia", VariableType::Real, "%.2f", 5, 9},
    {"PiR_D", L"PID/PitchR/D", L"odpowiedź członu D regulatora pierwszej pochodnej pochylenia", VariableType::Real, "%.2f", 5, 10},
    {"PiR_PID", L"PID/PitchR/PID", L"odpowiedź całego regulatora PID pierwszej pochodnej pochylenia", VariableType::Real, "%.1f", 5, 11},
    {"YaR_SP", L"PID/YawR/SP", L"wartość zadana regulatora pierwszej pochodnej odchylenia", VariableType::Real, "%.2f", 5, 12},
    {"YaR_P", L"PID/YawR/P", L"odpowiedź członu P regulatora pierwszej pochodnej odchylenia", VariableType::Real, "%.2f", 5, 13},
    {"YaR_I", L"PID/YawR/I", L"odpowiedź członu I regulatora pierwszej pochodnej odchylenia", VariableType::Real, "%.2f", 5, 14},
    {"YaR_D", L"PID/YawR/D", L"odpowiedź członu D regulatora pierwszej pochodnej odchylenia", VariableType::Real, "%.2f", 5, 15},
    {"YaR_PID", L"PID/YawR/PID", L"odpowiedź całego regulatora PID pierwszej pochodnej odchylenia", VariableType::Real, "%.1f", 5, 16},
    {"AlR_SP", L"PID/AltiR/SP", L"wartość zadana regulatora pierwszej pochodnej wysokości", VariableType::Real, "%.2f", 5, 17},
    {"AlR_P", L"PID/AltiR/P", L"odpowiedź członu P regulatora pierwszej pochodnej wysokości", VariableType::Real, "%.2f", 5, 18},
    {"AlR_I", L"PID/AltiR/I", L"odpowiedź członu I regulatora pierwszej pochodnej wysokości", VariableType::Real, "%.2f", 5, 19},
    {"AlR_D", L"PID/AltiR/D", L"odpowiedź członu D regulatora pierwszej pochodnej wysokości", VariableType::Real, "%.2f", 5, 20},
    {"AlR_PID", L"PID/AltiR/PID", L"odpowiedź całego regulatora PID pierwszej pochodnej wysokości", VariableType::Real, "%.1f", 5, 21},
    {"Rol_SP", L"PID/Roll/SP", L"wartość zadana regulatora przechylenia", VariableType::Real, "%.2f", 5, 22},
    {"Rol_P", L"PID/Roll/P", L"odpowiedź członu P regulatora przechylenia", VariableType::Real, "%.2f", 5, 23},
    {"Rol_I", L"PID/Roll/I", L"odpowiedź członu I regulatora przechylenia", VariableType::Real, "%.2f", 5, 24},
    {"Rol_D", L"PID/Roll/D", L"odpowiedź członu D regulatora przechylenia", VariableType::Real, "%.2f", 5, 25},
    {"Rol_PID", L"PID/Roll/PID", L"odpowiedź całego regulatora PID przechylenia", VariableType::Real, "%.1f", 5, 26},
    {"Pit_SP", L"PID/Pitch/SP", L"wartość zadana regulatora pochylenia", VariableType::Real, "%.2f", 5, 27},
    {"Pit_P", L"PID/Pitch/P", L"odpowiedź członu P regulatora pochylenia", VariableType::Real, "%.2f", 5, 28},
    {"Pit_I", L"PID/Pitch/I", L"odpowiedź członu I regulatora pochylenia", VariableType::Real, "%.2f", 5, 29},
    {"Pit_D", L"PID/Pitch/D", L"odpowiedź członu D regulatora pochylenia", VariableType::Real, "%.2f", 5, 30},
    {"Pit_PID", L"PID/Pitch/PID", L"odpowiedź całego regulatora PID pochylenia", VariableType::Real, "%.1f", 5, 31},
    {"Yaw_SP", L"PID/Yaw/SP", L"wartość zadana regulatora odchylenia", VariableType::Real, "%.2f", 6, 0},
    {"Yaw_P", L"PID/Yaw/P", L"odpowiedź członu P regulatora odchylenia", VariableType::Real, "%.2f", 6, 1},
    {"Yaw_I", L"PID/Yaw/I", L"odpowiedź członu I regulatora odchylenia", VariableType::Real, "%.2f", 6, 2},
    {"Yaw_D", L"PID/Yaw/D", L"odpowiedź członu D regulatora odchylenia", VariableType::Real, "%.2f", 6, 3},
    {"Yaw_PID", L"PID/Yaw/PID", L"odpowiedź całego regulatora PID odchylenia", VariableType::Real, "%.1f", 6, 4},
    {"Alt_SP", L"PID/Alti/SP", L"wartość zadana regulatora wysokości", VariableType::Real, "%.2f", 6, 5},
    {"Alt_P", L"PID/Alti/P", L"odpowiedź członu P regulatora wysokości", VariableType::Real, "%.2f", 6, 6},
    {"Alt_I", L"PID/Alti/I", L"odpowiedź członu I regulatora wysokości", VariableType::Real, "%.2f", 6, 7},
    {"Alt_D", L"PID/Alti/D", L"odpowiedź członu D regulatora wysokości", VariableType::Real, "%.2f", 6, 8},
    {"Alt_PID", L"PID/Alti/PID", L"odpowiedź całego regulatora PID wysokości", VariableType::Real, "%.1f", 6, 9},
    {"SpX_SP", L"PID/SpdX/SP", L"wartość zadana regulatora prędkości w osi X", VariableType::Real, "%.2f", 6, 10},
    {"SpX_P", L"PID/SpdX/P", L"odpowiedź członu P regulatora prędkości w osi X", VariableType::Real, "%.2f", 6, 11},
    {"SpX_I", L"PID/SpdX/I", L"odpowiedź członu I regulatora prędkości w osi X", VariableType::Real, "%.2f", 6, 12},
    {"SpX_D", L"PID/SpdX/D", L"odpowiedź członu D regulatora prędkości w osi X", VariableType::Real, "%.2f", 6, 13},
    {"SpX_PID", L"PID/SpdX/PID", L"odpowiedź całego regulatora PID prędkości w osi X", VariableType::Real, "%.1f", 6, 14},
    {"SpY_SP", L"PID/SpdY/SP", L"wartość zadana regulatora prędkości w osi Y", VariableType::Real, "%.2f", 6, 15},
    {"SpY_P", L"PID/SpdY/P", L"odpowiedź członu P regulatora prędkości w osi Y", VariableType::Real, "%.2f", 6, 16},
    {"SpY_I", L"PID/SpdY/I", L"odpowiedź członu I regulatora prędkości w osi Y", VariableType::Real, "%.2f", 6, 17},
    {"SpY_D", L"PID/SpdY/D", L"odpowiedź członu D regulatora prędkości w osi Y", VariableType::Real, "%.2f", 6, 18},
    {"SpY_PID", L"PID/SpdY/PID", L"odpowiedź całego regulatora PID prędkości w osi Y", VariableType::Real, "%.1f", 6, 19},
    {"PoX_SP", L"PID/PosX/SP", L"wartość zadana regulatora położenia w osi X", VariableType::Real, "%.2f", 6, 20},
    {"PoX_P", L"PID/PosX/P", L"odpowiedź członu P regulatora położenia w osi X", VariableType::Real, "%.2f", 6, 21},
    {"PoX_I", L"PID/PosX/I", L"odpowiedź członu I regulatora położenia w osi X", VariableType::Real, "%.2f", 6, 22},
    {"PoX_D", L"PID/PosX/D", L"odpowiedź członu D regulatora położenia w osi X", VariableType::Real, "%.2f", 6, 23},
    {"PoX_PID", L"PID/PosX/PID", L"odpowiedź całego regulatora PID położenia w osi X", VariableType::Real, "%.1f", 6, 24},
    {"PoY_SP", L"PID/PosY/SP", L"wartość zadana regulatora położenia w osi Y", VariableType::Real, "%.2f", 6, 25},
    {"PoY_P", L"PID/PosY/P", L"odpowiedź członu P regulatora położenia w osi Y", VariableType::Real, "%.2f", 6, 26},
    {"PoY_I", L"PID/PosY/I", L"odpowiedź członu I regulatora położenia w osi Y", VariableType::Real, "%.2f", 6, 27},
    {"PoY_D", L"PID/PosY/D", L"odpowiedź członu D regulatora położenia w osi Y", VariableType::Real, "%.2f", 6, 28},
    {"PoY_PID", L"PID/PosY/PID", L"odpowiedź całego regulatora PID położenia w osi Y", VariableType::Real, "%.1f", 6, 29},
    {"ModID1", L"ModId/Voltage 1", L"napięcie identyfikacji modułu wewn. 1", VariableType::Real, "%.2f", 255, 255},
    {"ModID2", L"ModId/Voltage 2", L"napięcie identyfikacji modułu wewn. 2", VariableType::Real, "%.2f", 255, 255},
    {"ModID3", L"ModId/Voltage 3", L"napięcie identyfikacji modułu wewn. 3", VariableType::Real, "%.2f", 255, 255},
    {"ModID4", L"ModId/Voltage GPS", L"napięcie identyfikacji modułu GPS", VariableType::Real, "%.2f", 255, 255},
    {"ModID5", L"ModId/Voltage Modem", L"napięcie identyfikacji modułu modemu", VariableType::Real, "%.2f", 255, 255},
    {"ModID6", L"ModId/Voltage Ext 1", L"napięcie identyfikacji modułu zewn. 1", VariableType::Real, "%.2f", 255, 255},
    {"ModID7", L"ModId/Voltage Ext 2", L"napięcie identyfikacji modułu zewn. 2", VariableType::Real, "%.2f", 255, 255},
    {"AccA1X", L"Accelerometer/Kombrel X", L"składowa X akcelerometru 1 w module Kombrel", VariableType::Real, "%.2f", 4, 0},
    {"AccA1Y", L"Accelerometer/Kombrel Y", L"składowa Y akcelerometru 1 w module Kombrel", VariableType::Real, "%.2f", 4, 1},
    {"AccA1Z", L"Accelerometer/Kombrel Z", L"składowa Z akcelerometru 1 w module Kombrel", VariableType::Real, "%.2f", 4, 2},
    {"GyroAP", L"Gyro/Kombrel P", L"składowa P żyroskopu w module Kombrel", VariableType::Real, "%.2f", 4, 3},
    {"GyroAQ", L"Gyro/Kombrel Q", L"składowa Q żyroskopu w module Kombrel", VariableType::Real, "%.2f", 4, 4},
    {"GyroAR", L"Gyro/Kombrel R", L"składowa R żyroskopu w module Kombrel", VariableType::Real, "%.2f", 4, 5},
    {"MagnAX", L"Magnetometer/Kombrel X", L"składowa X magnetometru w module Kombrel", VariableType::Real, "%.2f", 4, 6},
    {"MagnAY", L"Magnetometer/Kombrel Y", L"składowa Y magnetometru w module Kombrel", VariableType::Real, "%.2f", 4, 7},
    {"MagnAZ", L"Magnetometer/Kombrel Z", L"składowa Z magnetometru w module Kombrel", VariableType::Real, "%.2f", 4, 8},
    {"Alt1A", L"Air/Kombrel Altitude 1", L"wysokość barometryczna czujnika 1 na module Kombrel", VariableType::Real, "%.1f", 4, 9},
    {"Var1A", L"Air/Kombrel Vario 1", L"prędkość pionowa z wariometru 1 w module Kombrel", VariableType::Real, "%.2f", 4, 10},
    {"Alt2A", L"Air/Kombrel Altitude 2", L"wysokość barometryczna czujnika 2 na module Kombrel", VariableType::Real, "%.2f", 4, 11},
    {"Var2A", L"Air/Kombrel Vario 2", L"prędkość pionowa z wariometru 2 w module Kombrel", VariableType::Real, "%.2f", 4, 12},
    {"Test1X", L"Test/Sensor 1 X", L"składowa X czujnika testowego 1", VariableType::Real, "%.2f", 7, 0},
    {"Test1Y", L"Test/Sensor 1 Y", L"składowa Y czujnika testowego 1", VariableType::Real, "%.2f", 7, 1},
    {"Test1Z", L"Test/Sensor 1 Z", L"składowa Z czujnika testowego 1", VariableType::Real, "%.2f", 7, 2},
    {"Test2X", L"Test/Sensor 2 X", L"składowa X czujnika testowego 2", VariableType::Real, "%.2f", 7, 3},
    {"Test2Y", L"Test/Sensor 2 Y", L"składowa Y czujnika testowego 2", VariableType::Real, "%.2f", 7, 4},
    {"Test2Z", L"Test/Sensor 2 Z", L"składowa Z czujnika testowego 2", VariableType::Real, "%.2f", 7, 5},
    {"Test3X", L"Test/Sensor 3 X", L"składowa X czujnika testowego 3", VariableType::Real, "%.2f", 7, 6},
    {"Test3Y", L"Test/Sensor 3 Y", L"składowa Y czujnika testowego 3", VariableType::Real, "%.2f", 7, 7},
    {"Test3Z", L"Test/Sensor 3 Z", L"składowa Z czujnika testowego 3", VariableType::Real, "%.2f", 7, 8},
    {"KFalti", L"Alti kalman/Altitude", L"wysokość przefiltrowana filtrem kalmana", VariableType::Real, "%.2f", 3, 9},
    {"KFvari", L"Alti kalman/Vario", L"prędkość pionowa (wario) przefiltrowana filtrem kalmana", VariableType::Real, "%.2f", 3, 10},
    {"AK_ZGlob", L"Alti kalman/Acceleration Z", L"składowa globalnego przyspieszenia w osi Z po transformacji", VariableType::Real, "%.2f", 3, 11},
}};

// Linear search by short key over the table in row order. It returns the address of the first row
// whose name equals key, or null when no row does. The pointer refers to the static table, so it
// stays valid for the whole program and must not be freed. Only the name column is searched:
// "Speed" finds the row with path "Air/Airspeed", while "speed" or the path "Air/Airspeed" itself
// finds nothing.
const VariableDictionaryEntry* FindVariableDictionaryEntry(std::string_view key)
{
    // The loop variable is a reference, so the returned address points into the table itself. A
    // by-value loop variable would make the returned pointer refer to a copy that dies at the end
    // of each iteration.
    for (const auto& entry : VariableDictionaryTable) {
        // Compares the std::string name with the string_view key by content, so key need not be
        // null-terminated and may be a slice of a larger buffer. If two rows ever shared a name,
        // this search would stop at the earlier one, whereas GetVariableDictionary keeps the later
        // one.
        if (entry.name == key)
            return &entry;
    }
    // Null is the only failure signal here. Callers must check for it before dereferencing, for
    // example when a key is misspelled or in the wrong case.
    return nullptr;
}

// Gives callers ordered iteration and logarithmic lookup by short key, instead of the linear scan
// above. The map holds copies of the table rows keyed by their names. It is built on the first
// call only, and each later call returns a reference to the same object. Since the map is filled
// from the const table alone, its contents never change after that first call.
const std::map<std::string, VariableDictionaryEntry>& GetVariableDictionary()
{
    // A function-local static is initialised on its first use, and the language makes that
    // initialisation thread-safe: concurrent first callers wait for a single run of the lambda.
    // The immediately invoked lambda lets the map be filled step by step and still be declared
    // const.
    static const std::map<std::string, VariableDictionaryEntry> dictionary = [] {
        // The map is built as a local and then returned by value into the static, so no caller can
        // observe it partly filled.
        std::map<std::string, VariableDictionaryEntry> map;
        // Each row is copied, so the map does not alias the table and its pointers or references
        // stay independent of it. insert_or_assign overwrites an existing key, so with duplicate
        // names the last row would win, the opposite of FindVariableDictionaryEntry. For the same
        // reason the map can hold fewer entries than the table, never more.
        for (const auto& entry : VariableDictionaryTable)
            map.insert_or_assign(entry.name, entry);
        // The finished map becomes the value of the static; the lambda does not run again.
        return map;
    }();
    // The reference stays valid until program exit. Iteration visits keys in ascending std::string
    // order, which compares character codes, so uppercase letters sort before lowercase:
    // "AK_ZGlob" comes before "AcWayX" because 'K' precedes 'c'.
    return dictionary;
}

} // namespace logger
