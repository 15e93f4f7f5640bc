/*
 * Holds the catalogue of live readings: numbered groups, each owning items that also sit in one
 * map keyed by a global index. Every item carries a printf-style format, sorted on construction
 * into an int, float, time or unusable kind. The Update methods write a frame's values into
 * consecutive item indices; an item formats a value only when its kind matches, keeps the text,
 * and notifies its listeners only when that text changes. Listeners are held weakly and receive
 * the text as column 1, so rows that go away drop out. The constructor builds the fixed table,
 * indices 0 to 60, that the Update methods depend on.
 */
#include "panes/PropertiesData.h"

#include "core/CLocale.h"
#include "core/StringConv.h"

#include <algorithm>

namespace readings {

PropertiesData::Item::Item(int index, std::wstring name, std::wstring description, std::wstring format)
    : index(index), name(std::move(name)), description(std::move(description)), format(std::move(format))
{
    // The kind is settled once here, so the setters never rescan the format.
    ClassifyFormat();
}

void PropertiesData::Item::ClassifyFormat()
{
    int integers = 0;
    int floats = 0;
    bool inside = false;
    for (const wchar_t c : format) {
        if (!inside) {
            inside = c == L'%';
            continue;
        }
        // Inside a conversion, digits and '.' are skipped as width and precision; the next other
        // character ends it.
        if (c == L'.' || (c >= L'0' && c <= L'9'))
            continue;
        // Example: "%.2d:%.2d:%.2d" counts three integers and becomes a time; "%.5f°" counts one
        // float.
        if (c == L'd' || c == L'D') {
            ++integers;
        } else if (c == L'f' || c == L'F') {
            ++floats;
        } else {
            // Any other conversion character, including a second '%' as in "%%", makes the whole
            // format unusable.
            kind = kindUnusable;
            return;
        }
        inside = false;
    }
    // Only exactly one int, exactly three ints or exactly one float is usable; a format without
    // conversions, or one that mixes d and f, is not.
    if (integers == 1 && floats == 0)
        kind = kindInt;
    else if (integers == 3 && floats == 0)
        kind = kindTime;
    else if (floats == 1 && integers == 0)
        kind = kindFloat;
    else
        kind = kindUnusable;
}

namespace {

// The printf conversions accept only lower-case d and f; ClassifyFormat also lets D and F
// through, which printf would not convert.
std::string PrintfFormat(const std::wstring& format)
{
    std::string narrow = WStringToString(format);
    bool inside = false;
    for (char& c : narrow) {
        if (!inside) {
            inside = c == '%';
            continue;
        }
        // Example: "%.2F" becomes "%.2f"; letters outside conversions are left as they are.
        if (c == 'D' || c == 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (c == 'd' || c == 'f')
            inside = false;
    }
    return narrow;
}

} // namespace

void PropertiesData::Item::SetFloat(float value)
{
    // A value of the wrong kind shows formatterError instead of a number.
    if (kind != kindFloat)
        return SetText(formatterError);
    SetText(StringToWString(clocale::FormatDouble(PrintfFormat(format).c_str(), value)));
}

void PropertiesData::Item::SetInt(int value)
{
    if (kind != kindInt)
        return SetText(formatterError);
    SetText(StringToWString(clocale::FormatInt(PrintfFormat(format).c_str(), value)));
}

void PropertiesData::Item::SetTime(int hour, int minute, int second)
{
    if (kind != kindTime)
        return SetText(formatterError);
    // Three pieces of one conversion each, so every piece goes through the checked formatter.
    const std::string whole = PrintfFormat(format);
    // Example: "%.2d:%.2d:%.2d" splits into "%.2d", ":%.2d" and ":%.2d", and hour 9, minute 5,
    // second 7 give "09:05:07".
    std::string out;
    std::size_t begin = 0;
    const int values[3] = {hour, minute, second};
    for (int i = 0; i < 3; ++i) {
        std::size_t at = whole.find('%', begin);
        // The time kind guarantees three conversions, and PrintfFormat has already lowered any
        // 'D', so each search lands on a conversion's 'd'.
        at = whole.find('d', at);
        // The last piece runs to the end so that text after the third conversion is kept.
        const std::size_t end = i == 2 ? whole.size() : at + 1;
        out += clocale::FormatInt(whole.substr(begin, end - begin).c_str(), values[i]);
        begin = end;
    }
    SetText(StringToWString(out));
}

void PropertiesData::Item::SetText(std::wstring next)
{
    // Unchanged text notifies nobody, so repeated frames with equal values repaint no cell.
    if (next == text)
        return;
    text = std::move(next);
    NotifyListeners();
}

void PropertiesData::Item::NotifyListeners()
{
    // Dead listeners are only noted during the loop and removed afterwards, so the vector is never
    // changed while it is being iterated.
    bool expired = false;
    for (const auto& weak : listeners) {
        if (const auto listener = weak.lock())
            listener->SetColumnText(1, text);
        else
            expired = true;
    }
    if (expired)
        std::erase_if(listeners, [](const auto& weak) { return weak.expired(); });
}

PropertiesData::PropertiesData()
{
    struct Reading {
        int index;
        const wchar_t* name;
        const wchar_t* description;
        const wchar_t* format;
    };
    // Each group's name doubles as its description, and each item is added under that group's
    // index.
    auto group = [this](int index, const wchar_t* name, std::initializer_list<Reading> readings) {
        AddGroup(index, name, name);
        for (const Reading& r : readings)
            AddItem(r.name, index, r.index, r.description, r.format);
    };
    group(0, L"GPS", {{0, L"Latitude", L"Latitude in degrees", L"%.5f°"},
                      {1, L"Longitude", L"Longitude in degrees", L"%.5f°"},
                      {2, L"Altitude", L"Altitude above sea level", L"%.1f m"},
                      {3, L"Speed", L"Ground speed", L"%.2f m/s"},
                      {4, L"Course", L"Ground course", L"%.1f°"},
                      {5, L"Time", L"UTC Time", L"%.2d:%.2d:%.2d"},
                      {6, L"Validity", L"Informs if data are valid", L"%d"},
                      {7, L"Satelites", L"Number of visible satelites", L"%d"}});
    group(1, L"IMU measurements", {{8, L"Acceleration X", L"Acceleration in X axis", L"%.3f g"},
                                   {9, L"Acceleration Y", L"Acceleration in Y axis", L"%.3f g"},
                                   {10, L"Acceleration Z", L"Acceleration in Z axis", L"%.3f g"},
                                   {11, L"Angular speed X (roll)", L"Angular speed around X axis (roll)", L"%.3f °/s"},
                                   {12, L"Angular speed Y (pitch)", L"Angular speed around X axis (pitch)", L"%.3f °/s"},
                                   {13, L"Angular speed Z (yaw)", L"Angular speed around X axis (yaw)", L"%.3f °/s"}});
    group(2, L"Pneumatics", {{14, L"Height", L"Height above takeoff", L"%.2f m"},
                             {15, L"Speed", L"Instrumental speed IAS", L"%.2f m/s"},
                             {16, L"Vario", L"Variometer", L"%.4f m/s"},
                             {17, L"Pressure", L"Atmospheric pressure", L"%.1f hPa"}});
    group(3, L"Power measurements", {{18, L"Voltage", L"Packet voltage", L"%.2f V"},
                                     {19, L"Current", L"Packet current", L"%.1f A"},
                                     {20, L"Capacity", L"Packet capacity sucked", L"%.0f mAh"},
                                     {21, L"RC Health", L"RC signal quality", L"%.0f"},
                                     {22, L"Vin", L"Supply voltage", L"%.2f V"},
                                     {23, L"Rpm 1", L"Rotations per minute 1", L"%d 1/min"},
                                     {24, L"Rpm 2", L"Rotations per minute 2", L"%d 1/min"}});
    group(4, L"Temperature measurements",
          {{25, L"Lm335 1", L"Temperature of LM555 1 sensor", L"%.2f °C"},
           {26, L"Lm335 2", L"Temperature of LM555 2 sensor", L"%.2f °C"},
           {27, L"Thermocouple 2", L"Temperature of thermocouple 1 sensor", L"%.2f °C"},
           {28, L"Thermocouple 2", L"Temperature of thermocouple 2 sensor", L"%.2f °C"},
           {29, L"Reference", L"Reference temperature", L"%.2f °C"}});
    AddGroup(5, L"Servo inputs", L"Servo inputs");
    // Channels 1 to 8 become items 30 to 37, between the temperatures (25 to 29) and the
    // magnetometer (38 onward).
    for (int channel = 1; channel <= 8; ++channel)
        AddItem(L"Channel " + std::to_wstring(channel), 5, 29 + channel,
                L"Time pulse from servo channel " + std::to_wstring(channel), L"%d us");
    group(6, L"Magnetometer", {{38, L"Axis X", L"Signal in X axis", L"%.3f"},
                               {39, L"Axis Y", L"Signal in Y axis", L"%.3f"},
                               {40, L"Axis Z", L"Signal in Z axis", L"%.3f"},
                               {41, L"Course", L"Magnetic course", L"%.3f °"}});
    group(7, L"IMU outputs", {{42, L"Accelerometer phi", L"Euler phi angle from accelerometer", L"%.3f °"},
                              {43, L"Accelerometer theta", L"Euler theta angle from accelerometer", L"%.3f °"},
                              {44, L"Accelerometer psi", L"Euler psi angle from accelerometer", L"%.3f °"},
                              {45, L"Gyro phi", L"Euler phi angle from gyro", L"%.3f °"},
                              {46, L"Gyro theta", L"Euler theta angle from gyro", L"%.3f °"},
                              {47, L"Gyro psi", L"Euler psi angle from gyro", L"%.3f °"},
                              {48, L"Final phi", L"Inertion phi (X) angle", L"%.3f °"},
                              {49, L"Final theta", L"Inertion theta (Y) angle", L"%.3f °"},
                              {50, L"Final psi", L"Inertion psi (Z) angle", L"%.3f °"}});
    group(8, L"PID tilt", {{51, L"Pid P", L"Regulator P fraction", L"%.2f"},
                           {52, L"Pid P", L"Regulator I fraction", L"%.2f"},
                           {53, L"Pid P", L"Regulator D fraction", L"%.2f"},
                           {54, L"Pid result", L"Regulator result", L"%.2f"},
                           {55, L"Pid input", L"Regulator input", L"%.2f"},
                           {56, L"Tune 1", L"Value regulated by channel 6 RC", L"%.3f"},
                           {57, L"Tune 2", L"Value regulated by channel 7 RC", L"%.3f"}});
    group(9, L"Pneumatics noise", {{58, L"Alti noise", L"Altitude noise", L"%.3f"},
                                   {59, L"Vario noise", L"Variometer noise", L"%.4f"},
                                   {60, L"Airspeed noise", L"Airspeed noise", L"%.4f"}});
}

void PropertiesData::AddGroup(int index, const std::wstring& name, const std::wstring& description)
{
    // A repeated group index replaces the earlier group.
    groups_[index] = std::make_shared<Group>(Group{index, name, description, {}});
}

void PropertiesData::AddItem(const std::wstring& name, int group, int index, const std::wstring& description,
                             const std::wstring& format)
{
    const auto owner = groups_.find(group);
    // Unknown groups and item indices already in use are ignored, so the first item added with an
    // index wins.
    if (owner == groups_.end() || items_.count(index) != 0)
        return;
    auto item = std::make_shared<Item>(index, name, description, format);
    // The group and the index map share the item: the group keeps display order, and the map
    // serves Find.
    owner->second->items.push_back(item);
    items_.emplace(index, std::move(item));
}

PropertiesData::Item* PropertiesData::Find(int index) const
{
    const auto item = items_.find(index);
    // The pointer stays owned by the map; it is null for an unknown index.
    return item == items_.end() ? nullptr : item->second.get();
}

void PropertiesData::SetFloats(int first, std::initializer_list<float> values)
{
    // Values go to consecutive indices, so SetFloats(14, {a, b, c, d}) fills 14 to 17; a missing
    // index is skipped but still counted, so later values keep their places.
    for (const float value : values) {
        if (Item* item = Find(first))
            item->SetFloat(value);
        ++first;
    }
}

void PropertiesData::UpdateGps(float latitude, float longitude, float altitude, float speed, float course,
                               std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t satellites,
                               bool fix)
{
    // Latitude through course fill items 0 to 4.
    SetFloats(0, {latitude, longitude, altitude, speed, course});
    if (Item* time = Find(5))
        time->SetTime(hour, minute, second);
    if (Item* validity = Find(6))
        validity->SetInt(fix ? 1 : 0);
    if (Item* count = Find(7))
        count->SetInt(satellites);
}

void PropertiesData::UpdateImuMeasurements(float ax, float ay, float az, float p, float q, float r)
{
    SetFloats(8, {ax, ay, az, p, q, r});
}

void PropertiesData::UpdatePneumatics(float altitude, float speed, float vario, float pressure)
{
    SetFloats(14, {altitude, speed, vario, pressure});
}

void PropertiesData::UpdatePower(float voltage, float current, float energy, float rcHealth, float inputVoltage,
                                 std::uint16_t rpm1, std::uint16_t rpm2)
{
    // RC health goes through the float path, matching its "%.0f" format, while the two rpm values
    // take the int path to items 23 and 24.
    SetFloats(18, {voltage, current, energy, rcHealth, inputVoltage});
    if (Item* item = Find(23))
        item->SetInt(rpm1);
    if (Item* item = Find(24))
        item->SetInt(rpm2);
}

void PropertiesData::UpdateTemperatures(const std::array<float, 5>& t)
{
    SetFloats(25, {t[0], t[1], t[2], t[3], t[4]});
}

void PropertiesData::UpdateServoInputs(const std::array<std::int16_t, 8>& pulses)
{
    // Array entry 0 goes to item 30, and entry 7 to item 37.
    for (int channel = 0; channel < 8; ++channel)
        if (Item* item = Find(30 + channel))
            item->SetInt(pulses[channel]);
}

void PropertiesData::UpdateMagnetometer(float x, float y, float z, float course)
{
    SetFloats(38, {x, y, z, course});
}

void PropertiesData::UpdateImuOutputs(const std::array<float, 9>& a)
{
    // All nine attitude values go to items 42 to 50, in array order.
    SetFloats(42, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
}

void PropertiesData::UpdatePidTilt(float p, float i, float d, float output, float setpoint, float tune1, float tune2)
{
    // The order p, i, d, output, setpoint, tune1, tune2 fills items 51 to 57.
    SetFloats(51, {p, i, d, output, setpoint, tune1, tune2});
}

void PropertiesData::UpdatePneumaticsNoise(float altitude, float vario, float speed)
{
    // Altitude, vario and speed noise fill items 58 to 60.
    SetFloats(58, {altitude, vario, speed});
}

} // namespace readings
