/*
 * Checks how ModemData::DecodeFrame turns one received Protocol::Frame into an ordered list of
 * named TelemetrySample values and into its latest-value fields. Payloads are built by hand from
 * little-endian halves, floats, 16-bit words and raw bytes, wrapped by MakeFrame, and decoded by a
 * ModemData bound to a Protocol over an RS232 port. Table-driven cases pin each layout's sample
 * names, values and stored fields. Further tests cover burst timing, the half-float format, the
 * tick clock, the rejection of frames outside the model, frames made by the simulator and, last, a
 * full run through a pty, the serial port and the frame parser.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimTelemetry.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Expected = std::vector<std::pair<std::string, double>>;

// Takes a by value and appends b, so payloads can be written as sums such as Halves(...) +
// U16s(...) + Bytes{0}.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Values used here are exact in the autopilot's halves, so encoding loses nothing.
Bytes Halves(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float value : values) {
        const std::uint16_t half = sim::FloatToHalf(value);
        // Low byte first, then high byte, the same order HalfToFloat is fed in
        // HalvesHaveNoSpecialPatterns.
        bytes.push_back(static_cast<std::uint8_t>(half));
        bytes.push_back(static_cast<std::uint8_t>(half >> 8));
    }
    return bytes;
}

Bytes Floats(std::initializer_list<float> values)
{
    // Each float takes 4 bytes, written by WriteFloat at offset 4*i in input order.
    Bytes bytes(4 * values.size());
    std::size_t i = 0;
    for (float value : values)
        WriteFloat(&bytes[4 * i++], value);
    return bytes;
}

Bytes U16s(std::initializer_list<int> values)
{
    // Each value is cut to 16 bits and written at offset 2*i. Words such as 40000 and 65535 go in
    // unsigned, and type 30 reads them back as signed.
    Bytes bytes(2 * values.size());
    std::size_t i = 0;
    for (int value : values)
        WriteU16(&bytes[2 * i++], static_cast<std::uint16_t>(value));
    return bytes;
}

// The tick count ts and the type byte cmd are all DecodeFrame needs besides the payload.
Protocol::Frame MakeFrame(int type, int ts, Bytes payload)
{
    Protocol::Frame frame;
    frame.cmd = static_cast<std::uint8_t>(type);
    // ts counts hundredths of a second, so 1234 decodes as 12.34 s of "Local time".
    frame.ts = ts;
    frame.payload = std::move(payload);
    return frame;
}

// Every latest-value field, flattened, so a test can tell whether a frame changed any.
std::vector<double> AllLatest(const ModemData& m)
{
    // The order is fixed so two snapshots compare element by element. Integer and bool fields
    // become doubles so that one vector holds them all.
    std::vector<double> v = {m.gpsLatitude, m.gpsLongitude, double(m.gpsSatellites), m.gpsAltitude, m.gpsSpeed,
                             m.gpsCourse, double(m.gpsSpare), double(m.gpsByte14), double(m.gpsByte15),
                             double(m.gpsFix), m.altitude, m.pressure, m.speed, m.vario, double(m.powerChannel),
                             m.rcHealth, m.inputVoltage, m.magneticCourse, m.altitudeA, m.pressureA,
                             double(m.pidLoopIndex), m.navAltitude, m.navVario, m.navSpeed,
                             double(m.servoInputsUpdated)};
    // Appends every element of one array field to the snapshot.
    const auto add = [&v](const auto& array) { v.insert(v.end(), array.begin(), array.end()); };
    add(m.frame12Values);
    add(m.acceleration);
    add(m.gyroRates);
    add(m.voltage);
    add(m.current);
    add(m.energy);
    add(m.moduleIds);
    add(m.temperatures);
    add(m.magnetometerA);
    add(m.magnetometer);
    add(m.attitude);
    add(m.accelerationA);
    add(m.gyroRatesA);
    add(m.moduleTemperatures);
    add(m.pidP);
    add(m.pidI);
    add(m.pidD);
    add(m.pidOutput);
    add(m.pidSetpoint);
    add(m.navAcceleration);
    add(m.navGyroRates);
    add(m.navMagnetometer);
    add(m.pidTuning);
    add(m.testValues);
    add(m.altitudeFilter);
    add(m.estimator);
    add(m.servoInputs);
    add(m.servoOutputs);
    add(m.rpm);
    return v;
}

// Builds the decoder chain: ModemData takes the Protocol, which takes the port. These tests never
// open the port and only call DecodeFrame.
class TelemetryDecoder : public ::testing::Test {
protected:
    RS232 port;
    Protocol protocol{port};
    ModemData modem{protocol};
};

// One table row: frame type and tick, payload, the exact ordered samples expected, and a
// projection of the fields that the frame should write together with their expected values.
struct DecodeCase {
    const char* what;
    int type;
    int ts;
    Bytes payload;
    Expected samples;
    // The latest-value fields the frame writes, and what they must hold afterwards.
    std::function<std::vector<double>(const ModemData&)> fields;
    std::vector<double> values;
};

TEST_F(TelemetryDecoder, EveryLayoutDecodesIntoItsSamplesAndLatestValues)
{
    // 1234 ticks × 0.01 s gives the "Local time" that each case below expects first.
    const double t = 12.34;
    // A layout can store a field with no sample, as type 15 keeps pressure 98.5 but emits none. It
    // can also emit a value twice under different names, as types 35 and 36 do.
    const std::vector<DecodeCase> cases = {
        {"13 IMU halves", 13, 1234, Halves({1, 2, 3, -1, -2, -0.5}),
         {{"Local time", t}, {"AcelX", 1}, {"AcelY", 2}, {"AcelZ", 3}, {"GyroP", -1}, {"GyroQ", -2}, {"GyroR", -0.5}},
         [](const ModemData& m) {
             return std::vector<double>{m.acceleration[0], m.acceleration[1], m.acceleration[2], m.gyroRates[0],
                                        m.gyroRates[1], m.gyroRates[2]};
         },
         {1, 2, 3, -1, -2, -0.5}},
        {"14 IMU floats", 14, 1234, Floats({0.1f, 0.2f, -1.01f, 5.5f, -6.25f, 7}),
         {{"Local time", t}, {"AcelX", 0.1f}, {"AcelY", 0.2f}, {"AcelZ", -1.01f}, {"GyroP", 5.5}, {"GyroQ", -6.25},
          {"GyroR", 7}},
         [](const ModemData& m) {
             // Float payloads decode at float precision, so expectations such as 0.1f and -1.01f
             // are written as floats in order to compare exactly once widened.
             return std::vector<double>{m.acceleration[0], m.acceleration[2], m.gyroRates[2]};
         },
         {0.1f, -1.01f, 7}},
        {"15 pneumatics halves, pressure stored only", 15, 1234, Halves({120, 98.5, 18.25, -1.5}),
         {{"Local time", t}, {"Alti", 120}, {"Speed", 18.25}, {"Vario", -1.5}},
         [](const ModemData& m) { return std::vector<double>{m.altitude, m.pressure, m.speed, m.vario}; },
         {120, 98.5, 18.25, -1.5}},
        {"16 pneumatics floats", 16, 1234, Floats({121.5f, 100.25f, 17, 0.75f}),
         {{"Local time", t}, {"Alti", 121.5}, {"Speed", 17}, {"Vario", 0.75}},
         [](const ModemData& m) { return std::vector<double>{m.altitude, m.pressure, m.speed, m.vario}; },
         {121.5, 100.25, 17, 0.75}},
        {"17 temperatures halves", 17, 1234, Halves({21, 22, 23, 24, 25, 26, 27}),
         {{"Local time", t}, {"Temp3", 21}, {"Temp4", 22}, {"Temp1", 23}, {"Temp2", 24}, {"TCRef", 25},
          {"TmpGyPQ", 26}, {"TmpGyR", 27}},
         [](const ModemData& m) { return std::vector<double>(m.temperatures.begin(), m.temperatures.end()); },
         {21, 22, 23, 24, 25, 26, 27}},
        {"18 temperatures floats", 18, 1234, Floats({31, 32, 33, 34, 35, 36, 37.5f}),
         {{"Local time", t}, {"Temp3", 31}, {"Temp4", 32}, {"Temp1", 33}, {"Temp2", 34}, {"TCRef", 35},
          {"TmpGyPQ", 36}, {"TmpGyR", 37.5}},
         [](const ModemData& m) { return std::vector<double>(m.temperatures.begin(), m.temperatures.end()); },
         {31, 32, 33, 34, 35, 36, 37.5}},
        {"21 magnetometer halves", 21, 1234, Halves({0.25, -0.5, 0.75, 270}),
         {{"Local time", t}, {"MagnX", 0.25}, {"MagnY", -0.5}, {"MagnZ", 0.75}, {"MagCurs", 270}},
         [](const ModemData& m) {
             return std::vector<double>{m.magnetometer[0], m.magnetometer[1], m.magnetometer[2], m.magneticCourse};
         },
         {0.25, -0.5, 0.75, 270}},
        {"22 magnetometer floats", 22, 1234, Floats({1, 2, 3, 90.5f}),
         {{"Local time", t}, {"MagnX", 1}, {"MagnY", 2}, {"MagnZ", 3}, {"MagCurs", 90.5}},
         [](const ModemData& m) {
             return std::vector<double>{m.magnetometer[0], m.magnetometer[1], m.magnetometer[2], m.magneticCourse};
         },
         {1, 2, 3, 90.5}},
        {"23 power halves, channel 0", 23, 1234, Halves({12.5, 8.25, 1500, 9, 5}) + U16s({40000, 7000}) + Bytes{0},
         {{"Local time", t}, {"Volt1", 12.5}, {"Curr1", 8.25}, {"Energ1", 1500}, {"RcHeal", 9}, {"Vin", 5},
          {"RPM1", 40000}, {"RPM2", 7000}},
         [](const ModemData& m) {
             // The layout is five halves, two RPM words, then the channel byte. Channel 0 writes
             // slot 0 and names its samples Volt1, Curr1 and Energ1.
             return std::vector<double>{m.voltage[0], m.current[0], m.energy[0], m.rcHealth, m.inputVoltage,
                                        double(m.rpm[0]), double(m.rpm[1]), double(m.powerChannel)};
         },
         {12.5, 8.25, 1500, 9, 5, 40000, 7000, 0}},
        {"24 power floats, channel 1", 24, 1234, Floats({5.1f, 0.6f, 120, 11, 5.05f}) + U16s({6000, 5900}) + Bytes{1},
         {{"Local time", t}, {"Volt2", 5.1f}, {"Curr2", 0.6f}, {"Energ2", 120}, {"RcHeal", 11}, {"Vin", 5.05f},
          {"RPM1", 6000}, {"RPM2", 5900}},
         [](const ModemData& m) {
             // Same order as type 23 but with floats. Channel 1 fills slot 1 and the sample names
             // end in 2.
             return std::vector<double>{m.voltage[1], m.current[1], m.energy[1], double(m.powerChannel)};
         },
         {5.1f, 0.6f, 120, 1}},
        {"23 power, channel 2 stores its slot but has no samples of its own", 23, 1234,
         Halves({11, 3, 250, 7, 4.5}) + U16s({100, 200}) + Bytes{2},
         {{"Local time", t}, {"RcHeal", 7}, {"Vin", 4.5}, {"RPM1", 100}, {"RPM2", 200}},
         [](const ModemData& m) {
             // Channel 2 still fills slot 2, yet emits only RcHeal, Vin and the two RPM samples.
             return std::vector<double>{m.voltage[2], m.current[2], m.energy[2], double(m.powerChannel)};
         },
         {11, 3, 250, 2}},
        {"25 module temperatures", 25, 1234, Floats({33, 29.5f, 35.25f}),
         {{"Local time", t}, {"TmpImu", 33}, {"TmpPne", 29.5}, {"TmpADIO", 35.25}},
         [](const ModemData& m) {
             return std::vector<double>(m.moduleTemperatures.begin(), m.moduleTemperatures.end());
         },
         {33, 29.5, 35.25}},
        {"26 attitude", 26, 1234, Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {{"Local time", t}, {"APhi", 1}, {"ATheta", 2}, {"APsi", 3}, {"GPhi", 4}, {"GTheta", 5}, {"GPsi", 6},
          {"Phi", 7}, {"Theta", 8}, {"Psi", 9}},
         [](const ModemData& m) { return std::vector<double>(m.attitude.begin(), m.attitude.end()); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"27 raw sensors", 27, 1234, Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
         {{"Local time", t}, {"AccA1X", 1}, {"AccA1Y", 2}, {"AccA1Z", 3}, {"GyroAP", 4}, {"GyroAQ", 5},
          {"GyroAR", 6}, {"MagnAX", 7}, {"MagnAY", 8}, {"MagnAZ", 9}, {"AltiA", 10}, {"PressA", 11}},
         [](const ModemData& m) {
             // The eleven floats fill accelerationA, gyroRatesA and magnetometerA in turn, then
             // altitudeA and pressureA. The projection checks the first and last axis of each.
             return std::vector<double>{m.accelerationA[0], m.accelerationA[2], m.gyroRatesA[0], m.gyroRatesA[2],
                                        m.magnetometerA[0], m.magnetometerA[2], m.altitudeA, m.pressureA};
         },
         {1, 3, 4, 6, 7, 9, 10, 11}},
        {"30 servo inputs, signed", 30, 1234, U16s({1500, 1100, 1900, 40000, 1000, 2000, 1234, 65535}),
         {{"Local time", t}, {"SerIn1", 1500}, {"SerIn2", 1100}, {"SerIn3", 1900}, {"SerIn4", 40000 - 65536},
          {"SerIn5", 1000}, {"SerIn6", 2000}, {"SerIn7", 1234}, {"SerIn8", -1}},
         [](const ModemData& m) {
             // Words 40000 and 65535 come back as 40000 − 65536 = −25536 and −1, so servo inputs
             // are signed 16-bit values. The frame also raises servoInputsUpdated.
             return std::vector<double>{double(m.servoInputs[0]), double(m.servoInputs[3]),
                                        double(m.servoInputs[7]), double(m.servoInputsUpdated)};
         },
         {1500, 40000 - 65536, -1, 1}},
        {"31 servo outputs", 31, 1234, U16s({1, 2, 3, 4, 5, 6, 7, 8, 1609, 1618, 1620, 1622}),
         {{"Local time", t}, {"SerO01", 1}, {"SerO02", 2}, {"SerO03", 3}, {"SerO04", 4}, {"SerO05", 5},
          {"SerO06", 6}, {"SerO07", 7}, {"SerO08", 8}, {"SerO09", 1609}, {"SerO10", 1618}, {"SerO11", 1620},
          {"SerO12", 1622}},
         [](const ModemData& m) {
             // All twelve outputs are sampled; of the stored values only slots 8 and 11 are
             // checked.
             return std::vector<double>{double(m.servoOutputs[8]), double(m.servoOutputs[11])};
         },
         {1609, 1622}},
        {"32 module identifiers", 32, 1234, Bytes{5, 1, 11, 14, 20, 0, 255},
         {{"Local time", t}, {"ModID1", 5}, {"ModID2", 1}, {"ModID3", 11}, {"ModID4", 14}, {"ModID5", 20},
          {"ModID6", 0}, {"ModID7", 255}},
         [](const ModemData& m) { return std::vector<double>(m.moduleIds.begin(), m.moduleIds.end()); },
         {5, 1, 11, 14, 20, 0, 255}},
        {"34 test values", 34, 1234, Halves({1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {{"Local time", t}, {"Test1X", 1}, {"Test1Y", 2}, {"Test1Z", 3}, {"Test2X", 4}, {"Test2Y", 5},
          {"Test2Z", 6}, {"Test3X", 7}, {"Test3Y", 8}, {"Test3Z", 9}},
         [](const ModemData& m) { return std::vector<double>(m.testValues.begin(), m.testValues.end()); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"35 altitude filter: P10 repeats P01, Free1 and Free2 repeat P11", 35, 1234,
         Halves({100, -2, 3, 4, 5, 6, 7, 8, 9, 50, 60, 70, 12, 13, 14}),
         {{"Local time", t}, {"Alti", 100}, {"Vario", -2}, {"AK_ZGlob", 3}, {"KFalti", 4}, {"KFvari", 5},
          {"AK_K00", 6}, {"AK_K01", 7}, {"AK_K10", 8}, {"AK_K11", 9}, {"AK_P00", 12}, {"AK_P01", 13},
          {"AK_P10", 13}, {"AK_P11", 14}, {"Free1", 14}, {"Free2", 14}},
         [](const ModemData& m) {
             // Trace: halves 3 to 9 fill altitudeFilter[0..6], and 12 and 13 fill P00 and P01.
             // Then 13 is stored again for P10, and 14 for P11, Free1 and Free2. The halves 50, 60
             // and 70 appear in neither the samples nor altitudeFilter.
             std::vector<double> v = {m.altitude, m.vario};
             v.insert(v.end(), m.altitudeFilter.begin(), m.altitudeFilter.end());
             return v;
         },
         {100, -2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 13, 14, 14, 14}},
        {"36 estimator: accelerations repeat the speeds", 36, 1234, Halves({1, 2, 3, 4, 5, 6}),
         {{"Local time", t}, {"EsWayX", 1}, {"EsWayY", 2}, {"EsWayZ", 3}, {"EsSpdX", 4}, {"EsSpdY", 5},
          {"EsSpdZ", 6}, {"EsAccX", 4}, {"EsAccY", 5}, {"EsAccZ", 6}},
         [](const ModemData& m) { return std::vector<double>(m.estimator.begin(), m.estimator.end()); },
         {1, 2, 3, 4, 5, 6, 4, 5, 6}},
        {"40 navigation noise", 40, 1234, Halves({0.5, 0.25, 0.125}),
         {{"Local time", t}, {"NsAlti", 0.5}, {"NsVari", 0.25}, {"NsSped", 0.125}},
         [](const ModemData& m) { return std::vector<double>{m.navAltitude, m.navVario, m.navSpeed}; },
         {0.5, 0.25, 0.125}},
        {"41 navigation IMU noise", 41, 1234, Halves({1, 2, 3, 4, 5, 6}),
         {{"Local time", t}, {"NsAccX", 1}, {"NsAccY", 2}, {"NsAccZ", 3}, {"NsGyroP", 4}, {"NsGyroQ", 5},
          {"NsGyroR", 6}},
         [](const ModemData& m) {
             // Only the first and last axis of each noise array is checked here.
             return std::vector<double>{m.navAcceleration[0], m.navAcceleration[2], m.navGyroRates[0],
                                        m.navGyroRates[2]};
         },
         {1, 3, 4, 6}},
        {"42 navigation magnetometer noise", 42, 1234, Halves({1, 2, 3}),
         {{"Local time", t}, {"NsMagX", 1}, {"NsMagY", 2}, {"NsMagZ", 3}},
         [](const ModemData& m) {
             return std::vector<double>(m.navMagnetometer.begin(), m.navMagnetometer.end());
         },
         {1, 2, 3}},
        {"62 PID loop 0: slots 0 and 4", 62, 1234, Bytes{0} + Halves({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {{"Local time", t}, {"RoR_P", 1}, {"RoR_I", 2}, {"RoR_D", 3}, {"RoR_PID", 4}, {"RoR_SP", 5},
          {"Rol_P", 6}, {"Rol_I", 7}, {"Rol_D", 8}, {"Rol_PID", 9}, {"Rol_SP", 10}},
         [](const ModemData& m) {
             // The first byte selects the PID loop. Loop 0 puts its two five-value groups (P, I,
             // D, output, setpoint) into slots 0 and 4.
             return std::vector<double>{double(m.pidLoopIndex), m.pidP[0], m.pidI[0], m.pidD[0], m.pidOutput[0],
                                        m.pidSetpoint[0], m.pidP[4], m.pidSetpoint[4]};
         },
         {0, 1, 2, 3, 4, 5, 6, 10}},
        {"62 PID loop 5: slots 9 and 11", 62, 1234, Bytes{5} + Halves({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {{"Local time", t}, {"SpY_P", 1}, {"SpY_I", 2}, {"SpY_D", 3}, {"SpY_PID", 4}, {"SpY_SP", 5},
          {"PoY_P", 6}, {"PoY_I", 7}, {"PoY_D", 8}, {"PoY_PID", 9}, {"PoY_SP", 10}},
         [](const ModemData& m) {
             // Loop 5 uses slots 9 and 11 and different sample names, so the loop index picks both
             // the slots and the names.
             return std::vector<double>{double(m.pidLoopIndex), m.pidP[9], m.pidSetpoint[9], m.pidP[11],
                                        m.pidSetpoint[11]};
         },
         {5, 1, 5, 6, 10}},
        {"64 PID outputs and tuning", 64, 1234, Halves({1, 2, 3, 4, 5, 6, 7, 8, 0.5, 0.25}),
         {{"Local time", t}, {"RoR_PID", 1}, {"PiR_PID", 2}, {"YaR_PID", 3}, {"AlR_PID", 4}, {"Rol_PID", 5},
          {"Pit_PID", 6}, {"Yaw_PID", 7}, {"Alt_PID", 8}, {"PidTun1", 0.5}, {"PidTun2", 0.25}},
         [](const ModemData& m) {
             // Type 64 writes only the first eight pidOutput slots plus both pidTuning values.
             std::vector<double> v(m.pidOutput.begin(), m.pidOutput.begin() + 8);
             v.insert(v.end(), m.pidTuning.begin(), m.pidTuning.end());
             return v;
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 0.5, 0.25}},
        {"11 GPS", 11, 1234, Floats({20.9105f, 52.2453f}) + U16s({2205, 1834, 27050}) + Bytes{5, 7, 0x89},
         {{"Local time", t}, {"GLati", 20.9105f}, {"GLong", 52.2453f}, {"GAlti", 220.5f}, {"GSped", 18.34f},
          {"GCurs", 270.5f}, {"GSats", 9}, {"GFix", 1}},
         [](const ModemData& m) {
             // Trace: two floats take bytes 0 to 7 and three words take bytes 8 to 13, so bytes 14
             // and 15 are 5 and 7. The words 2205, 1834 and 27050 become 220.5, 18.34 and 270.5.
             // The byte 0x89 yields 9 satellites and a fix stored as 128, its top bit, but sampled
             // as 1.
             return std::vector<double>{m.gpsLatitude, m.gpsLongitude, m.gpsAltitude, m.gpsSpeed, m.gpsCourse,
                                        double(m.gpsByte14), double(m.gpsByte15), double(m.gpsSatellites),
                                        double(m.gpsFix), double(m.gpsSpare)};
         },
         {20.9105f, 52.2453f, 220.5f, 18.34f, 270.5f, 5, 7, 9, 128, 0}},
        {"12 stores three floats and yields no samples", 12, 1234, Floats({1.5f, -2.5f, 3.5f}), {},
         [](const ModemData& m) { return std::vector<double>(m.frame12Values.begin(), m.frame12Values.end()); },
         {1.5, -2.5, 3.5}},
        {"8 has no layout", 8, 1234, Bytes(20, 0x3C), {}, [](const ModemData&) { return std::vector<double>{}; }, {}},
        {"63 has no layout", 63, 1234, Bytes(21, 0x3C), {}, [](const ModemData&) { return std::vector<double>{}; },
         {}},
    };

    // Each case decodes into a new ModemData so that untouched fields keep their defaults. samples
    // starts with a stale entry, so the size check shows that DecodeFrame replaces the contents.
    // The return value must echo the frame type, even for types with no layout.
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ModemData fresh(protocol);
        std::vector<TelemetrySample> samples = {{"stale", 1}};
        EXPECT_EQ(fresh.DecodeFrame(MakeFrame(c.type, c.ts, c.payload), samples), c.type);
        Expected got;
        for (const TelemetrySample& s : samples)
            got.emplace_back(s.name, s.value);
        // A length mismatch stops the case before the indexed comparison could read past either
        // list.
        ASSERT_EQ(got.size(), c.samples.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.samples[i].first) << i;
            EXPECT_DOUBLE_EQ(got[i].second, c.samples[i].second) << got[i].first;
        }
        const std::vector<double> fields = c.fields(fresh);
        ASSERT_EQ(fields.size(), c.values.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_DOUBLE_EQ(fields[i], c.values[i]) << "field " << i;
    }
}

TEST_F(TelemetryDecoder, HalvesHaveNoSpecialPatterns)
{
    // Every 16-bit pattern is an ordinary number. 0x0000 is 2^-15 rather than zero, and 0x7C00 is
    // 2^16 rather than infinity. 0xFFFF is −(2 − 2^-10) × 2^16 = −131008 rather than NaN, and
    // 0x3C00 is still 1.
    const std::pair<std::uint16_t, float> cases[] = {
        {0x3C00, 1.0f}, {0x0000, 3.0517578125e-05f}, {0x7C00, 65536.0f}, {0xC000, -2.0f}, {0x3555, 0.333251953125f},
        {0xFFFF, -131008.0f},
    };
    for (const auto& [half, expected] : cases) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(half), static_cast<std::uint8_t>(half >> 8)};
        EXPECT_EQ(HalfToFloat(bytes), expected) << std::hex << half;
    }
}

TEST_F(TelemetryDecoder, BurstsSpreadTheirTriples5msApart)
{
    // The burst's first byte picks the sensor, 1 for the accelerometer and 2 for the gyroscope, as
    // the sample names show. Ten triples of halves follow it.
    Bytes accelerometer = {1};
    Bytes gyroscope = {2};
    for (int j = 0; j < 10; ++j) {
        accelerometer = accelerometer + Halves({float(j + 1), float(j + 2), float(j + 3)});
        gyroscope = gyroscope + Halves({float(-j - 1), 0.5, 0.25});
    }
    std::vector<TelemetrySample> samples;
    ASSERT_EQ(modem.DecodeFrame(MakeFrame(7, 1000, accelerometer), samples), 7);
    // Ten triples, each a "Local time" sample plus three axes, give 40 samples.
    ASSERT_EQ(samples.size(), 40u);
    for (int j = 0; j < 10; ++j) {
        EXPECT_STREQ(samples[4 * j].name, "Local time");
        // The triples end at the frame time. With ts 1000, which is 10.0 s, triple j is stamped
        // 10.0 − 0.005 × (10 − j), so j = 0 gives 9.95 and j = 9 gives 9.995.
        EXPECT_DOUBLE_EQ(samples[4 * j].value, 10.0 - 0.005 * (10 - j));
        EXPECT_STREQ(samples[4 * j + 1].name, "AcelX");
        EXPECT_EQ(samples[4 * j + 1].value, j + 1);
        EXPECT_STREQ(samples[4 * j + 3].name, "AcelZ");
        EXPECT_EQ(samples[4 * j + 3].value, j + 3);
    }
    EXPECT_DOUBLE_EQ(samples[0].value, 9.95);
    EXPECT_DOUBLE_EQ(samples[36].value, 9.995);
    // Only the last triple survives as the latest value.
    EXPECT_EQ(modem.acceleration, (std::array<float, 3>{10, 11, 12}));

    ASSERT_EQ(modem.DecodeFrame(MakeFrame(7, 1000, gyroscope), samples), 7);
    ASSERT_EQ(samples.size(), 40u);
    // Gyroscope triples sit 5 ms later than accelerometer triples, from 9.955 up to 10.0, so the
    // last one is stamped exactly at the frame time.
    EXPECT_DOUBLE_EQ(samples[0].value, 9.955);
    EXPECT_DOUBLE_EQ(samples[36].value, 10.0);
    EXPECT_STREQ(samples[37].name, "GyroP");
    EXPECT_EQ(samples[37].value, -10);
    EXPECT_EQ(modem.gyroRates, (std::array<float, 3>{-10, 0.5, 0.25}));

    Bytes otherKind = accelerometer;
    otherKind[0] = 3;
    const std::vector<double> before = AllLatest(modem);
    // Kind 3 decodes to nothing: it returns the type, empties the 40 samples left from the
    // previous decode and leaves every field as it was.
    EXPECT_EQ(modem.DecodeFrame(MakeFrame(7, 1000, otherKind), samples), 7);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(AllLatest(modem), before);
}

TEST_F(TelemetryDecoder, TimeIsTheTickCounterInHundredthsOfASecond)
{
    std::vector<TelemetrySample> samples;
    modem.DecodeFrame(MakeFrame(40, 1234, Halves({1, 2, 3})), samples);
    EXPECT_DOUBLE_EQ(samples.at(0).value, 12.34);
    // The counter keeps running past 2^31 ticks without turning negative.
    modem.DecodeFrame(MakeFrame(40, -1, Halves({1, 2, 3})), samples);
    // ts −1 is taken as 4294967295 unsigned ticks, which is 42949672.95 s.
    EXPECT_DOUBLE_EQ(samples.at(0).value, 4294967295.0 * 0.01);
}

// A frame that names a power channel or PID loop the model does not have, or that
// is shorter than its layout, is not trusted at all.
TEST_F(TelemetryDecoder, FramesOutsideTheModelChangeNothing)
{
    // Give every field a value first, so a stray write would show.
    for (std::uint8_t type : sim::SimTelemetry::Types()) {
        // Six variants per type leave every field at a value other than its default before the
        // snapshot.
        for (int variant = 0; variant < 6; ++variant) {
            std::vector<TelemetrySample> samples;
            modem.DecodeFrame(MakeFrame(type, 100, sim::SimTelemetry::Frame(type, 30.0 + variant, variant).payload),
                              samples);
        }
    }
    // Cleared before the snapshot, so a rejected servo frame that still raised the flag would show
    // as a change.
    modem.servoInputsUpdated = false;
    const std::vector<double> before = AllLatest(modem);

    struct Bad {
        const char* what;
        int type;
        Bytes payload;
    };
    // Channel 4 and 255, PID loop 6 (one past loop 5, which decodes above) and 255, and a burst
    // with no kind byte.
    std::vector<Bad> cases = {
        {"power halves, channel 4", 23, Halves({1, 2, 3, 4, 5}) + U16s({6, 7}) + Bytes{4}},
        {"power floats, channel 255", 24, Floats({1, 2, 3, 4, 5}) + U16s({6, 7}) + Bytes{255}},
        {"PID loop 6", 62, Bytes{6} + Halves({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"PID loop 255", 62, Bytes{255} + Halves({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"empty burst", 7, {}},
    };
    for (std::uint8_t type : sim::SimTelemetry::Types()) {
        Bytes payload = sim::SimTelemetry::Frame(type, 99.0, 1).payload;
        // Dropping the last byte of a valid simulator payload makes each layout one byte too
        // short.
        payload.pop_back();
        cases.push_back({"one byte short", type, payload});
    }
    for (const Bad& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(c.type));
        std::vector<TelemetrySample> samples = {{"stale", 1}};
        // All cases share one modem, so a stray write by any case would also fail the checks of
        // every later case.
        EXPECT_EQ(modem.DecodeFrame(MakeFrame(c.type, 100, c.payload), samples), c.type);
        EXPECT_TRUE(samples.empty());
        EXPECT_EQ(AllLatest(modem), before);
    }
}

TEST_F(TelemetryDecoder, SimulatorFramesOfEveryLayoutAreAccepted)
{
    for (std::uint8_t type : sim::SimTelemetry::Types()) {
        for (int variant = 0; variant < 6; ++variant) {
            SCOPED_TRACE("type " + std::to_string(type) + " variant " + std::to_string(variant));
            const auto frame = sim::SimTelemetry::Frame(type, 42.0 + variant, variant);
            ASSERT_EQ(frame.type, type);
            // Each simulated payload must fit within the largest payload that Protocol accepts on
            // receive.
            ASSERT_LE(frame.payload.size(), static_cast<std::size_t>(Protocol::MaxReceivePayload));
            ModemData fresh(protocol);
            std::vector<TelemetrySample> samples;
            EXPECT_EQ(fresh.DecodeFrame(MakeFrame(type, 4200, frame.payload), samples), type);
            // Type 12 yields no samples, so it is checked by comparing its fields with those of a
            // newly built ModemData.
            if (type == 12) {
                EXPECT_TRUE(samples.empty());
                EXPECT_NE(AllLatest(fresh), AllLatest(ModemData(protocol)));
                continue;
            }
            ASSERT_FALSE(samples.empty());
            EXPECT_STREQ(samples[0].name, "Local time");
            // No layout may decode the simulator's values to NaN or infinity.
            for (const TelemetrySample& s : samples)
                EXPECT_TRUE(std::isfinite(s.value)) << s.name;
        }
    }
}

TEST_F(TelemetryDecoder, SimulatedGpsFrameCarriesTheFlightPosition)
{
    const sim::FlightState flight = sim::FlightAt(10);
    std::vector<TelemetrySample> samples;
    // Tick 1000 is 10 s, the same moment as FlightAt(10) and the time given to Frame.
    modem.DecodeFrame(MakeFrame(11, 1000, sim::SimTelemetry::Frame(11, 10, 0).payload), samples);
    // Longitude first: the flight-path view takes "GLati" as the longitude.
    EXPECT_NEAR(modem.gpsLatitude, flight.longitude, 1e-5);
    EXPECT_NEAR(modem.gpsLongitude, flight.latitude, 1e-5);
    // The tolerances follow the GPS encoding: altitude is sent in tenths and course in hundredths,
    // so each tolerance is half a step.
    EXPECT_NEAR(modem.gpsAltitude, flight.gpsAltitude, 0.05);
    EXPECT_NEAR(modem.gpsCourse, flight.course, 0.005);
    // Simulated fixes set the top bit of the fix byte, which is stored as 128.
    EXPECT_EQ(modem.gpsFix, 128);
}

// The simulator's stream, through the real serial port and frame parser, carries
// every layout, and the decoder takes each of them.
TEST(TelemetryOverPty, SimulatorStreamsEveryLayoutTheDecoderAccepts)
{
    constexpr int ComNumber = 9;
    SerialTestDir dir;
    sim::SimTelemetry telemetry;   // outlives the simulator that calls it
    sim::AutopilotSim autopilot;
    autopilot.SetTelemetrySource(telemetry.Source());
    autopilot.SetTelemetryRate(250);
    // The simulator starts first; the protocol then opens the same COM number in the temporary
    // folder.
    ASSERT_TRUE(autopilot.Start(ComNumber));
    RS232 port;
    Protocol protocol(port);
    ModemData modem(protocol);
    ASSERT_EQ(protocol.Start(ComNumber, 115200), linkstatus::Ok);

    // Every layout the simulator can send must reach the decoder at least once.
    const std::set<std::uint8_t> wanted(sim::SimTelemetry::Types().begin(), sim::SimTelemetry::Types().end());
    std::set<std::uint8_t> decoded;
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    // Polls every 5 ms until each type has decoded, giving up after 4 s.
    while (decoded != wanted && std::chrono::steady_clock::now() < deadline) {
        Protocol::FrameQueue frames;
        protocol.TakeTelemetryFrames(frames);
        for (const Protocol::Frame& frame : frames) {
            std::vector<TelemetrySample> samples;
            EXPECT_EQ(modem.DecodeFrame(frame, samples), frame.cmd);
            // Type 12 counts on decoding alone because it never yields samples. Other types count
            // when their first sample is "Local time".
            if (frame.cmd == 12 || (!samples.empty() && std::string(samples[0].name) == "Local time"))
                decoded.insert(frame.cmd);
        }
        std::this_thread::sleep_for(5ms);
    }
    protocol.Stop();
    autopilot.Stop();
    EXPECT_EQ(decoded, wanted);
}

} // namespace
