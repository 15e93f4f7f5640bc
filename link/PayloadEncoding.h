#pragma once

#include <cstdint>

// The encodings of the autopilot's payloads, all little-endian: IEEE 754 singles,
// the autopilot's 16-bit floats, signed and unsigned 16- and 32-bit integers.
// Readers take a pointer to bytes the caller has already bounds-checked.

// The autopilot's encoder only rebiases the exponent, so there are no zeros,
// infinities or NaNs: every bit pattern is an ordinary number (0x0000 is 2^-15,
// 0x7C00 is 65536).
float HalfToFloat(const std::uint8_t* bytes);

std::uint16_t ReadU16(const std::uint8_t* bytes);
std::int16_t ReadS16(const std::uint8_t* bytes);
std::uint32_t ReadU32(const std::uint8_t* bytes);
float ReadFloat(const std::uint8_t* bytes);

void WriteU16(std::uint8_t* bytes, std::uint16_t value);
void WriteU32(std::uint8_t* bytes, std::uint32_t value);
void WriteFloat(std::uint8_t* bytes, float value);
