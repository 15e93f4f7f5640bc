/*
 * Answers each request of the simulated autopilot from state held under one mutex. Handle first
 * applies the FRAM drop knob, then any fixed reply, then dispatches on the command; sensor reads
 * sample the flight at the current flight time. An empty vector is an answer with no data, while
 * nullopt means no answer at all. Every reply is capped at 63 bytes, and reads past the end of a
 * memory are padded with zeros (FRAM, voice buffer) or cut short (flash).
 */
#include "tools/autopilot-sim/SimCommands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "link/PayloadEncoding.h"
#include "tools/autopilot-sim/SimTelemetry.h"

namespace sim {

namespace {

// The most that the 6-bit length field of a frame can carry.
constexpr std::size_t MaxReply = 63;
constexpr int ModelNameLength = 12;

// Packs each value into 4 bytes with WriteFloat, in the given order; three values give 12 bytes.
std::vector<std::uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(4 * values.size());
    std::size_t i = 0;
    for (float value : values)
        WriteFloat(&bytes[4 * i++], value);
    return bytes;
}

// IEEE 754 binary16, which the antenna test sends (not the autopilot's own halves).
float Binary16ToFloat(std::uint16_t half)
{
    // Example: 0x3C00 has exponent 15 and mantissa 0, so the value is 1024 * 2^(15-25) = 1.0.
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    // A zero exponent marks a subnormal, which has no implicit leading bit: mantissa * 2^-24.
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    return (half & 0x8000) ? -value : value;
}

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit first, no final XOR.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// Copies data into memory from offset on, as far as memory reaches.
void Store(std::span<std::uint8_t> memory, std::size_t offset, std::span<const std::uint8_t> data)
{
    // Bytes beyond the end of memory are dropped silently. With 2048 bytes of memory, offset 2040
    // and 20 bytes of data, only 8 bytes are stored.
    for (std::size_t i = 0; i < data.size() && offset + i < memory.size(); ++i)
        memory[offset + i] = data[i];
}

// count bytes of memory from offset on; bytes past its end read as zeros.
std::vector<std::uint8_t> Load(std::span<const std::uint8_t> memory, std::size_t offset, std::size_t count)
{
    // With the same 2048 bytes of memory, offset 2040 and count 20 give 8 real bytes followed by
    // 12 zeros.
    std::vector<std::uint8_t> bytes(count, 0);
    for (std::size_t i = 0; i < count && offset + i < memory.size(); ++i)
        bytes[i] = memory[offset + i];
    return bytes;
}

// The bytes a data block of a request holds after its header, at most declared.
std::span<const std::uint8_t> DataAfter(std::span<const std::uint8_t> payload, std::size_t header, std::size_t declared)
{
    // Callers make sure payload.size() >= header. With a 10-byte payload, header 3 and declared
    // 20, the result holds 7 bytes.
    return payload.subspan(header, std::min(declared, payload.size() - header));
}

// Slot times in microseconds that wander a little with the flight clock.
std::array<std::uint16_t, 22> CurrentSlotTimes(double t)
{
    std::array<std::uint16_t, 22> times{};
    // Slot i stays between 40 + 7i and 70 + 7i. The last two slots swing through 3900 to 4500 and
    // 900 to 1300.
    for (int i = 0; i < 20; ++i)
        times[i] = static_cast<std::uint16_t>(40 + 7 * i + 15 * (1 + std::sin(3.1 * t + i)));
    times[20] = static_cast<std::uint16_t>(4200 + 300 * std::sin(0.7 * t));
    times[21] = static_cast<std::uint16_t>(1100 + 200 * std::cos(0.9 * t));
    return times;
}

} // namespace

SimCommands::SimCommands(AutopilotSim& simulator)
    : simulator(simulator)
    , flash(FlashSize, 0xFF)
{
    logger.frequencyHz = 10;
    logger.masks[0] = 0x0000000F;
}

