/*
 * Turns each autopilot command into a typed call: the request is built in requestBuffer, Exchange
 * sends it through Protocol::Transceive and checks the reply length, and the reply is decoded from
 * replyBuffer. Calls in the first group return the status directly, and most of them also store it
 * in lastStatus. Calls in the second group go through WithWarningBox, which repeats a failing
 * attempt while the user picks Retry and turns any other answer into Ignored or Aborted. Every
 * call reuses the same two buffers, so calls must not overlap.
 */
#include "link/ModemData.h"

#include "core/CLocale.h"
#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <span>

namespace {

// Used for every request except the IMU read, which gets ImuTimeoutMs.
constexpr int DefaultTimeoutMs = 150;
constexpr int ImuTimeoutMs = 250;

// The box has no caption of its own; the program's name stands in for it.
constexpr const char* BoxCaption = "QBR-GS";

// Largest data counts whose request still fits one frame (3 or 4 header bytes).
constexpr int MaxFramWrite = Protocol::MaxSendPayload - 3;
constexpr int MaxVoiceBlock = 60;
constexpr int MaxFirmwareChunk = Protocol::MaxSendPayload - 3;

// Model names are always exactly 12 bytes; a 12-character name carries no NUL at all.
constexpr int ModelNameLength = 12;
// 22 slots of two bytes each.
constexpr int TimeSlotReplyLength = 44;
constexpr int VoiceBufferReplyLength = 4;
// Two floats (8 bytes), three 16-bit values (6), two loose bytes and the satellite/fix byte: 17 in
// all.
constexpr int GpsReplyLength = 17;
constexpr int SdCardReplyLength = 32;

// Bytes up to the first NUL, at most max of them.
std::string TextOf(const std::uint8_t* bytes, int length, int max)
{
    // The copy is limited to n bytes. For example, a 7-byte reply "ABC\0xyz" with max 12 yields
    // "ABC".
    const int n = std::min(length, max);
    const auto* end = std::find(bytes, bytes + n, std::uint8_t{0});
    return std::string(bytes, end);
}

} // namespace

ModemData::ModemData(Protocol& protocol)
    : protocol(protocol)
{
}

ModemData::~ModemData() = default;

LinkStatus ModemData::Exchange(std::uint8_t cmd, int n, int timeoutMs, int needed)
{
    LinkStatus status = protocol.Transceive(cmd, requestBuffer, n, std::span(replyBuffer), replyLength, timeoutMs);
    // Zero on failure, so ReadFlash copies nothing; otherwise capped at replyLength, so it never
    // exceeds the bytes counted as received.
    replyWireLength = status == linkstatus::Ok ? std::min(protocol.LastReplyWireLength(), replyLength) : 0;
    // A reply shorter than needed turns Ok into BadReply, so the decoders read only bytes that
    // arrived (ReadGps, for example, needs 17).
    if (status == linkstatus::Ok && replyLength < needed)
        status = BadReply;
    return status;
}

LinkStatus ModemData::WithWarningBox(const std::function<LinkStatus()>& attempt,
                                     const std::function<std::string(LinkStatus)>& text, bool records)
{
    // Each pass calls attempt again, so every attempt rebuilds requestBuffer itself instead of
    // relying on what a failed pass left there.
    for (;;) {
        const LinkStatus status = attempt();
        // With records false, lastStatus stays untouched on every path; the IMU, pneumatics,
        // magnetometer and telemetry-apply calls use this.
        if (records)
            lastStatus = status;
        if (status == linkstatus::Ok)
            return linkstatus::Ok;
        // text gets the latest failing status on each pass, so after a retry the box shows the
        // newest error number.
        const auto answer = platform::uiServices().messageBox(text(status), BoxCaption,
                                                              platform::BoxButtons::AbortRetryIgnore,
                                                              platform::BoxIcon::Warning);
        if (answer == platform::BoxAnswer::Retry)
            continue;
        // Anything but Ignore (a box closed without an answer) ends a caller's sequence.
        const LinkStatus result = answer == platform::BoxAnswer::Ignore ? Ignored : Aborted;
        if (records)
            lastStatus = result;
        return result;
    }
}

void ModemData::FillFramHeader(std::uint16_t address, std::uint8_t count)
{
    // Address in bytes 0-1 and count in byte 2; write data follows from offset 3.
    WriteU16(requestBuffer, address);
    requestBuffer[2] = count;
}

// --- Requests without a message box ---

