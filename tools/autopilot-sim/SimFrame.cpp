/*
 * Builds and parses the simulator's link frames. EncodeSimFrame lays out sync, length/stamp,
 * stamp, command, payload and an 8-bit sum of every byte after the sync byte. SimFrameParser is a
 * byte-at-a-time state machine that rebuilds the same fields and the same sum, yielding a frame
 * only when the final byte matches.
 */
#include "tools/autopilot-sim/SimFrame.h"

namespace sim {

std::vector<std::uint8_t> EncodeSimFrame(std::uint8_t commandByte, int stamp, std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(payload.size() + 5);
    bytes.push_back(0x42);
    // Example: stamp 0x2A5 with 3 payload bytes gives 0x83 here and 0xA5 next. Lengths over 63
    // would wrap in the 6-bit field.
    bytes.push_back(static_cast<std::uint8_t>((payload.size() & 0x3F) | (((stamp >> 8) & 0x03) << 6)));
    bytes.push_back(static_cast<std::uint8_t>(stamp & 0xFF));
    bytes.push_back(commandByte);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        sum += bytes[i];
    // Only the low 8 bits of the sum are kept.
    bytes.push_back(static_cast<std::uint8_t>(sum));
    return bytes;
}

void SimFrameParser::Reset()
{
    stage = Stage::Sync;
}

std::optional<SimFrame> SimFrameParser::Push(std::uint8_t byte)
{
    switch (stage) {
    case Stage::Sync:
        // Every byte other than 0x42 is skipped while hunting for a frame.
        if (byte == 0x42)
            stage = Stage::Length;
        return std::nullopt;
    case Stage::Length:
        length = byte & 0x3F;
        // The previous frame is cleared here, so each new frame starts with an empty payload.
        frame = SimFrame{};
        // The top two bits of this byte are stamp bits 8 and 9.
        frame.stamp = (byte >> 6) << 8;
        sum = byte;
        stage = Stage::Stamp;
        return std::nullopt;
    case Stage::Stamp:
        frame.stamp |= byte;
        sum = static_cast<std::uint8_t>(sum + byte);
        stage = Stage::Command;
        return std::nullopt;
    case Stage::Command:
        frame.commandByte = byte;
        sum = static_cast<std::uint8_t>(sum + byte);
        // A frame with no payload goes straight to its sum byte.
        stage = length == 0 ? Stage::Sum : Stage::Payload;
        return std::nullopt;
    case Stage::Payload:
        frame.payload.push_back(byte);
        sum = static_cast<std::uint8_t>(sum + byte);
        if (static_cast<int>(frame.payload.size()) == length)
            stage = Stage::Sum;
        return std::nullopt;
    case Stage::Sum:
        stage = Stage::Sync;
        // The parser returns to Sync whether or not the sum matches.
        if (byte != sum)
            return std::nullopt;
        return std::move(frame);
    }
    return std::nullopt;
}

} // namespace sim
