/*
 * Validates an upgrade file and drives the bootloader exchange that programs it, with no widgets.
 * CheckUpgradeFile checks the size, block count and CRC, then returns the blocks it read.
 * Upload::Run erases the flash and passes each block to SendBlock. SendBlock sends the block in
 * chunks, compares the bootloader's CRC of it and has it programmed. Requests use the modem's
 * request and reply buffers, and every failure path goes through Fail.
 */
#include "dialogs/FirmwareUpload.h"

#include "core/CLocale.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"

#include <algorithm>
#include <climits>
#include <fstream>

namespace firmware {

namespace {

constexpr int CrcTimeoutMs = 150;
constexpr int EraseTimeoutMs = 300;
constexpr int ProgramTimeoutMs = 100;

} // namespace

std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte is XORed into the high half and shifted out bit by bit, folding in 0x1021
        // whenever a set top bit leaves.
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

FileCheck CheckUpgradeFile(const std::string& path)
{
    FileCheck check;
    std::ifstream file(path, std::ios::binary);
    // check.result starts as CannotOpen, so a file that cannot be opened or measured returns that
    // result.
    if (!file)
        return check;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0)
        return check;
    check.size = static_cast<std::uint64_t>(end);
    const std::uint64_t blocks = check.size / BlockSize;
    // The count is clamped only for the TooLarge message. A huge file is refused below without
    // being read.
    check.blocks = static_cast<int>(std::min<std::uint64_t>(blocks, INT_MAX));
    // For example, with N = 2 the size must be 2062, and 2061 or 2063 gives BadSize.
    if (check.size != blocks * BlockSize + 2) {
        check.result = FileCheck::Result::BadSize;
        return check;
    }
    if (blocks > static_cast<std::uint64_t>(MaxBlocks)) {
        check.result = FileCheck::Result::TooLarge;
        return check;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(check.size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.gcount() != static_cast<std::streamsize>(bytes.size())) {
        // Shorter than it was a moment ago.
        check.result = FileCheck::Result::BadSize;
        return check;
    }
    const std::size_t blockBytes = static_cast<std::size_t>(blocks) * BlockSize;
    // The two bytes after the blocks are the stored CRC. They are compared with the CRC of the
    // blocks alone.
    check.crc = ReadU16(bytes.data() + blockBytes);
    if (ComputeCrc16(0, bytes.data(), blockBytes) != check.crc) {
        check.result = FileCheck::Result::BadCrc;
        return check;
    }
    // Cutting off the CRC bytes leaves blocksData holding exactly N x 1030 bytes.
    bytes.resize(blockBytes);
    check.blocksData = std::move(bytes);
    check.result = FileCheck::Result::Ok;
    return check;
}

Upload::Upload(ModemData& modem, Protocol& protocol, Events events)
    : modem(modem)
    , protocol(protocol)
    , events(std::move(events))
{
}

LinkStatus Upload::Exchange(std::uint8_t cmd, int n, int timeoutMs, int needed)
{
    // The n request bytes must already be in modem.requestBuffer. The reply lands in
    // modem.replyBuffer, with its length in modem.replyLength.
    return protocol.Transceive(cmd, modem.requestBuffer, n, std::span(modem.replyBuffer), modem.replyLength, timeoutMs,
                               needed);
}

bool Upload::Fail(const std::string& message)
{
    events.log(message);
    events.progress(0);
    return false;
}

bool Upload::Run(std::span<const std::uint8_t> blocksData, const std::atomic<bool>& cancel)
{
    const int blocks = static_cast<int>(blocksData.size() / BlockSize);
    // Progress goes to 1 whatever the erase's outcome. Fail then resets it to 0 on failure.
    const LinkStatus erased = Exchange(command::BootloaderEraseFlash, 0, EraseTimeoutMs);
    events.progress(1);
    if (erased != linkstatus::Ok)
        return Fail("Erase flash: failed");
    events.log("Erase flash: OK");
    events.log("Programming flash");
    for (int i = 0; i < blocks; ++i) {
        if (cancel.load())
            return Fail("Upgrade canceled");
        // With N = 3, blocks 0, 1 and 2 land at 0x5800, 0x5400 and 0x5000.
        if (!SendBlock(blocksData.subspan(static_cast<std::size_t>(i) * BlockSize, BlockSize), BlockAddress(blocks, i),
                       cancel))
            return false;
        events.progress(2 + i);
    }
    events.log("Programming flash finished");
    protocol.SendFrame(command::RunUserProgram, nullptr, 0);
    events.log("Starting new code");
    return true;
}

bool Upload::SendBlock(std::span<const std::uint8_t> block, std::uint32_t address, const std::atomic<bool>& cancel)
{
    for (int attempt = 0; attempt < BlockAttempts; ++attempt) {
        std::uint16_t crc = 0;
        // A 1030-byte block makes 17 chunks of 58 bytes and a last chunk of 44. Each chunk gets up
        // to ChunkAttempts writes.
        for (int offset = 0; offset < static_cast<int>(BlockSize);) {
            if (cancel.load())
                return Fail("Upgrade canceled");
            const int length = std::min(ChunkSize, static_cast<int>(BlockSize) - offset);
            const std::uint8_t* chunk = block.data() + offset;
            LinkStatus status = linkstatus::NoReply;
            for (int tries = 0; tries < ChunkAttempts && status != linkstatus::Ok; ++tries)
                status = modem.WriteFirmwareChunk(static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(length),
                                                  chunk);
            if (status != linkstatus::Ok)
                return Fail("Transmission error occured");
            crc = ComputeCrc16(crc, chunk, static_cast<std::size_t>(length));
            offset += length;
        }
        const LinkStatus asked = Exchange(command::BootloaderBlockCrc, 0, CrcTimeoutMs, 2);
        // A failed CRC request or a different CRC resends the whole block with a fresh crc. A
        // failed programming is not retried.
        if (asked != linkstatus::Ok || ReadU16(modem.replyBuffer) != crc)
            continue;
        // The block's flash address forms the four-byte request of the program command.
        WriteU32(modem.requestBuffer, address);
        if (const LinkStatus programmed = Exchange(command::BootloaderProgramBlock, 4, ProgramTimeoutMs);
            programmed != linkstatus::Ok)
            return Fail(clocale::Format("Programming the block at 0x%X failed (Err = %d)", address, programmed));
        return true;
    }
    return Fail(clocale::Format("Block CRC error at 0x%X", address));
}

} // namespace firmware
