/*
 * Gives each autopilot command its number, which ModemData passes as the cmd argument of Exchange.
 * All forty values are distinct and none is above 100, so none is refused as CommandTooHigh.
 */
#pragma once

#include <cstdint>

// Command bytes of the autopilot's command set, shared by the ground station's
// request code and the simulated autopilot so the two cannot drift apart.
namespace command {

// ModemData sends a 3-byte header (a 16-bit address, then a count byte) and requires at least
// count reply bytes.
inline constexpr std::uint8_t ReadFram = 5;
// Same header, followed by at most MaxSendPayload - 3 data bytes.
inline constexpr std::uint8_t WriteFram = 6;
inline constexpr std::uint8_t ReadGps = 11;             // also the antenna test step
// ModemData waits ImuTimeoutMs (250 ms) for this reply instead of 150 ms, then decodes six floats.
inline constexpr std::uint8_t ReadImuData = 14;
inline constexpr std::uint8_t AntennaPosition = 15;     // send-only
inline constexpr std::uint8_t ReadPneumaticData = 16;
inline constexpr std::uint8_t ReadTemperatureData = 18;
inline constexpr std::uint8_t ReadPneumaticValues = 28;
inline constexpr std::uint8_t ReadThermometers = 29;
inline constexpr std::uint8_t ReadModuleIds = 32;
// One selector byte goes out, and the reply must be exactly 44 bytes, read as 22 16-bit slots.
inline constexpr std::uint8_t ReadTimeSlots = 33;
inline constexpr std::uint8_t DriveTest = 46;
inline constexpr std::uint8_t ReadFirmwareVersion = 47;
inline constexpr std::uint8_t NavigationNoise = 48;
inline constexpr std::uint8_t TelemetryMode = 50;
inline constexpr std::uint8_t ImuMode = 51;
inline constexpr std::uint8_t PneumaticsMode = 52;
inline constexpr std::uint8_t MagnetometerMode = 53;
inline constexpr std::uint8_t ApplyTelemetryConfig = 54;
inline constexpr std::uint8_t ApplyMixerOrPid = 55;
// Six bytes go out in UTC: years since 2000, month, day, hour, minute, second.
inline constexpr std::uint8_t SetRtc = 56;
inline constexpr std::uint8_t ReadLoggerConfig = 57;
inline constexpr std::uint8_t WriteLoggerConfig = 58;
inline constexpr std::uint8_t ClearEnergyCounter = 59;
// Model names are 12 bytes in both directions; a write is NUL-padded, and a read is cut at the
// first NUL.
inline constexpr std::uint8_t ReadModelName = 65;
inline constexpr std::uint8_t WriteModelName = 66;
inline constexpr std::uint8_t WriteVoiceBlock = 70;
inline constexpr std::uint8_t ReadVoiceBuffer = 71;
inline constexpr std::uint8_t WriteVoicePage = 72;
inline constexpr std::uint8_t ReadVoicePage = 73;
inline constexpr std::uint8_t VoicePlaybackRate = 74;
inline constexpr std::uint8_t VoicePronounce = 75;
inline constexpr std::uint8_t ReadSdCardStatus = 88;
inline constexpr std::uint8_t BootloaderBlockCrc = 90;
inline constexpr std::uint8_t WriteFirmwareChunk = 91;
inline constexpr std::uint8_t BootloaderEraseFlash = 92;
inline constexpr std::uint8_t BootloaderProgramBlock = 93;
// The request is a 32-bit address plus the chunk size; the count returned comes from the reply's
// wire length.
inline constexpr std::uint8_t ReadFlash = 94;
inline constexpr std::uint8_t RunUserProgram = 95;      // send-only
inline constexpr std::uint8_t StartBootloader = 96;     // send-only

// The FRAM area the ground station knows (addresses 0 to 2047).
inline constexpr int FramSize = 2048;

} // namespace command
