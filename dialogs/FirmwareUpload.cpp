#include "dialogs/FirmwareUpload.h"

#include "core/CLocale.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"

#include <array>
#include <vector>

namespace firmware {

namespace {

constexpr int CrcTimeoutMs = 150;
constexpr int EraseTimeoutMs = 300;
constexpr int ProgramTimeoutMs = 100;

} // namespace

std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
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
    if (!file)
        return check;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return check;
    check.size = bytes.size();
    check.blocks = static_cast<int>(bytes.size() / BlockSize);
    if (bytes.size() != check.blocks * BlockSize + 2) {
        check.result = FileCheck::Result::BadSize;
        return check;
    }
    if (check.blocks > MaxBlocks) {
        check.result = FileCheck::Result::TooLarge;
        return check;
    }
    const std::size_t blockBytes = check.blocks * BlockSize;
    check.crc = ReadU16(bytes.data() + blockBytes);
    check.result = ComputeCrc16(0, bytes.data(), blockBytes) == check.crc ? FileCheck::Result::Ok
                                                                         : FileCheck::Result::BadCrc;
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
    return protocol.Transceive(cmd, modem.requestBuffer, n, std::span(modem.replyBuffer), modem.replyLength, timeoutMs,
                               needed);
}

bool Upload::Fail(const std::string& message)
{
    events.log(message);
    events.progress(0);
    return false;
}

bool Upload::Run(const std::string& path, int blocks, const std::atomic<bool>& cancel)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail("Can't find file");
    const LinkStatus erased = Exchange(command::BootloaderEraseFlash, 0, EraseTimeoutMs);
    events.progress(1);
    if (erased != linkstatus::Ok)
        return Fail("Erase flash: failed");
    events.log("Erase flash: OK");
    events.log("Programming flash");
    for (int i = 0; i < blocks; ++i) {
        if (cancel.load())
            return Fail("Upgrade canceled");
        if (!SendBlock(file, i, BlockAddress(blocks, i), cancel))
            return false;
        events.progress(2 + i);
    }
    events.log("Programming flash finished");
    protocol.SendFrame(command::RunUserProgram, nullptr, 0);
    events.log("Starting new code");
    return true;
}

bool Upload::SendBlock(std::ifstream& file, int index, std::uint32_t address, const std::atomic<bool>& cancel)
{
    for (int attempt = 0; attempt < BlockAttempts; ++attempt) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(index) * static_cast<std::streamoff>(BlockSize));
        std::uint16_t crc = 0;
        for (int offset = 0; offset < static_cast<int>(BlockSize);) {
            if (cancel.load())
                return Fail("Upgrade canceled");
            const int length = std::min(ChunkSize, static_cast<int>(BlockSize) - offset);
            std::array<std::uint8_t, ChunkSize> chunk{};
            file.read(reinterpret_cast<char*>(chunk.data()), length);
            if (file.gcount() != length)
                // The file changed since it was checked.
                return Fail("Can't read file");
            LinkStatus status = linkstatus::NoReply;
            for (int tries = 0; tries < ChunkAttempts && status != linkstatus::Ok; ++tries)
                status = modem.WriteFirmwareChunk(static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(length),
                                                  chunk.data());
            if (status != linkstatus::Ok)
                return Fail("Transmission error occured");
            crc = ComputeCrc16(crc, chunk.data(), static_cast<std::size_t>(length));
            offset += length;
        }
        const LinkStatus asked = Exchange(command::BootloaderBlockCrc, 0, CrcTimeoutMs, 2);
        if (asked != linkstatus::Ok || ReadU16(modem.replyBuffer) != crc)
            continue;
        WriteU32(modem.requestBuffer, address);
        if (const LinkStatus programmed = Exchange(command::BootloaderProgramBlock, 4, ProgramTimeoutMs);
            programmed != linkstatus::Ok)
            return Fail(clocale::Format("Programming the block at 0x%X failed (Err = %d)", address, programmed));
        return true;
    }
    return Fail(clocale::Format("Block CRC error at 0x%X", address));
}

} // namespace firmware
