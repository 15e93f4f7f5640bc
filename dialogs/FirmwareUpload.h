#pragma once

#include "link/LinkStatus.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class ModemData;
class Protocol;

// The ".qbf" upgrade file and the bootloader exchange that programs it, without widgets.
//
// File: N blocks of 1030 opaque bytes, then the CRC-16/XMODEM of all of them, low byte first.
// Block i is programmed at (N + 19 - i) x 1024, so the last block of the file lands at 0x5000
// and the first one highest; the flash ends at 0x40000, which bounds N at 236.
namespace firmware {

inline constexpr std::size_t BlockSize = 1030;
inline constexpr std::uint32_t AddressStep = 1024;
inline constexpr std::uint32_t UserCodeStart = 0x5000;
inline constexpr std::uint32_t FlashEnd = 0x40000;
// The first block lands at (N + 19) x 1024 and must end within the flash.
inline constexpr int MaxBlocks = static_cast<int>(FlashEnd / AddressStep) - 20;   // 236
inline constexpr int ChunkSize = 58;
inline constexpr int ChunkAttempts = 5;
// How many times one block is sent again while the bootloader's CRC of it keeps differing.
inline constexpr int BlockAttempts = 5;

// CRC-16/XMODEM (polynomial 0x1021, initial 0, MSB first, no reflection, no final XOR),
// continuing from crc.
std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t length);

inline std::uint32_t BlockAddress(int blocks, int index)
{
    return static_cast<std::uint32_t>(blocks + 19 - index) * AddressStep;
}

struct FileCheck {
    enum class Result { Ok, CannotOpen, BadSize, BadCrc, TooLarge };
    Result result = Result::CannotOpen;
    int blocks = 0;
    std::uint16_t crc = 0;            // the file's stored CRC
    std::uint64_t size = 0;
    // The N blocks as they were checked (Ok only): the upload sends these, never the file
    // again, so a file changed on disk meanwhile cannot mix into the flash.
    std::vector<std::uint8_t> blocksData;
};

// Its size must be N x 1030 + 2 with N at most MaxBlocks, checked before anything is read (a
// huge file is refused at once); then the file is read once and the trailing two bytes must be
// the CRC of the blocks.
FileCheck CheckUpgradeFile(const std::string& path);

// The worker's half of "Update firmware": erase, then every block in 58-byte chunks (command
// 91, five attempts each), the bootloader's CRC of it (90, the block resent on a mismatch, at
// most BlockAttempts times), and its programming (93, checked). Runs on the upload thread;
// the callbacks run there too, so they must only post to the user-interface thread.
class Upload {
public:
    struct Events {
        std::function<void(const std::string&)> log;
        std::function<void(int)> progress;
    };

    Upload(ModemData& modem, Protocol& protocol, Events events);

    // Programs the checked blocks (FileCheck::blocksData). True when every block was programmed
    // and the user program was started (command 95). On false the failure has been logged and
    // the progress set to 0. cancel is polled between requests.
    bool Run(std::span<const std::uint8_t> blocksData, const std::atomic<bool>& cancel);

private:
    bool SendBlock(std::span<const std::uint8_t> block, std::uint32_t address, const std::atomic<bool>& cancel);
    bool Fail(const std::string& message);
    // One exchange through the data model's buffers; a reply shorter than needed fails.
    LinkStatus Exchange(std::uint8_t cmd, int n, int timeoutMs, int needed = 0);

    ModemData& modem;
    Protocol& protocol;
    Events events;
};

} // namespace firmware