LinkStatus ModemData::ReadFram(std::uint16_t address, std::uint8_t count, std::uint8_t* buffer)
{
    FillFramHeader(address, count);
    // needed = count guarantees count reply bytes before the copy; buffer must hold count bytes
    // and is left untouched on failure.
    const LinkStatus status = Exchange(command::ReadFram, 3, DefaultTimeoutMs, count);
    if (status == linkstatus::Ok)
        std::memcpy(buffer, replyBuffer, count);
    lastStatus = status;
    return status;
}

LinkStatus ModemData::WriteFram(std::uint16_t address, std::uint8_t count, const std::uint8_t* data)
{
    // Rejected before the header is written, so requestBuffer keeps its previous contents.
    if (count > MaxFramWrite) {
        lastStatus = linkstatus::PayloadTooLong;
        return linkstatus::PayloadTooLong;
    }
    FillFramHeader(address, count);
    std::memcpy(requestBuffer + 3, data, count);
    lastStatus = Exchange(command::WriteFram, 3 + count, DefaultTimeoutMs);
    return static_cast<LinkStatus>(lastStatus);
}

LinkStatus ModemData::ReadGps(GpsReading& gps)
{
    const LinkStatus status = Exchange(command::ReadGps, 0, DefaultTimeoutMs, GpsReplyLength);
    lastStatus = status;
    if (status != linkstatus::Ok)
        return status;
    const std::uint8_t* p = replyBuffer;
    gps.latitude = ReadFloat(p);
    gps.longitude = ReadFloat(p + 4);
    // The raw values are fixed-point: 1234 gives an altitude of 123.4, and a speed or course of
    // 12.34.
    gps.altitude = ReadU16(p + 8) / 10.0f;
    gps.speed = ReadU16(p + 10) / 100.0f;
    gps.course = ReadU16(p + 12) / 100.0f;
    gps.byte14 = p[14];
    gps.byte15 = p[15];
    // The low 7 bits count satellites and the top bit is the fix. For example, 0x89 gives 9
    // satellites and fix 0x80, not 1.
    gps.satellites = p[16] & 0x7F;
    gps.fix = p[16] & 0x80;
    return status;
}

LinkStatus ModemData::ReadModuleIds(std::array<std::uint8_t, 7>& ids)
{
    const LinkStatus status = Exchange(command::ReadModuleIds, 0, DefaultTimeoutMs, static_cast<int>(ids.size()));
    lastStatus = status;
    if (status == linkstatus::Ok)
        std::copy_n(replyBuffer, ids.size(), ids.begin());
    return status;
}

LinkStatus ModemData::ReadSdCardStatus(SdCardStatus& card)
{
    const LinkStatus status = Exchange(command::ReadSdCardStatus, 0, DefaultTimeoutMs, SdCardReplyLength);
    lastStatus = status;
    if (status != linkstatus::Ok)
        return status;
    std::copy_n(replyBuffer, card.bytes0to10.size(), card.bytes0to10.begin());
    card.counter16 = ReadU32(replyBuffer + 16);
    card.byte20 = replyBuffer[20];
    card.byte21 = replyBuffer[21];
    card.counter24 = ReadU32(replyBuffer + 24);
    std::copy_n(replyBuffer + 28, card.bytes28to31.size(), card.bytes28to31.begin());
    return status;
}

LinkStatus ModemData::ReadTimeSlots(std::uint8_t selector, std::array<std::uint16_t, 22>& slots)
{
    requestBuffer[0] = selector;
    // The request's own status (15 when nothing answered) tells the user more than 3 would.
    LinkStatus status = Exchange(command::ReadTimeSlots, 1, DefaultTimeoutMs);
    // Here the length must match exactly, so a longer reply is refused too, unlike the
    // minimum-length checks elsewhere.
    if (status == linkstatus::Ok && replyLength != TimeSlotReplyLength)
        status = BadReply;
    lastStatus = status;
    if (status != linkstatus::Ok)
        return status;
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = ReadU16(replyBuffer + 2 * i);
    lastStatus = linkstatus::Ok;
    return linkstatus::Ok;
}

void ModemData::ResetImuAndPneumaticsModes()
{
    // Both modes are sent whatever the first result was; lastStatus keeps only the pneumatics
    // result.
    requestBuffer[0] = 0;
    lastStatus = Exchange(command::ImuMode, 1, DefaultTimeoutMs);
    requestBuffer[0] = 0;
    lastStatus = Exchange(command::PneumaticsMode, 1, DefaultTimeoutMs);
}

