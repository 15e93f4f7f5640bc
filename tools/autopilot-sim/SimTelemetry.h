#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/autopilot-sim/AutopilotSim.h"

namespace sim {

// The centre of the circuit, where the ground station and its antenna stand.
inline constexpr double HomeLatitude = 52.2453;
inline constexpr double HomeLongitude = 20.9105;

// The simulated aircraft: circuits of 200 m radius at about 120 m above the field,
// with a breeze from the west, so every telemetry channel moves plausibly.
struct FlightState {
    double latitude = 0;          // degrees
    double longitude = 0;         // degrees
    float gpsAltitude = 0;        // m above sea level
    float groundSpeed = 0;        // m/s
    float course = 0;             // degrees, 0..360
    std::uint8_t satellites = 0;
    bool fix = false;
    std::uint8_t minute = 0;      // GPS time, the two bytes the ground station shows
    std::uint8_t second = 0;

    float altitude = 0;           // m above the field
    float airspeed = 0;           // m/s
    float vario = 0;              // m/s
    float pressure = 0;           // kPa

    float phi = 0;                // degrees
    float theta = 0;
    float psi = 0;
    std::array<float, 3> acceleration{};   // g
    std::array<float, 3> rates{};          // degrees/s
    std::array<float, 3> magnetometer{};
    float magneticCourse = 0;

    // Temp3, Temp4, Temp1, Temp2, TCRef, TmpGyPQ, TmpGyR; then TmpImu, TmpPne, TmpADIO.
    std::array<float, 7> temperatures{};
    std::array<float, 3> moduleTemperatures{};

    std::array<float, 2> voltage{};        // V, power channels 0 and 1
    std::array<float, 2> current{};        // A
    std::array<float, 2> energy{};         // mAh
    float rcHealth = 0;
    float inputVoltage = 0;
    std::array<std::uint16_t, 2> rpm{};

    std::array<std::int16_t, 8> servoInputs{};    // us
    std::array<std::int16_t, 12> servoOutputs{};  // us
};

// The flight seconds after its start.
FlightState FlightAt(double seconds);

// Seconds of the steady clock since the first call in this process; the telemetry
// and the command replies share it so they describe the same flight.
double FlightSeconds();

// The autopilot's 16-bit float (exponent rebiased by 112, mantissa truncated),
// saturating where it has no pattern for the value.
std::uint16_t FloatToHalf(float value);

// The 17-byte GPS layout of telemetry type 11 and of the command 11 reply:
// longitude first, then latitude, as the flight-path view reads them.
std::vector<std::uint8_t> GpsPayload(const FlightState& flight);

// Telemetry of every layout the ground station decodes, in a fixed schedule that
// sends attitude, IMU, pneumatics, GPS and servo inputs more often than the rest.
class SimTelemetry {
public:
    // Every type with a layout; each appears in the schedule.
    static const std::vector<std::uint8_t>& Types();

    // One frame of type at flight time seconds; variant picks the burst kind of
    // type 7, the power channel of 23 and 24 and the PID loop of 62.
    static AutopilotSim::TelemetryFrame Frame(std::uint8_t type, double seconds, int variant);

    // The next frame of the schedule at the current flight time.
    std::optional<AutopilotSim::TelemetryFrame> Next();
    // Next as the simulator's telemetry source; this object must outlive it.
    AutopilotSim::TelemetrySource Source();

private:
    int slot = 0;
    std::array<int, 128> sentOfType{};   // the variant of each type's next frame
};

} // namespace sim
