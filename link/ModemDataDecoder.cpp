/*
 * Decodes one telemetry frame from the autopilot into ModemData's latest-value fields and a list
 * of named samples. DecodeFrame looks up the frame type's byte length in LayoutLength and rejects
 * short payloads before it reads anything. It then unpacks values by type: 2-byte half floats,
 * 4-byte floats or 16-bit integers. Most layouts are described as Channel lists that
 * DecodeChannels reads, stores and samples in list order. PidRateSlot and PidAngleSlot map a PID
 * loop number to the two slots a type-62 frame fills. The samples vector is cleared on every call,
 * so it only ever holds the last frame's values.
 */
#include "link/ModemData.h"

#include "link/PayloadEncoding.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Half entries are 2 bytes wide and Float entries 4 bytes, so a channel index is scaled by that
// width.
enum class Encoding { Half, Float };

float ReadValue(const std::uint8_t* payload, Encoding encoding, int index)
{
    // Example: index 3 reads bytes 6-7 as a half, or bytes 12-15 as a float.
    return encoding == Encoding::Half ? HalfToFloat(payload + 2 * index) : ReadFloat(payload + 4 * index);
}

// One channel of a layout: its position in units of the encoding's size, its
// sample name (null: stored only) and the latest-value field it goes to.
struct Channel {
    int index;
    const char* name;
    // Written for every channel, including ones with a null name; it points at a member of the
    // ModemData being decoded.
    float* field;
};

// Channels may share an index, which gives one payload value under several names and fields (types
// 35 and 36). The caller's LayoutLength entry must cover the highest index in the list.
void DecodeChannels(const std::uint8_t* payload, Encoding encoding, std::initializer_list<Channel> channels,
                    std::vector<TelemetrySample>& samples)
{
    for (const Channel& channel : channels) {
        const float value = ReadValue(payload, encoding, channel.index);
        *channel.field = value;
        // A null name stores the value without sampling it, as for pressure in types 15 and 16.
        if (channel.name)
            samples.push_back({channel.name, value});
    }
}

// The bytes each layout reads; 0 for a type without a layout. Nothing of a
// shorter frame is read or stored.
std::size_t LayoutLength(int type)
{
    // Each length is one past the last byte its case reads. Example, type 7: the last half starts
    // at 1 + 6*9 + 2*2 = 59, so the length is 61. Type 62: 1 + 10 + 2*4 = 19, plus 2 gives 21.
    switch (type) {
    case 7: return 61;
    case 11: return 17;
    case 12: return 12;
    case 13: return 12;
    case 14: return 24;
    case 15: return 8;
    case 16: return 16;
    case 17: return 14;
    case 18: return 28;
    case 21: return 8;
    case 22: return 16;
    case 23: return 15;
    case 24: return 25;
    case 25: return 12;
    case 26: return 36;
    case 27: return 44;
    case 30: return 16;
    case 31: return 24;
    case 32: return 7;
    case 34: return 18;
    case 35: return 30;
    case 36: return 12;
    case 40: return 6;
    case 41: return 12;
    case 42: return 6;
    case 62: return 21;
    case 64: return 20;
    // An unknown type makes DecodeFrame return the type with no samples and no fields changed.
    default: return 0;
    }
}

// Sample names of the PID slots: P, I, D, PID output, set point.
const char* const PidNames[ModemData::PidSlots][5] = {
    {"RoR_P", "RoR_I", "RoR_D", "RoR_PID", "RoR_SP"},
    {"PiR_P", "PiR_I", "PiR_D", "PiR_PID", "PiR_SP"},
    {"YaR_P", "YaR_I", "YaR_D", "YaR_PID", "YaR_SP"},
    {"AlR_P", "AlR_I", "AlR_D", "AlR_PID", "AlR_SP"},
    {"Rol_P", "Rol_I", "Rol_D", "Rol_PID", "Rol_SP"},
    {"Pit_P", "Pit_I", "Pit_D", "Pit_PID", "Pit_SP"},
    {"Yaw_P", "Yaw_I", "Yaw_D", "Yaw_PID", "Yaw_SP"},
    {"Alt_P", "Alt_I", "Alt_D", "Alt_PID", "Alt_SP"},
    {"SpX_P", "SpX_I", "SpX_D", "SpX_PID", "SpX_SP"},
    {"SpY_P", "SpY_I", "SpY_D", "SpY_PID", "SpY_SP"},
    {"PoX_P", "PoX_I", "PoX_D", "PoX_PID", "PoX_SP"},
    {"PoY_P", "PoY_I", "PoY_D", "PoY_PID", "PoY_SP"},
};

