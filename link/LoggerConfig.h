#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The autopilot logger's configuration as it travels with commands 57 and 58:
// seven 32-bit masks of logged variables (bit b of mask w - 1 is the variable with
// logger word w and bit b in the variable catalogue), then the logging frequency.
struct LoggerConfig {
    static constexpr std::size_t MaskCount = 7;
    static constexpr std::size_t WireSize = 32;

    std::array<std::uint32_t, MaskCount> masks{};
    std::uint32_t frequencyHz = 0;

    // Little-endian, 32 bytes.
    std::array<std::uint8_t, WireSize> ToBytes() const;
    // bytes holds at least WireSize bytes.
    static LoggerConfig FromBytes(const std::uint8_t* bytes);

    bool operator==(const LoggerConfig&) const = default;
};