AutopilotSim::CommandHandler SimCommands::Handler()
{
    // The lambda captures this, so calls through it reach this object's state.
    return [this](std::uint8_t cmd, std::span<const std::uint8_t> payload) { return Handle(cmd, payload); };
}

std::optional<std::vector<std::uint8_t>> SimCommands::Handle(std::uint8_t cmd, std::span<const std::uint8_t> payload)
{
    // An empty reply acknowledges a request without data, unlike nullopt, which sends nothing.
    const std::vector<std::uint8_t> none;
    // Missing payload bytes read as zero, so a short mode command sets the mode to 0.
    const auto byteAt = [&payload](std::size_t i) -> std::uint8_t { return i < payload.size() ? payload[i] : 0; };
    const FlightState flight = FlightAt(FlightSeconds());
    // The drop check comes before fixed replies, so a dropped FRAM request stays unanswered even
    // when a fixed reply is set for it.
    if (FramRequestDropped(cmd, payload))
        return std::nullopt;
    // A fixed reply pre-empts the command's own handling; for a write command the state it would
    // change stays as it was.
    if (auto fixed = FixedReply(cmd))
        return fixed;

    switch (cmd) {
    case command::ReadFram:
        return ReadFram(payload);
    case command::WriteFram:
        return WriteFram(payload);
    case command::ReadGps:
        // An empty request is a GPS read; a request carrying a position is an antenna-tracking
        // step.
        if (payload.empty())
            return GpsPayload(flight);
        return AntennaStep(payload);
    case command::ReadImuData:
        return Floats({flight.acceleration[0], flight.acceleration[1], flight.acceleration[2], flight.rates[0],
                       flight.rates[1], flight.rates[2]});
    case command::AntennaPosition: {
        std::lock_guard guard(lock);
        // A payload shorter than two bytes sets the altitude to 0. The command is never answered.
        antennaAltitude = payload.size() >= 2 ? Binary16ToFloat(ReadU16(payload.data())) : 0;
        return std::nullopt;
    }
    case command::ReadPneumaticData:
        return Floats({flight.altitude, flight.pressure, flight.airspeed, flight.vario});
    case command::ReadTemperatureData:
    case command::ReadThermometers: {
        const auto& t = flight.temperatures;
        return Floats({t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    }
    case command::ReadPneumaticValues:
        return Floats({flight.altitude, flight.airspeed, flight.moduleTemperatures[1]});
    case command::ReadModuleIds:
        return std::vector<std::uint8_t>{5, 1, 11, 14, 20, 0, 0};
    case command::ReadTimeSlots:
        return TimeSlots(byteAt(0));
    case command::ReadFirmwareVersion: {
        std::lock_guard guard(lock);
        // The version text is cut to 63 bytes to fit one frame.
        return std::vector<std::uint8_t>(firmwareVersion.begin(),
                                         firmwareVersion.begin() + std::min(firmwareVersion.size(), MaxReply));
    }
    case command::TelemetryMode:
        // Any nonzero byte turns telemetry on.
        simulator.SetTelemetryEnabled(byteAt(0) != 0);
        return none;
    case command::ImuMode: {
        std::lock_guard guard(lock);
        imuMode = byteAt(0);
        return none;
    }
    case command::PneumaticsMode: {
        std::lock_guard guard(lock);
        pneumaticsMode = byteAt(0);
        return none;
    }
    case command::MagnetometerMode: {
        std::lock_guard guard(lock);
        magnetometerStep = byteAt(0);
        return none;
    }
    case command::SetRtc: {
        std::lock_guard guard(lock);
        // All six bytes are copied, and the ones missing from the payload become zero.
        for (std::size_t i = 0; i < rtc.size(); ++i)
            rtc[i] = byteAt(i);
        return none;
    }
    case command::ReadLoggerConfig: {
        std::lock_guard guard(lock);
        const auto bytes = logger.ToBytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case command::WriteLoggerConfig: {
        std::lock_guard guard(lock);
        // A payload shorter than WireSize leaves the configuration as it was but is still
        // acknowledged.
        if (payload.size() >= LoggerConfig::WireSize)
            logger = LoggerConfig::FromBytes(payload.data());
        return none;
    }
    case command::ReadModelName: {
        std::lock_guard guard(lock);
        return std::vector<std::uint8_t>(modelName.begin(), modelName.begin() + std::min(modelName.size(), MaxReply));
    }
    case command::WriteModelName: {
        std::lock_guard guard(lock);
        // Keeps at most the first 12 bytes, up to the first zero byte; "ABC\0xyz" becomes "ABC".
        const auto used = payload.first(std::min<std::size_t>(payload.size(), ModelNameLength));
        modelName.assign(used.begin(), std::find(used.begin(), used.end(), std::uint8_t{0}));
        return none;
    }
    case command::WriteVoiceBlock:
        return WriteVoiceBlock(payload);
    case command::ReadVoiceBuffer:
        return ReadVoiceBuffer(payload);
    case command::ReadSdCardStatus: {
        std::vector<std::uint8_t> status(32, 0);
        status[0] = 1;                              // card present
        status[1] = 1;                              // file open
        WriteU32(&status[16], 3861504);             // free clusters
        status[20] = 0;
        status[21] = 2;
        // Grows by 1200 per flight second, so after 10 s the count reads 12000.
        WriteU32(&status[24], static_cast<std::uint32_t>(FlightSeconds() * 1200));  // bytes logged
        return status;
    }
    case command::BootloaderBlockCrc: {
        std::lock_guard guard(lock);
        std::vector<std::uint8_t> crc(2);
        // The CRC covers the whole 1030-byte block buffer, including bytes left over from earlier
        // chunks that this block did not overwrite.
        std::uint16_t value = Crc16Xmodem(blockBuffer);
        // Each spoilt reply uses up one count; the XOR makes the CRC differ from the true one.
        if (spoiltBlockCrcs > 0) {
            --spoiltBlockCrcs;
            value ^= 0x5A5A;
        }
        WriteU16(crc.data(), value);
        return crc;
    }
    case command::WriteFirmwareChunk:
        return WriteFirmwareChunk(payload);
    case command::BootloaderEraseFlash: {
        std::lock_guard guard(lock);
        // Erasing resets the flash to 0xFF and forgets recorded blocks. The block buffer and the
        // flash read end are kept.
        std::fill(flash.begin(), flash.end(), 0xFF);
        programmed.clear();
        return none;
    }
    case command::BootloaderProgramBlock:
        return ProgramBlock(payload);
    case command::ReadFlash:
        return ReadFlash(payload);
    case command::WriteVoicePage: {
        std::lock_guard guard(lock);
        // Page number is low byte first. The page keeps its own copy of the voice buffer, and
        // committing the same number again replaces it.
        voicePages[static_cast<std::uint16_t>(byteAt(0) | byteAt(1) << 8)] =
            std::vector<std::uint8_t>(voiceBuffer.begin(), voiceBuffer.end());
        return none;
    }
    // These commands are acknowledged without changing any state.
    case command::DriveTest:
    case command::NavigationNoise:
    case command::ApplyTelemetryConfig:
    case command::ApplyMixerOrPid:
    case command::ClearEnergyCounter:
    case command::ReadVoicePage:
    case command::VoicePlaybackRate:
    case command::VoicePronounce:
        return none;
    default:
        // Send-only commands (15 above, 95, 96) and unknown ones get no answer.
        return std::nullopt;
    }
}

SimCommands::Reply SimCommands::ReadFram(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 3)
        return std::vector<std::uint8_t>{};
    // The address is the first two bytes and the count is byte 2, capped at 63.
    const std::size_t address = ReadU16(payload.data());
    std::lock_guard guard(lock);
    return Load(fram, address, std::min<std::size_t>(payload[2], MaxReply));
}

SimCommands::Reply SimCommands::WriteFram(std::span<const std::uint8_t> payload)
{
    if (payload.size() >= 3) {
        std::lock_guard guard(lock);
        // The 3-byte header is the address and a length; the data after it is stored up to the end
        // of the FRAM.
        Store(fram, ReadU16(payload.data()), DataAfter(payload, 3, payload[2]));
    }
    return std::vector<std::uint8_t>{};
}

SimCommands::Reply SimCommands::AntennaStep(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 8)
        return std::vector<std::uint8_t>{};
    // The aircraft's position as the antenna dialog sends it (latitude first),
    // seen from the antenna at the centre of the circuit.
    const double latitude = ReadFloat(payload.data());
    const double longitude = ReadFloat(payload.data() + 4);
    // Flat-earth approximation. Latitude converts at 111320 m per degree, and longitude at that
    // times the cosine of the home latitude. A point 0.001° due north gives distance 111.32 m and
    // pan 0.
    const double metresPerDegree = 111320;
    const double north = (latitude - HomeLatitude) * metresPerDegree;
    const double east = (longitude - HomeLongitude) * metresPerDegree * std::cos(HomeLatitude * std::numbers::pi / 180);
    const double distance = std::hypot(north, east);
    float altitude;
    {
        std::lock_guard guard(lock);
        altitude = antennaAltitude;
    }
    // Pan is measured clockwise from north and shifted into [0, 360). A point due west gives -90,
    // which becomes 270.
    const double pan = std::fmod(std::atan2(east, north) * 180 / std::numbers::pi + 360, 360.0);
    // The height comes from the last AntennaPosition command, and is 0 if none arrived.
    const double tilt = std::atan2(altitude, distance) * 180 / std::numbers::pi;
    return Floats({static_cast<float>(pan), static_cast<float>(tilt), static_cast<float>(distance),
                   static_cast<float>(HomeLatitude), static_cast<float>(HomeLongitude)});
}

SimCommands::Reply SimCommands::TimeSlots(std::uint8_t selector)
{
    const auto current = CurrentSlotTimes(FlightSeconds());
    std::lock_guard guard(lock);
    // Maxima rise on every call, so a selector-1 read of current times also raises them.
    for (std::size_t i = 0; i < current.size(); ++i)
        maxSlotTimes[i] = std::max(maxSlotTimes[i], current[i]);
    // Selector 1 returns the current times and any other selector the maxima, as 22 two-byte
    // values (44 bytes). Selector 3 also clears the maxima once they are sent.
    const auto& times = selector == 1 ? current : maxSlotTimes;
    std::vector<std::uint8_t> reply(2 * times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        WriteU16(&reply[2 * i], times[i]);
    if (selector == 3)
        maxSlotTimes.fill(0);
    return reply;
}

SimCommands::Reply SimCommands::WriteVoiceBlock(std::span<const std::uint8_t> payload)
{
    if (payload.size() >= 4) {
        std::lock_guard guard(lock);
        // The 4-byte header is a 16-bit offset and a 16-bit length; data past 528 bytes is
        // dropped.
        Store(voiceBuffer, ReadU16(payload.data()), DataAfter(payload, 4, ReadU16(payload.data() + 2)));
    }
    return std::vector<std::uint8_t>{};
}

SimCommands::Reply SimCommands::ReadVoiceBuffer(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 4)
        return std::vector<std::uint8_t>{};
    std::lock_guard guard(lock);
    // The 16-bit count is capped at 63, and bytes past the 528-byte buffer read as zeros.
    return Load(voiceBuffer, ReadU16(payload.data()), std::min<std::size_t>(ReadU16(payload.data() + 2), MaxReply));
}

SimCommands::Reply SimCommands::WriteFirmwareChunk(std::span<const std::uint8_t> payload)
{
    if (payload.size() >= 3) {
        std::lock_guard guard(lock);
        // Chunks land in the block buffer at their offset, and the buffer is never cleared between
        // blocks.
        Store(blockBuffer, ReadU16(payload.data()), DataAfter(payload, 3, payload[2]));
    }
    return std::vector<std::uint8_t>{};
}

SimCommands::Reply SimCommands::ProgramBlock(std::span<const std::uint8_t> payload)
{
    if (payload.size() >= 4) {
        std::lock_guard guard(lock);
        // The whole 1030-byte buffer is written at the 32-bit address, cut at the end of the
        // flash. A copy is recorded under that address, replacing any earlier block there.
        Store(flash, ReadU32(payload.data()), blockBuffer);
        programmed[ReadU32(payload.data())] = std::vector<std::uint8_t>(blockBuffer.begin(), blockBuffer.end());
    }
    return std::vector<std::uint8_t>{};
}

SimCommands::Reply SimCommands::ReadFlash(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 5)
        return std::vector<std::uint8_t>{};
    const std::uint32_t address = ReadU32(payload.data());
    {
        std::lock_guard guard(lock);
        // Requests at or beyond the read end set by SetFlashReadEnd get an empty reply. Flash
        // takes the lock again on its own.
        if (address >= flashReadEnd)
            return std::vector<std::uint8_t>{};
    }
    return Flash(address, std::min<std::size_t>(payload[4], MaxReply));
}