// Indexed by position: entry i names servo input i, servo output i or module id i.
const char* const ServoInputNames[8] = {"SerIn1", "SerIn2", "SerIn3", "SerIn4",
                                        "SerIn5", "SerIn6", "SerIn7", "SerIn8"};
const char* const ServoOutputNames[12] = {"SerO01", "SerO02", "SerO03", "SerO04", "SerO05", "SerO06",
                                          "SerO07", "SerO08", "SerO09", "SerO10", "SerO11", "SerO12"};
const char* const ModuleIdNames[7] = {"ModID1", "ModID2", "ModID3", "ModID4", "ModID5", "ModID6", "ModID7"};

} // namespace

// Loops 0-3 map to slots 0-3 and loops 4 and 5 to slots 8 and 9. No range check is done here;
// DecodeFrame rejects loops above 5 before calling.
int ModemData::PidRateSlot(int loop)
{
    return loop < 4 ? loop : loop + 4;
}

// Loops 0-3 map to slots 4-7 and loops 4 and 5 to slots 10 and 11. Example: loop 4 gives rate slot
// 8 (SpX) and angle slot 10 (PoX).
int ModemData::PidAngleSlot(int loop)
{
    return loop < 4 ? loop + 4 : loop + 6;
}

int ModemData::DecodeFrame(const Protocol::Frame& frame, std::vector<TelemetrySample>& samples)
{
    // Cleared first, so a rejected or unknown frame leaves an empty list.
    samples.clear();
    const int type = frame.cmd;
    const std::uint8_t* p = frame.payload.data();
    // This check is the only length guard; no case below checks the length again.
    const std::size_t length = LayoutLength(type);
    if (length == 0 || frame.payload.size() < length)
        return type;

    // Frame time is the timestamp, taken as a 32-bit unsigned count, times 0.01. Example: 12345
    // gives 123.45.
    const double time = static_cast<std::uint32_t>(frame.ts) * 0.01;
    // Every value, integers included, is widened to double for the sample.
    const auto sample = [&samples](const char* name, double value) { samples.push_back({name, value}); };

    switch (type) {
    case 7: {
        // Ten triples 5 ms apart, oldest first: an accelerometer burst ends 5 ms
        // before the frame's time, a gyroscope burst at it.
        const int kind = p[0];
        // Any other kind leaves the fields untouched and yields no samples, though the type is
        // still returned.
        if (kind != 1 && kind != 2)
            break;
        const bool accelerometer = kind == 1;
        auto& target = accelerometer ? acceleration : gyroRates;
        const char* const names[3] = {accelerometer ? "AcelX" : "GyroP", accelerometer ? "AcelY" : "GyroQ",
                                      accelerometer ? "AcelZ" : "GyroR"};
        for (int j = 0; j < 10; ++j) {
            // Each triple gets its own time sample, so the samples run time, X, Y, Z ten times.
            // Accelerometer: j=0 gives time-0.05 and j=9 gives time-0.005. Gyroscope: j=9 gives
            // exactly time.
            sample("Local time", time - 0.005 * ((accelerometer ? 10 : 9) - j));
            for (int axis = 0; axis < 3; ++axis) {
                // Triple j starts at byte 1+6j; the target array ends up holding the newest
                // triple.
                target[axis] = HalfToFloat(p + 1 + 6 * j + 2 * axis);
                sample(names[axis], target[axis]);
            }
        }
        break;
    }
    case 11:
        sample("Local time", time);
        gpsLatitude = ReadFloat(p);
        gpsLongitude = ReadFloat(p + 4);
        // Altitude is sent in tenths and speed and course in hundredths. Example: raw 1234 gives
        // 123.4 m.
        gpsAltitude = ReadU16(p + 8) / 10.0f;
        gpsSpeed = ReadU16(p + 10) / 100.0f;
        gpsCourse = ReadU16(p + 12) / 100.0f;
        gpsByte14 = p[14];
        gpsByte15 = p[15];
        // The low 7 bits are the satellite count and the top bit is the fix. Example: 0x89 gives 9
        // satellites and gpsFix 128.
        gpsSatellites = p[16] & 0x7F;
        gpsFix = p[16] & 0x80;
        sample("GLati", gpsLatitude);
        sample("GLong", gpsLongitude);
        sample("GAlti", gpsAltitude);
        sample("GSped", gpsSpeed);
        sample("GCurs", gpsCourse);
        sample("GSats", gpsSatellites);
        // The sample is normalised to 1 or 0, while gpsFix keeps 128 or 0.
        sample("GFix", gpsFix ? 1 : 0);
        break;
    case 12:
        // Type 12 is stored only; it yields no samples, not even a time sample.
        for (int i = 0; i < 3; ++i)
            frame12Values[i] = ReadFloat(p + 4 * i);
        break;
    case 13:
    case 14:
        sample("Local time", time);
        // Types 13 and 14 share one channel list; only the element width differs (12 or 24 bytes).
        DecodeChannels(p, type == 13 ? Encoding::Half : Encoding::Float,
                       {{0, "AcelX", &acceleration[0]},
                        {1, "AcelY", &acceleration[1]},
                        {2, "AcelZ", &acceleration[2]},
                        {3, "GyroP", &gyroRates[0]},
                        {4, "GyroQ", &gyroRates[1]},
                        {5, "GyroR", &gyroRates[2]}},
                       samples);
        break;
    case 15:
    case 16:
        sample("Local time", time);
        DecodeChannels(p, type == 15 ? Encoding::Half : Encoding::Float,
                       {{0, "Alti", &altitude}, {1, nullptr, &pressure}, {2, "Speed", &speed}, {3, "Vario", &vario}},
                       samples);
        break;
    case 17:
    case 18:
        sample("Local time", time);
        DecodeChannels(p, type == 17 ? Encoding::Half : Encoding::Float,
                       {{0, "Temp3", &temperatures[0]},
                        {1, "Temp4", &temperatures[1]},
                        {2, "Temp1", &temperatures[2]},
                        {3, "Temp2", &temperatures[3]},
                        {4, "TCRef", &temperatures[4]},
                        {5, "TmpGyPQ", &temperatures[5]},
                        {6, "TmpGyR", &temperatures[6]}},
                       samples);
        break;
    case 21:
    case 22:
        sample("Local time", time);
        DecodeChannels(p, type == 21 ? Encoding::Half : Encoding::Float,
                       {{0, "MagnX", &magnetometer[0]},
                        {1, "MagnY", &magnetometer[1]},
                        {2, "MagnZ", &magnetometer[2]},
                        {3, "MagCurs", &magneticCourse}},
                       samples);
        break;
    case 23:
    case 24: {
        const bool halves = type == 23;
        // The channel byte follows the five values and two rpm words. For halves: values at 0-9,
        // rpm at 10-13, channel at 14. For floats: values at 0-19, rpm at 20-23, channel at 24.
        const int channel = p[halves ? 14 : 24];
        // Only four channels exist; a frame naming another one is not trusted at all.
        if (channel >= PowerChannels)
            break;
        // Set only after the range check, so a rejected frame leaves the previous channel in
        // place.
        powerChannel = static_cast<std::uint8_t>(channel);
        const Encoding encoding = halves ? Encoding::Half : Encoding::Float;
        voltage[channel] = ReadValue(p, encoding, 0);
        current[channel] = ReadValue(p, encoding, 1);
        energy[channel] = ReadValue(p, encoding, 2);
        rcHealth = ReadValue(p, encoding, 3);
        inputVoltage = ReadValue(p, encoding, 4);
        rpm[0] = ReadU16(p + (halves ? 10 : 20));
        rpm[1] = ReadU16(p + (halves ? 12 : 22));
        sample("Local time", time);
        // Only channels 0 and 1 produce per-channel samples; channels 2 and 3 are stored only.
        // RcHeal, Vin and the RPM samples are produced for any valid channel.
        if (channel == 0) {
            sample("Volt1", voltage[0]);
            sample("Curr1", current[0]);
            sample("Energ1", energy[0]);
        } else if (channel == 1) {
            sample("Volt2", voltage[1]);
            sample("Curr2", current[1]);
            sample("Energ2", energy[1]);
        }
        sample("RcHeal", rcHealth);
        sample("Vin", inputVoltage);
        sample("RPM1", rpm[0]);
        sample("RPM2", rpm[1]);
        break;
    }
    case 25:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Float,
                       {{0, "TmpImu", &moduleTemperatures[0]},
                        {1, "TmpPne", &moduleTemperatures[1]},
                        {2, "TmpADIO", &moduleTemperatures[2]}},
                       samples);
        break;
    case 26:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Float,
                       {{0, "APhi", &attitude[0]},
                        {1, "ATheta", &attitude[1]},
                        {2, "APsi", &attitude[2]},
                        {3, "GPhi", &attitude[3]},
                        {4, "GTheta", &attitude[4]},
                        {5, "GPsi", &attitude[5]},
                        {6, "Phi", &attitude[6]},
                        {7, "Theta", &attitude[7]},
                        {8, "Psi", &attitude[8]}},
                       samples);
        break;
    case 27:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Float,
                       {{0, "AccA1X", &accelerationA[0]},
                        {1, "AccA1Y", &accelerationA[1]},
                        {2, "AccA1Z", &accelerationA[2]},
                        {3, "GyroAP", &gyroRatesA[0]},
                        {4, "GyroAQ", &gyroRatesA[1]},
                        {5, "GyroAR", &gyroRatesA[2]},
                        {6, "MagnAX", &magnetometerA[0]},
                        {7, "MagnAY", &magnetometerA[1]},
                        {8, "MagnAZ", &magnetometerA[2]},
                        {9, "AltiA", &altitudeA},
                        {10, "PressA", &pressureA}},
                       samples);
        break;
    case 30:
        sample("Local time", time);
        for (int i = 0; i < 8; ++i) {
            // Read as signed 16-bit values; bytes 2i and 2i+1 belong to input i.
            servoInputs[i] = ReadS16(p + 2 * i);
            sample(ServoInputNames[i], servoInputs[i]);
        }
        // Never cleared here; whoever reads servoInputs must reset it to notice the next type-30
        // frame.
        servoInputsUpdated = true;
        break;
    case 31:
        sample("Local time", time);
        for (int i = 0; i < 12; ++i) {
            // Output i is at bytes 2i and 2i+1 of a 24-byte payload.
            servoOutputs[i] = ReadS16(p + 2 * i);
            sample(ServoOutputNames[i], servoOutputs[i]);
        }
        break;
    case 32:
        sample("Local time", time);
        for (int i = 0; i < 7; ++i) {
            // Raw bytes 0-6, stored and sampled without scaling.
            moduleIds[i] = p[i];
            sample(ModuleIdNames[i], moduleIds[i]);
        }
        break;
    case 34:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Half,
                       {{0, "Test1X", &testValues[0]},
                        {1, "Test1Y", &testValues[1]},
                        {2, "Test1Z", &testValues[2]},
                        {3, "Test2X", &testValues[3]},
                        {4, "Test2Y", &testValues[4]},
                        {5, "Test2Z", &testValues[5]},
                        {6, "Test3X", &testValues[6]},
                        {7, "Test3Y", &testValues[7]},
                        {8, "Test3Z", &testValues[8]}},
                       samples);
        break;
    case 35:
        // The autopilot sends AK_P10 in the half of AK_P01, and Free1 and Free2 in
        // the half of AK_P11; bytes 18-23 carry nothing the ground station reads.
        sample("Local time", time);
        // Index 12 skips halves 9-11 (bytes 18-23). Indices 13 and 14 appear more than once, so
        // several fields receive the same value.
        DecodeChannels(p, Encoding::Half,
                       {{0, "Alti", &altitude},
                        {1, "Vario", &vario},
                        {2, "AK_ZGlob", &altitudeFilter[0]},
                        {3, "KFalti", &altitudeFilter[1]},
                        {4, "KFvari", &altitudeFilter[2]},
                        {5, "AK_K00", &altitudeFilter[3]},
                        {6, "AK_K01", &altitudeFilter[4]},
                        {7, "AK_K10", &altitudeFilter[5]},
                        {8, "AK_K11", &altitudeFilter[6]},
                        {12, "AK_P00", &altitudeFilter[7]},
                        {13, "AK_P01", &altitudeFilter[8]},
                        {13, "AK_P10", &altitudeFilter[9]},
                        {14, "AK_P11", &altitudeFilter[10]},
                        {14, "Free1", &altitudeFilter[11]},
                        {14, "Free2", &altitudeFilter[12]}},
                       samples);
        break;
    case 36:
        // The accelerations travel in the halves of the speeds.
        sample("Local time", time);
        // Indices 3-5 are read twice, so each EsAcc field equals the matching EsSpd field.
        DecodeChannels(p, Encoding::Half,
                       {{0, "EsWayX", &estimator[0]},
                        {1, "EsWayY", &estimator[1]},
                        {2, "EsWayZ", &estimator[2]},
                        {3, "EsSpdX", &estimator[3]},
                        {4, "EsSpdY", &estimator[4]},
                        {5, "EsSpdZ", &estimator[5]},
                        {3, "EsAccX", &estimator[6]},
                        {4, "EsAccY", &estimator[7]},
                        {5, "EsAccZ", &estimator[8]}},
                       samples);
        break;
    case 40:
        sample("Local time", time);
        // Three halves at bytes 0-5, matching the 6-byte layout.
        DecodeChannels(p, Encoding::Half,
                       {{0, "NsAlti", &navAltitude}, {1, "NsVari", &navVario}, {2, "NsSped", &navSpeed}}, samples);
        break;
    case 41:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Half,
                       {{0, "NsAccX", &navAcceleration[0]},
                        {1, "NsAccY", &navAcceleration[1]},
                        {2, "NsAccZ", &navAcceleration[2]},
                        {3, "NsGyroP", &navGyroRates[0]},
                        {4, "NsGyroQ", &navGyroRates[1]},
                        {5, "NsGyroR", &navGyroRates[2]}},
                       samples);
        break;
    case 42:
        sample("Local time", time);
        DecodeChannels(p, Encoding::Half,
                       {{0, "NsMagX", &navMagnetometer[0]},
                        {1, "NsMagY", &navMagnetometer[1]},
                        {2, "NsMagZ", &navMagnetometer[2]}},
                       samples);
        break;
    case 62: {
        // Byte 0 is the loop number; two groups of five halves follow. The rate slot is at bytes
        // 1-10 and the angle slot at bytes 11-20.
        const int loop = p[0];
        // Six loops exist; a frame naming another one is not trusted at all.
        if (loop >= PidLoops)
            break;
        pidLoopIndex = static_cast<std::uint8_t>(loop);
        sample("Local time", time);
        // Example: loop 2 fills slot 2 (YaR) from the first group and slot 6 (Yaw) from the
        // second.
        const int slots[2] = {PidRateSlot(loop), PidAngleSlot(loop)};
        for (int half = 0; half < 2; ++half) {
            const int slot = slots[half];
            const std::uint8_t* values = p + 1 + 10 * half;
            DecodeChannels(values, Encoding::Half,
                           {{0, PidNames[slot][0], &pidP[slot]},
                            {1, PidNames[slot][1], &pidI[slot]},
                            {2, PidNames[slot][2], &pidD[slot]},
                            {3, PidNames[slot][3], &pidOutput[slot]},
                            {4, PidNames[slot][4], &pidSetpoint[slot]}},
                           samples);
        }
        break;
    }
    case 64:
        sample("Local time", time);
        // Only the outputs of slots 0-7 are updated, from halves 0-7; the other PID fields and
        // slots 8-11 keep their previous values.
        for (int slot = 0; slot < 8; ++slot) {
            pidOutput[slot] = HalfToFloat(p + 2 * slot);
            sample(PidNames[slot][3], pidOutput[slot]);
        }
        // The tuning values are halves 8 and 9 (bytes 16-19), the last bytes of the 20-byte
        // layout.
        DecodeChannels(p, Encoding::Half, {{8, "PidTun1", &pidTuning[0]}, {9, "PidTun2", &pidTuning[1]}}, samples);
        break;
    }
    // The type is returned whether or not anything was decoded, so callers cannot tell a rejected
    // frame from the result alone; an empty samples list shows it, except for type 12.
    return type;
}
