#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The simulator's own frame codec, written apart from link/Protocol so each checks the other.
struct SimFrame {
    std::uint8_t commandByte = 0;    // as on the wire, bit 7 included
    int stamp = 0;                   // 10 bits
    std::vector<std::uint8_t> payload;
};

// 0x42, length | stamp bits 8-9 in bits 6-7, stamp bits 0-7, command, payload, sum of all
// but the sync byte. payload must hold at most 63 bytes.
std::vector<std::uint8_t> EncodeSimFrame(std::uint8_t commandByte, int stamp, std::span<const std::uint8_t> payload);

// Finds frames in a byte stream. A frame with a bad sum is dropped and the search for the
// next sync byte starts after it.
class SimFrameParser {
public:
    std::optional<SimFrame> Push(std::uint8_t byte);
    void Reset();

private:
    enum class Stage { Sync, Length, Stamp, Command, Payload, Sum };
    Stage stage = Stage::Sync;
    int length = 0;
    std::uint8_t sum = 0;
    SimFrame frame;
};

} // namespace sim