std::map<std::uint16_t, std::vector<std::uint8_t>> SimCommands::VoicePages() const
{
    std::lock_guard guard(lock);
    // Returns a copy taken under the lock, so the caller gets a consistent snapshot.
    return voicePages;
}

std::map<std::uint32_t, std::vector<std::uint8_t>> SimCommands::ProgrammedBlocks() const
{
    std::lock_guard guard(lock);
    return programmed;
}

void SimCommands::SpoilBlockCrcs(int count)
{
    std::lock_guard guard(lock);
    // The new count replaces any count still left.
    spoiltBlockCrcs = count;
}

void SimCommands::SetFlashReadEnd(std::uint32_t address)
{
    std::lock_guard guard(lock);
    flashReadEnd = address;
}

std::array<std::uint8_t, command::FramSize> SimCommands::Fram() const
{
    std::lock_guard guard(lock);
    return fram;
}

void SimCommands::SetFram(std::uint16_t address, std::span<const std::uint8_t> bytes)
{
    std::lock_guard guard(lock);
    Store(fram, address, bytes);
}

std::string SimCommands::ModelName() const
{
    std::lock_guard guard(lock);
    return modelName;
}

void SimCommands::SetModelName(const std::string& name)
{
    std::lock_guard guard(lock);
    modelName = name;
}