LinkStatus ModemData::SyncRtc()
{
    return SyncRtc(std::chrono::system_clock::now());
}

LinkStatus ModemData::SyncRtc(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // UTC, not local time, goes to the clock.
    gmtime_r(&seconds, &utc);
    // Years are sent as an offset from 2000 in one byte, so only years 2000 to 2255 fit; tm_mon
    // counts from 0, hence the +1.
    requestBuffer[0] = static_cast<std::uint8_t>(utc.tm_year + 1900 - 2000);
    requestBuffer[1] = static_cast<std::uint8_t>(utc.tm_mon + 1);
    requestBuffer[2] = static_cast<std::uint8_t>(utc.tm_mday);
    requestBuffer[3] = static_cast<std::uint8_t>(utc.tm_hour);
    requestBuffer[4] = static_cast<std::uint8_t>(utc.tm_min);
    requestBuffer[5] = static_cast<std::uint8_t>(utc.tm_sec);
    lastStatus = Exchange(command::SetRtc, 6, DefaultTimeoutMs);
    return static_cast<LinkStatus>(lastStatus);
}

LinkStatus ModemData::ReadThermometers(std::array<float, 7>& values)
{
    const LinkStatus status =
        Exchange(command::ReadThermometers, 0, DefaultTimeoutMs, 4 * static_cast<int>(values.size()));
    lastStatus = status;
    if (status == linkstatus::Ok) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = ReadFloat(replyBuffer + 4 * i);
    }
    return status;
}

LinkStatus ModemData::WriteVoiceBlock(std::uint16_t address, std::uint16_t length, const std::uint8_t* data)
{
    // This early return leaves lastStatus as it was.
    if (length > MaxVoiceBlock)
        return linkstatus::PayloadTooLong;
    WriteU16(requestBuffer, address);
    WriteU16(requestBuffer + 2, length);
    std::memcpy(requestBuffer + 4, data, length);
    lastStatus = Exchange(command::WriteVoiceBlock, 4 + length, DefaultTimeoutMs);
    return static_cast<LinkStatus>(lastStatus);
}

LinkStatus ModemData::ReadVoiceBuffer(std::array<std::uint8_t, 4>& bytes)
{
    const std::uint8_t request[4] = {5, 0, 4, 0};
    std::memcpy(requestBuffer, request, sizeof request);
    // Any failure, a timeout included, is reported as BadReply rather than the request's own
    // status.
    if (Exchange(command::ReadVoiceBuffer, 4, DefaultTimeoutMs) != linkstatus::Ok
        || replyLength != VoiceBufferReplyLength) {
        lastStatus = BadReply;
        return BadReply;
    }
    std::copy_n(replyBuffer, bytes.size(), bytes.begin());
    lastStatus = linkstatus::Ok;
    return linkstatus::Ok;
}

LinkStatus ModemData::WriteVoicePage(std::uint16_t page)
{
    WriteU16(requestBuffer, page);
    lastStatus = Exchange(command::WriteVoicePage, 2, DefaultTimeoutMs);
    return static_cast<LinkStatus>(lastStatus);
}

LinkStatus ModemData::WriteFirmwareChunk(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data)
{
    if (length > MaxFirmwareChunk)
        return linkstatus::PayloadTooLong;
    WriteU16(requestBuffer, offset);
    requestBuffer[2] = length;
    std::memcpy(requestBuffer + 3, data, length);
    return Exchange(command::WriteFirmwareChunk, 3 + length, DefaultTimeoutMs);
}

LinkStatus ModemData::ReadFlash(std::uint32_t address, std::uint8_t* buffer, int& count)
{
    WriteU32(requestBuffer, address);
    // The request asks for FlashChunk bytes, so buffer must hold at least that many.
    requestBuffer[4] = FlashChunk;
    const LinkStatus status = Exchange(command::ReadFlash, 5, DefaultTimeoutMs);
    lastStatus = status;
    count = 0;
    if (status == linkstatus::Ok) {
        // Uses the wire length, not replyLength, capped at FlashChunk; count stays 0 on failure.
        count = std::min(replyWireLength, static_cast<int>(FlashChunk));
        std::memcpy(buffer, replyBuffer, count);
    }
    return status;
}

