/*
 * Converts between little-endian byte pairs or quads and 16-bit, 32-bit, float and 16-bit-float
 * values. Each reader takes the low byte first, and each writer stores it first. ReadFloat and
 * WriteFloat reinterpret the same bits as ReadU32 and WriteU32.
 */
#include "link/PayloadEncoding.h"

#include <bit>

float HalfToFloat(const std::uint8_t* bytes)
{
    const std::uint32_t half = ReadU16(bytes);
    // Example: 0x3C00 splits into sign 0, exponent 15 and mantissa 0, and the exponent 15 + 112 =
    // 127 gives 1.0f.
    const std::uint32_t sign = (half >> 15) & 0x1;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    // Adding 112 moves the 5-bit exponent onto the float's bias of 127. The 10 mantissa bits move
    // up 13 places to fill the top of the float's 23.
    return std::bit_cast<float>((sign << 31) | ((exponent + 112) << 23) | (mantissa << 13));
}

std::uint16_t ReadU16(const std::uint8_t* bytes)
{
    // bytes[0] is the low byte: {0x34, 0x12} gives 0x1234.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int16_t ReadS16(const std::uint8_t* bytes)
{
    // Patterns from 0x8000 up come out negative: {0xFF, 0xFF} gives -1.
    return static_cast<std::int16_t>(ReadU16(bytes));
}

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
        | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

float ReadFloat(const std::uint8_t* bytes)
{
    return std::bit_cast<float>(ReadU32(bytes));
}

void WriteU16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteFloat(std::uint8_t* bytes, float value)
{
    WriteU32(bytes, std::bit_cast<std::uint32_t>(value));
}