LoggerConfig SimCommands::Logger() const
{
    std::lock_guard guard(lock);
    return logger;
}

void SimCommands::SetLogger(const LoggerConfig& config)
{
    std::lock_guard guard(lock);
    logger = config;
}

std::string SimCommands::FirmwareVersion() const
{
    std::lock_guard guard(lock);
    return firmwareVersion;
}

void SimCommands::SetFirmwareVersion(const std::string& version)
{
    std::lock_guard guard(lock);
    firmwareVersion = version;
}

std::uint8_t SimCommands::ImuMode() const
{
    std::lock_guard guard(lock);
    return imuMode;
}

std::uint8_t SimCommands::PneumaticsMode() const
{
    std::lock_guard guard(lock);
    return pneumaticsMode;
}

std::uint8_t SimCommands::MagnetometerStep() const
{
    std::lock_guard guard(lock);
    return magnetometerStep;
}

std::array<std::uint8_t, 6> SimCommands::Rtc() const
{
    std::lock_guard guard(lock);
    return rtc;
}

std::vector<std::uint8_t> SimCommands::Flash(std::uint32_t address, std::size_t count) const
{
    // The flash ends where it ends: a read across its end comes back short.
    std::lock_guard guard(lock);
    // Unlike Load's zero padding, the count is cut to the flash that remains. Address FlashSize -
    // 10 with count 63 gives 10 bytes, and an address at or past the end gives none.
    return Load(flash, address, address < flash.size() ? std::min(count, flash.size() - address) : 0);
}

std::vector<std::uint8_t> SimCommands::VoiceBuffer() const
{
    std::lock_guard guard(lock);
    return std::vector<std::uint8_t>(voiceBuffer.begin(), voiceBuffer.end());
}

} // namespace sim