LinkStatus ModemData::ReadFirmwareVersion(std::string& text, int& length)
{
    const LinkStatus status = Exchange(command::ReadFirmwareVersion, 0, DefaultTimeoutMs);
    lastStatus = status;
    if (status == linkstatus::Ok) {
        // The text stops at the first NUL, but length is the whole reply, so length can exceed
        // text.size().
        text = TextOf(replyBuffer, replyLength, BufferSize);
        length = replyLength;
    } else {
        text.clear();
        length = 0;
    }
    return status;
}

LinkStatus ModemData::ReadLoggerConfig(LoggerConfig& config)
{
    const LinkStatus status =
        Exchange(command::ReadLoggerConfig, 0, DefaultTimeoutMs, static_cast<int>(LoggerConfig::WireSize));
    lastStatus = status;
    if (status == linkstatus::Ok)
        config = LoggerConfig::FromBytes(replyBuffer);
    return status;
}

LinkStatus ModemData::WriteLoggerConfig(const LoggerConfig& config)
{
    const auto bytes = config.ToBytes();
    std::copy(bytes.begin(), bytes.end(), requestBuffer);
    // The 32 bytes of ToBytes are the whole payload; this call does not store lastStatus.
    return Exchange(command::WriteLoggerConfig, static_cast<int>(bytes.size()), DefaultTimeoutMs);
}

LinkStatus ModemData::ReadModelName(std::string& name)
{
    const LinkStatus status = Exchange(command::ReadModelName, 0, DefaultTimeoutMs);
    lastStatus = status;
    if (status == linkstatus::Ok)
        name = TextOf(replyBuffer, replyLength, ModelNameLength);
    return status;
}

LinkStatus ModemData::WriteModelName(const std::string& name)
{
    // Zero-filled first so that a short name goes out NUL-padded. For example, "Glider" becomes 6
    // letters and 6 zeros; a longer name is cut at 12 bytes or at an embedded NUL.
    std::memset(requestBuffer, 0, ModelNameLength);
    const std::string text = TextOf(reinterpret_cast<const std::uint8_t*>(name.data()),
                                    static_cast<int>(name.size()), ModelNameLength);
    std::memcpy(requestBuffer, text.data(), text.size());
    return Exchange(command::WriteModelName, ModelNameLength, DefaultTimeoutMs);
}

// --- Requests with the Abort/Retry/Ignore warning box ---

LinkStatus ModemData::ReadFloatsWithBox(std::uint8_t cmd, int timeoutMs, float* values, int count, const char* text)
{
    return WithWarningBox(
        [&] {
            // values must hold count floats and is written only after a full reply, so a failed
            // pass leaves earlier contents.
            const LinkStatus status = Exchange(cmd, 0, timeoutMs, 4 * count);
            if (status == linkstatus::Ok) {
                for (int i = 0; i < count; ++i)
                    values[i] = ReadFloat(replyBuffer + 4 * i);
            }
            return status;
        },
        [text](LinkStatus status) { return clocale::Format(text, status); }, true);
}

LinkStatus ModemData::SetModeWithBox(std::uint8_t cmd, std::uint8_t mode, const char* text, bool records)
{
    return WithWarningBox(
        [&] {
            // Written inside the attempt so that every retry sends the same mode byte.
            requestBuffer[0] = mode;
            return Exchange(cmd, 1, DefaultTimeoutMs);
        },
        [text](LinkStatus status) { return clocale::Format(text, status); }, records);
}

LinkStatus ModemData::ReadFramWithBox(std::uint16_t address, std::uint8_t count, const std::function<void()>& onFailure,
                                      const std::function<void(const std::uint8_t*)>& onSuccess)
{
    // onFailure runs on every failed pass before the box appears, so after Abort or Ignore the
    // value holds the fallback; the message shows the address in hex and ignores the status.
    return WithWarningBox(
        [&] {
            // Header rebuilt on each pass, as a retry may follow other use of requestBuffer.
            FillFramHeader(address, count);
            const LinkStatus status = Exchange(command::ReadFram, 3, DefaultTimeoutMs, count);
            if (status == linkstatus::Ok)
                onSuccess(replyBuffer);
            else
                onFailure();
            return status;
        },
        [address](LinkStatus) { return clocale::Format("Błąd odczytu z FRAM pod adresem: 0x%X", address); }, true);
}

