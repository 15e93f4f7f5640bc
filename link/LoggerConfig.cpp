/*
 * Packs and unpacks the logger configuration: the seven masks take bytes 0 to 27, four bytes each,
 * and the frequency takes bytes 28 to 31. FromBytes reads back the same layout.
 */
#include "link/LoggerConfig.h"

#include "link/PayloadEncoding.h"

std::array<std::uint8_t, LoggerConfig::WireSize> LoggerConfig::ToBytes() const
{
    std::array<std::uint8_t, WireSize> bytes{};
    for (std::size_t i = 0; i < MaskCount; ++i)
        WriteU32(&bytes[4 * i], masks[i]);
    WriteU32(&bytes[4 * MaskCount], frequencyHz);
    return bytes;
}

LoggerConfig LoggerConfig::FromBytes(const std::uint8_t* bytes)
{
    LoggerConfig config;
    for (std::size_t i = 0; i < MaskCount; ++i)
        config.masks[i] = ReadU32(bytes + 4 * i);
    config.frequencyHz = ReadU32(bytes + 4 * MaskCount);
    return config;
}
