/*
 * Models a deterministic flight as a pure function of time and serialises it into the telemetry
 * payload layouts. FlightAt derives every channel from one circuit, a climb cycle and a warm-up
 * ramp, with Wobble adding bounded disturbances. Frame builds one payload per type through the
 * Payload builder, and GpsPayload is shared with the command replies. Next interleaves the
 * Frequent and Occasional schedules and stamps each frame with the shared FlightSeconds clock. The
 * per-type counter sentOfType picks each frame's variant.
 */
#include "tools/autopilot-sim/SimTelemetry.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <numbers>

#include "link/PayloadEncoding.h"

namespace sim {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Gravity = 9.81;
constexpr double FieldElevation = 100;   // m above sea level
constexpr double CircuitRadius = 200;    // m
constexpr double CruiseSpeed = 18;       // m/s over the ground
constexpr double WindSpeed = 3;          // m/s, blowing towards the east
// Used as metres per degree of latitude; longitude divides it further by cos(latitude), since
// degrees of longitude shrink away from the equator.
constexpr double MetresPerDegree = 111320;

double Degrees(double radians)
{
    return radians * 180 / Pi;
}

// Small deterministic disturbances, so traces look alive without a random source.
double Wobble(double t, int k)
{
    // The amplitudes 0.6, 0.3 and 0.1 keep the result within ±1, so each caller's factor is the
    // maximum disturbance; different k values shift the phases so channels do not move together.
    return std::sin(1.7 * t + k) * 0.6 + std::sin(5.3 * t + 2.1 * k) * 0.3 + std::sin(13.1 * t + 0.7 * k) * 0.1;
}

float Throttle(double t)
{
    // Swings between 0.30 and 0.80 over a 45 s period, starting at its maximum at t = 0.
    return static_cast<float>(0.55 + 0.25 * std::cos(2 * Pi * t / 45));
}

std::int16_t Pulse(double us)
{
    // Rounds to whole microseconds and clamps to 800..2200, e.g. 2300.4 becomes 2200 and 799.6
    // becomes 800.
    return static_cast<std::int16_t>(std::clamp(std::lround(us), 800L, 2200L));
}

// Payload bytes in the autopilot's encodings.
class Payload {
public:
    // Each appender grows the byte vector and returns the builder so calls can be chained; Take
    // hands the bytes over once the payload is complete.
    Payload& Half(float value)
    {
        WriteU16(Grow(2), FloatToHalf(value));
        return *this;
    }
    Payload& Float(float value)
    {
        WriteFloat(Grow(4), value);
        return *this;
    }
    Payload& U16(std::uint16_t value)
    {
        WriteU16(Grow(2), value);
        return *this;
    }
    Payload& S16(std::int16_t value)
    {
        return U16(static_cast<std::uint16_t>(value));
    }
    Payload& Byte(std::uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    Payload& Zeros(int count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // Halves for the odd type of a pair, floats for the even one.
    Payload& Value(bool halves, float value)
    {
        return halves ? Half(value) : Float(value);
    }
    std::vector<std::uint8_t> Take()
    {
        return std::move(bytes);
    }

private:
    std::uint8_t* Grow(std::size_t n)
    {
        bytes.resize(bytes.size() + n);
        // The returned pointer refers to the n new bytes and is valid only until the next resize,
        // so each writer uses it immediately.
        return bytes.data() + bytes.size() - n;
    }
    std::vector<std::uint8_t> bytes;
};

// The PID terms the simulated autopilot reports for slot s: P, I, D, output, set point.
std::array<float, 5> PidTerms(const FlightState& flight, int slot, double t)
{
    const float error = static_cast<float>(0.8 * Wobble(t, 20 + slot));
    const float p = 0.9f * error;
    const float i = static_cast<float>(0.2 * std::sin(0.3 * t + slot));
    const float d = static_cast<float>(0.1 * Wobble(t * 2, 40 + slot));
    // Slots 4 and 5 track roll and pitch, slot 7 a fixed 120, and the others their own error; the
    // fourth term is always P + I + D.
    const float setpoint = slot == 4 ? flight.phi : slot == 5 ? flight.theta : slot == 7 ? 120.0f : error;
    return {p, i, d, p + i + d, setpoint};
}

// Each type in Types is in exactly one of these lists; 26, 30 and 7 appear twice in Frequent, so
// they come round twice as often as the other frequent types.
const std::vector<std::uint8_t> Frequent = {26, 13, 15, 30, 11, 7, 14, 26, 16, 30, 7, 23};
const std::vector<std::uint8_t> Occasional = {12, 17, 18, 21, 22, 24, 25, 27, 31, 32,
                                              34, 35, 36, 40, 41, 42, 62, 64};

} // namespace

FlightState FlightAt(double t)
{
    FlightState f;
    // 18 / 200 = 0.09 rad/s, so one circuit takes about 69.8 s.
    const double omega = CruiseSpeed / CircuitRadius;   // rad/s, clockwise seen from above
    const double angle = omega * t;
    const double north = CircuitRadius * std::cos(angle);
    const double east = CircuitRadius * std::sin(angle);
    // Angle 0 is the north point of the circle; as the angle grows the aircraft moves east, which
    // matches course = 90 + angle.
    f.latitude = HomeLatitude + north / MetresPerDegree;
    f.longitude = HomeLongitude + east / (MetresPerDegree * std::cos(HomeLatitude * Pi / 180));

    const double course = std::fmod(90 + Degrees(angle), 360.0);
    f.course = static_cast<float>(course);
    f.groundSpeed = static_cast<float>(CruiseSpeed + 0.2 * Wobble(t, 1));
    // A tail wind when flying east, a head wind when flying west.
    f.airspeed = static_cast<float>(CruiseSpeed - WindSpeed * std::sin(course * Pi / 180) + 0.3 * Wobble(t, 2));

    const double climbPeriod = 45;
    f.altitude = static_cast<float>(120 + 10 * std::sin(2 * Pi * t / climbPeriod) + 0.2 * Wobble(t, 3));
    // The time derivative of the altitude term, so its amplitude is 10 · 2π / 45 ≈ 1.40 m/s.
    f.vario = static_cast<float>(10 * 2 * Pi / climbPeriod * std::cos(2 * Pi * t / climbPeriod) + 0.1 * Wobble(t, 4));
    const double height = FieldElevation + f.altitude;
    // The standard-atmosphere barometric formula in kPa; at 220 m above sea level it gives about
    // 98.7 kPa.
    f.pressure = static_cast<float>(101.325 * std::pow(1 - 2.25577e-5 * height, 5.25588));
    f.gpsAltitude = static_cast<float>(height + 0.8 * Wobble(t, 5));

    // Coordinated-turn bank angle atan(v² / gR) = atan(324 / 1962) ≈ 9.4°.
    const double bank = std::atan(CruiseSpeed * CruiseSpeed / (Gravity * CircuitRadius));
    f.phi = static_cast<float>(Degrees(bank) + 1.5 * Wobble(t, 6));
    f.theta = static_cast<float>(2 + Degrees(std::atan(f.vario / CruiseSpeed)) + 0.8 * Wobble(t, 7));
    // Heading is the course minus a crab angle of up to 4°; the added 360 keeps fmod's argument
    // positive near north.
    f.psi = static_cast<float>(std::fmod(course + 360 - 4 * std::cos(course * Pi / 180), 360.0));
    // The turn rate ω ≈ 5.16°/s is split into pitch and yaw body rates by the bank, about 0.84 and
    // 5.09°/s.
    f.rates = {static_cast<float>(6 * Wobble(3 * t, 8)), static_cast<float>(Degrees(omega * std::sin(bank)) + 2 * Wobble(3 * t, 9)),
               static_cast<float>(Degrees(omega * std::cos(bank)) + 1.5 * Wobble(3 * t, 10))};
    f.acceleration = {static_cast<float>(0.05 * Wobble(4 * t, 11)), static_cast<float>(0.04 * Wobble(4 * t, 12)),
                      static_cast<float>(-1 / std::cos(bank) + 0.08 * Wobble(4 * t, 13))};
    const double heading = f.psi * Pi / 180;
    f.magnetometer = {static_cast<float>(0.2 * std::cos(heading)), static_cast<float>(-0.2 * std::sin(heading)),
                      static_cast<float>(0.45 + 0.01 * Wobble(t, 14))};
    f.magneticCourse = static_cast<float>(std::fmod(f.psi + 5.5, 360.0));

    // Cycles through 8 to 11 satellites, moving up one every 20 s.
    f.satellites = static_cast<std::uint8_t>(8 + static_cast<int>(t / 20) % 4);
    f.fix = t >= 5;
    // The clock starts at 12:34:00 and advances with t; only minute and second are kept.
    const long clock = 12 * 3600 + 34 * 60 + static_cast<long>(t);
    f.minute = static_cast<std::uint8_t>(clock / 60 % 60);
    f.second = static_cast<std::uint8_t>(clock % 60);

    // Ramps linearly from 0 to 1 over the first 600 s and then holds, so temperatures settle after
    // ten minutes.
    const double warmUp = std::min(t / 600, 1.0);
    f.temperatures = {static_cast<float>(24 + 2 * warmUp), static_cast<float>(25 + 2 * warmUp),
                      static_cast<float>(45 + 20 * warmUp + 3 * Throttle(t)), static_cast<float>(38 + 10 * warmUp),
                      static_cast<float>(22 + warmUp), static_cast<float>(31 + 4 * warmUp),
                      static_cast<float>(31.5 + 4 * warmUp)};
    f.moduleTemperatures = {static_cast<float>(33 + 3 * warmUp), static_cast<float>(29 + 2 * warmUp),
                            static_cast<float>(35 + 5 * warmUp)};

    const float throttle = Throttle(t);
    f.current = {static_cast<float>(4 + 10 * throttle + 0.3 * Wobble(t, 15)), static_cast<float>(0.6 + 0.05 * Wobble(t, 16))};
    // The main battery sags with elapsed time and with load at 0.04 V per amp.
    f.voltage = {static_cast<float>(12.5 - 0.0006 * t - 0.04 * f.current[0]), static_cast<float>(5.1 - 0.0001 * t)};
    // Mean currents integrated over the flight, in mAh.
    f.energy = {static_cast<float>((4 + 10 * 0.55) * t / 3.6), static_cast<float>(0.6 * t / 3.6)};
    // Rounded to a whole number between 6 and 12.
    f.rcHealth = static_cast<float>(std::round(9 + 3 * std::sin(0.4 * t)));
    f.inputVoltage = static_cast<float>(5.05 + 0.02 * Wobble(t, 17));
    // With throttle between 0.3 and 0.8 the first rotor spans about 6400 to 8400 rpm.
    f.rpm = {static_cast<std::uint16_t>(5200 + 4000 * throttle), static_cast<std::uint16_t>(5100 + 3900 * throttle)};

    f.servoInputs = {Pulse(1500 + 8 * f.phi), Pulse(1500 - 12 * (f.theta - 2)), Pulse(1100 + 800 * throttle),
                     Pulse(1520 + 20 * Wobble(t, 18)), Pulse(1900), Pulse(1500), Pulse(1500), Pulse(1000)};
    for (int i = 0; i < 8; ++i)
        f.servoOutputs[i] = Pulse(f.servoInputs[i] + (i < 4 ? 10 * Wobble(t, 30 + i) : 0));
    for (int i = 8; i < 12; ++i)
        f.servoOutputs[i] = Pulse(1500);
    return f;
}

double FlightSeconds()
{
    // The start time is set on the first call, so the clock begins when telemetry or a command
    // reply first asks for it.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint16_t FloatToHalf(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = bits >> 31;
    // Rebiasing the float exponent by 112 gives the half exponent directly; for example 1.0f has
    // field 127, which stores 15 and gives 0x3C00.
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 112;
    std::uint32_t mantissa = (bits >> 13) & 0x3FF;
    int stored = exponent;
    // Magnitudes below 2^-15 become a zero that keeps its sign.
    if (exponent < 0) {
        stored = 0;
        mantissa = 0;
    } else if (exponent > 31) {
        stored = 31;
        mantissa = 0x3FF;
    }
    return static_cast<std::uint16_t>((sign << 15) | (static_cast<std::uint32_t>(stored) << 10) | mantissa);
}

std::vector<std::uint8_t> GpsPayload(const FlightState& flight)
{
    // The fields add up to 4 + 4 + 2 + 2 + 2 + 1 + 1 + 1 = 17 bytes: altitude in decimetres, speed
    // in cm/s, course in hundredths of a degree, and the satellite count in the low seven bits
    // with the fix flag in the top bit, e.g. 9 satellites with a fix gives 0x89.
    return Payload()
        .Float(static_cast<float>(flight.longitude))
        .Float(static_cast<float>(flight.latitude))
        .U16(static_cast<std::uint16_t>(std::lround(flight.gpsAltitude * 10)))
        .U16(static_cast<std::uint16_t>(std::lround(flight.groundSpeed * 100)))
        .U16(static_cast<std::uint16_t>(std::lround(flight.course * 100)))
        .Byte(flight.minute)
        .Byte(flight.second)
        .Byte(static_cast<std::uint8_t>((flight.satellites & 0x7F) | (flight.fix ? 0x80 : 0)))
        .Take();
}

const std::vector<std::uint8_t>& SimTelemetry::Types()
{
    static const std::vector<std::uint8_t> types = {7,  11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25,
                                                    26, 27, 30, 31, 32, 34, 35, 36, 40, 41, 42, 62, 64};
    return types;
}

AutopilotSim::TelemetryFrame SimTelemetry::Frame(std::uint8_t type, double t, int variant)
{
    const FlightState f = FlightAt(t);
    // Odd types in each pair carry halves and even ones floats, so 13 is 12 bytes and 14 is 24
    // bytes.
    const bool halves = type % 2 == 1;
    Payload payload;
    switch (type) {
    case 7: {
        // Ten samples 5 ms apart ending at the frame (gyroscope) or 5 ms before it.
        const int kind = 1 + variant % 2;
        payload.Byte(static_cast<std::uint8_t>(kind));
        for (int j = 0; j < 10; ++j) {
            // Acceleration bursts sample t − 50 ms to t − 5 ms; rate bursts sample t − 45 ms to t.
            // Either way the payload is 1 + 10 · 3 · 2 = 61 bytes, and even variants give
            // acceleration.
            const double at = t - 0.005 * ((kind == 1 ? 10 : 9) - j);
            const FlightState sample = FlightAt(at);
            for (float value : kind == 1 ? sample.acceleration : sample.rates)
                payload.Half(value);
        }
        break;
    }
    case 11:
        // Returns early because GpsPayload builds the whole payload itself.
        return {type, GpsPayload(f)};
    case 12:
        // Wind estimate north, east, down: the meaning of this frame is the autopilot's own.
        payload.Float(0).Float(static_cast<float>(WindSpeed)).Float(0);
        break;
    case 13:
    case 14:
        for (float value : f.acceleration)
            payload.Value(halves, value);
        for (float value : f.rates)
            payload.Value(halves, value);
        break;
    case 15:
    case 16:
        payload.Value(halves, f.altitude).Value(halves, f.pressure).Value(halves, f.airspeed).Value(halves, f.vario);
        break;
    case 17:
    case 18:
        for (float value : f.temperatures)
            payload.Value(halves, value);
        break;
    case 21:
    case 22:
        for (float value : f.magnetometer)
            payload.Value(halves, value);
        payload.Value(halves, f.magneticCourse);
        break;
    case 23:
    case 24: {
        const int channel = variant % 2;
        payload.Value(halves, f.voltage[channel])
            .Value(halves, f.current[channel])
            .Value(halves, f.energy[channel])
            .Value(halves, f.rcHealth)
            .Value(halves, f.inputVoltage)
            .U16(f.rpm[0])
            .U16(f.rpm[1])
            .Byte(static_cast<std::uint8_t>(channel));
        // The trailing byte names the channel chosen by the variant, so type 23 is 15 bytes and
        // type 24 is 25 bytes.
        break;
    }
    case 25:
        for (float value : f.moduleTemperatures)
            payload.Float(value);
        break;
    case 26:
        // Accelerometer angles are noisy, gyroscope angles drift, the fused ones are clean.
        payload.Float(static_cast<float>(f.phi + 3 * Wobble(9 * t, 50)))
            .Float(static_cast<float>(f.theta + 3 * Wobble(9 * t, 51)))
            .Float(f.magneticCourse)
            .Float(static_cast<float>(f.phi + 0.01 * t))
            .Float(static_cast<float>(f.theta - 0.01 * t))
            .Float(static_cast<float>(std::fmod(f.psi + 0.02 * t, 360.0)))
            .Float(f.phi)
            .Float(f.theta)
            .Float(f.psi);
        break;
    case 27:
        for (float value : f.acceleration)
            payload.Float(value * 1.02f);
        for (float value : f.rates)
            payload.Float(value + 0.4f);
        for (float value : f.magnetometer)
            payload.Float(value * 1000);
        // Magnetometer and pressure are scaled by 1000, so pressure goes out in pascals.
        payload.Float(f.altitude + 0.5f).Float(f.pressure * 1000);
        break;
    case 30:
        for (std::int16_t value : f.servoInputs)
            payload.S16(value);
        break;
    case 31:
        for (std::int16_t value : f.servoOutputs)
            payload.S16(value);
        break;
    case 32:
        // A fixed seven-byte payload that does not depend on time.
        payload.Byte(5).Byte(1).Byte(11).Byte(14).Byte(20).Byte(0).Byte(0);
        break;
    case 34:
        for (int i = 0; i < 9; ++i)
            payload.Half(static_cast<float>(Wobble(t, 60 + i)));
        break;
    case 35: {
        const float innovation = static_cast<float>(0.3 * Wobble(t, 70));
        // Twelve halves plus six zero bytes make 30 bytes.
        payload.Half(f.altitude)
            .Half(f.vario)
            .Half(static_cast<float>(FieldElevation + f.altitude))
            .Half(f.altitude + innovation)
            .Half(f.vario - innovation / 4)
            .Half(0.12f)
            .Half(0.03f)
            .Half(0.05f)
            .Half(0.4f)
            .Zeros(6)
            .Half(0.8f)
            .Half(0.02f)
            .Half(0.3f);
        break;
    }
    case 36: {
        const double angle = CruiseSpeed / CircuitRadius * t;
        // Position relative to home as north, east and down, then velocity in the same order; the
        // velocity is the derivative of the circle position.
        payload.Half(static_cast<float>(CircuitRadius * std::cos(angle)))
            .Half(static_cast<float>(CircuitRadius * std::sin(angle)))
            .Half(-f.altitude)
            .Half(static_cast<float>(-CruiseSpeed * std::sin(angle)))
            .Half(static_cast<float>(CruiseSpeed * std::cos(angle)))
            .Half(-f.vario);
        break;
    }
    case 40:
        payload.Half(static_cast<float>(0.15 + 0.02 * Wobble(t, 80)))
            .Half(static_cast<float>(0.04 + 0.01 * Wobble(t, 81)))
            .Half(static_cast<float>(0.25 + 0.03 * Wobble(t, 82)));
        break;
    case 41:
        for (int i = 0; i < 6; ++i)
            payload.Half(static_cast<float>((i < 3 ? 0.01 : 0.3) * (1.2 + Wobble(t, 83 + i))));
        break;
    case 42:
        for (int i = 0; i < 3; ++i)
            payload.Half(static_cast<float>(0.002 * (1.2 + Wobble(t, 90 + i))));
        break;
    case 62: {
        const int loop = variant % 6;
        payload.Byte(static_cast<std::uint8_t>(loop));
        // Loops 0 to 3 pair slot n with n + 4; loops 4 and 5 give slots 8 and 10 or 9 and 11. Each
        // frame is 1 + 2 · 5 · 2 = 21 bytes.
        const int slots[2] = {loop < 4 ? loop : loop + 4, loop < 4 ? loop + 4 : loop + 6};
        for (int slot : slots) {
            for (float value : PidTerms(f, slot, t))
                payload.Half(value);
        }
        break;
    }
    case 64:
        // The outputs of slots 0 to 7 followed by two more halves make 20 bytes.
        for (int slot = 0; slot < 8; ++slot)
            payload.Half(PidTerms(f, slot, t)[3]);
        payload.Half(1.0f).Half(static_cast<float>(0.5 + 0.1 * std::sin(0.05 * t)));
        break;
    // A type with no layout gets an empty payload.
    default:
        break;
    }
    return {type, payload.Take()};
}

std::optional<AutopilotSim::TelemetryFrame> SimTelemetry::Next()
{
    // Even slots cycle through the frequent types, odd slots through the rest, so
    // each layout comes round within a few seconds at any usable rate.
    const int turn = slot / 2;
    // Slot 0 gives Frequent[0] = 26, slot 1 gives Occasional[0] = 12 and slot 2 gives Frequent[1]
    // = 13. Each occasional type returns every 36 frames, which is 3.6 s at 10 Hz.
    const std::uint8_t type = slot % 2 == 0 ? Frequent[turn % Frequent.size()] : Occasional[turn % Occasional.size()];
    ++slot;
    // The post-increment numbers each type's frames 0, 1, 2 and so on; the index is safe because
    // every scheduled type is below 128.
    return Frame(type, FlightSeconds(), sentOfType[type]++);
}

AutopilotSim::TelemetrySource SimTelemetry::Source()
{
    // The lambda captures this, so each call advances this object's schedule.
    return [this] { return Next(); };
}

} // namespace sim