LinkStatus ModemData::WriteFramWithBox(std::uint16_t address, std::uint8_t count, const std::uint8_t* bytes)
{
    return WithWarningBox(
        [&] {
            FillFramHeader(address, count);
            std::memcpy(requestBuffer + 3, bytes, count);
            return Exchange(command::WriteFram, 3 + count, DefaultTimeoutMs);
        },
        [address](LinkStatus) { return clocale::Format("Błąd zapisu do FRAM pod adresem: 0x%X", address); }, true);
}

LinkStatus ModemData::ReadPneumaticData(std::array<float, 4>& values)
{
    return ReadFloatsWithBox(command::ReadPneumaticData, DefaultTimeoutMs, values.data(), 4,
                             "Błąd odczytu danych pneumatycznych: %d");
}

LinkStatus ModemData::ReadImuData(std::array<float, 6>& values)
{
    return ReadFloatsWithBox(command::ReadImuData, ImuTimeoutMs, values.data(), 6, "Błąd odczytu danych IMU: %d");
}

LinkStatus ModemData::ReadTemperatureData(std::array<float, 7>& values)
{
    return ReadFloatsWithBox(command::ReadTemperatureData, DefaultTimeoutMs, values.data(), 7,
                             "Błąd odczytu danych temperatury: %d");
}

LinkStatus ModemData::ReadPneumaticValues(std::array<float, 3>& values)
{
    return ReadFloatsWithBox(command::ReadPneumaticValues, DefaultTimeoutMs, values.data(), 3,
                             "Błąd odczytu danych pneumatycznych: %d");
}

LinkStatus ModemData::SetTelemetryMode(std::uint8_t mode)
{
    // Unlike the other mode setters, this one records its outcome in lastStatus.
    return SetModeWithBox(command::TelemetryMode, mode, "Błąd zmiany konfiguracji telemetrii: %d", true);
}

LinkStatus ModemData::ApplyTelemetryConfig()
{
    // The request carries no payload bytes.
    return WithWarningBox([&] { return Exchange(command::ApplyTelemetryConfig, 0, DefaultTimeoutMs); },
                          [](LinkStatus status) {
                              return clocale::Format("Błąd zmiany konfiguracji telemetrii: %d", status);
                          },
                          false);
}

LinkStatus ModemData::SetImuMode(std::uint8_t mode)
{
    return SetModeWithBox(command::ImuMode, mode, "Błąd zmiany konfiguracji IMU: %d", false);
}

LinkStatus ModemData::SetPneumaticsMode(std::uint8_t mode)
{
    return SetModeWithBox(command::PneumaticsMode, mode, "Błąd zmiany konfiguracji pmeumatyki: %d", false);
}

LinkStatus ModemData::SetMagnetometerMode(std::uint8_t step)
{
    return SetModeWithBox(command::MagnetometerMode, step, "Błąd zmiany konfiguracji magnetometru: %d", false);
}

LinkStatus ModemData::ReadFramFloatUnchecked(float& value, std::uint16_t address)
{
    // A failure yields 0, and a successful read is taken without any range check.
    return ReadFramWithBox(
        address, 4, [&] { value = 0; }, [&](const std::uint8_t* reply) { value = ReadFloat(reply); });
}

LinkStatus ModemData::ReadFramFloat(float& value, std::uint16_t address, float minimum, float maximum,
                                    float defaultValue)
{
    return ReadFramWithBox(
        address, 4, [&] { value = defaultValue; },
        [&](const std::uint8_t* reply) {
            value = ReadFloat(reply);
            // Out-of-range values fall back to defaultValue. For example, with range 0 to 10, a
            // stored 12.5 gives defaultValue.
            if (minimum > value || value > maximum)
                value = defaultValue;
        });
}

LinkStatus ModemData::WriteFramFloat(float value, std::uint16_t address)
{
    std::uint8_t bytes[4];
    // The float goes out as its 4 bytes through WriteFramWithBox, with a hex-address message on
    // failure.
    WriteFloat(bytes, value);
    return WriteFramWithBox(address, 4, bytes);
}

LinkStatus ModemData::ReadFramWord(std::uint16_t& value, std::uint16_t address)
{
    // The failure callback is empty, so a failed read leaves value as it was.
    return ReadFramWithBox(
        address, 2, [] {}, [&](const std::uint8_t* reply) { value = ReadU16(reply); });
}

LinkStatus ModemData::WriteFramWord(std::uint16_t value, std::uint16_t address)
{
    std::uint8_t bytes[2];
    WriteU16(bytes, value);
    return WriteFramWithBox(address, 2, bytes);
}
