#pragma once

#include "link/LinkStatus.h"

#include <cstdint>
#include <vector>

class ModemData;

namespace dialogs {

// A run of FRAM bytes moved with one raw request each way (at most 32 bytes: the telemetry
// periods, the turbo bytes, a segment of the altitude table), with little-endian accessors.
// A block whose read failed is never written back: it would store bytes nobody read.
class FramBlock {
public:
    static constexpr int MaxBytes = 32;
    enum class OnReadFailure { Silent, AskAbortRetryIgnore };

    FramBlock(std::uint16_t address, int size);

    std::uint16_t Address() const { return address; }
    int Size() const { return static_cast<int>(bytes.size()); }
    bool ReadOk() const { return readOk; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

    // Reads the block. With AskAbortRetryIgnore a failure shows "Błąd odczytu z FRAM pod
    // adresem: 0x%X" (Retry repeats) and gives Aborted or Ignored; Silent gives the link
    // status. A failed read zeroes the bytes and marks the block unread.
    LinkStatus Read(ModemData& modem, OnReadFailure onFailure);
    // Writes the block (no box) and returns the link status; an unread block is not sent
    // and gives NotRead.
    LinkStatus Write(ModemData& modem) const;

    // Marks the bytes as known without reading them (a value the user set for all of them).
    void SetKnown() { readOk = true; }
    void Fill(std::uint8_t value);

    std::uint8_t Byte(int offset) const { return bytes.at(static_cast<std::size_t>(offset)); }
    void SetByte(int offset, std::uint8_t value) { bytes.at(static_cast<std::size_t>(offset)) = value; }
    std::uint16_t Word(int offset) const;
    void SetWord(int offset, std::uint16_t value);
    float Float(int offset) const;
    void SetFloat(int offset, float value);

    // The status Write gives for a block that was never read.
    static constexpr LinkStatus NotRead = 0xFE;

private:
    // The width bytes at offset; throws when they are not all inside the block.
    std::uint8_t* At(int offset, int width);
    const std::uint8_t* At(int offset, int width) const;

    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
    bool readOk = false;
};

} // namespace dialogs
