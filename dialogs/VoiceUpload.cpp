/*
 * Validates a WAV image held in memory and writes its samples into the voice memory page by page.
 * CheckWave reads the format fields at fixed offsets and walks the chunks to the data chunk, while
 * PagesFor, MaxFileSize and TooLargeText size an upload before it starts. Upload8 sends the bytes
 * as they are and Upload10 first packs every four 16-bit samples into five bytes with Pack10. Both
 * then hand each page to WritePage, which fills the voice buffer in blocks and commits the page
 * under its number, counting from 0.
 */
#include "dialogs/VoiceUpload.h"

#include "link/ModemData.h"
#include "link/PayloadEncoding.h"

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

bool TagAt(std::span<const std::uint8_t> file, std::size_t offset, const char* tag)
{
    // The size test comes first so memcmp never reads past the end of a short file.
    return file.size() >= offset + 4 && std::memcmp(file.data() + offset, tag, 4) == 0;
}

// Writes the bytes into the voice buffer in blocks from offset 0 and commits them as page.
LinkStatus WritePage(ModemData& modem, std::span<const std::uint8_t> page, std::size_t block, std::uint16_t number)
{
    // A 528-byte page in 48-byte blocks takes 11 full writes; a 525-byte page in 50-byte blocks
    // takes ten of 50 and a last one of 25.
    for (std::size_t offset = 0; offset < page.size(); offset += block) {
        const std::size_t length = std::min(block, page.size() - offset);
        if (const LinkStatus status = modem.WriteVoiceBlock(static_cast<std::uint16_t>(offset),
                                                            static_cast<std::uint16_t>(length), page.data() + offset);
            status != linkstatus::Ok)
            return status;
    }
    return modem.WriteVoicePage(number);
}

std::size_t SamplesPerPage(int bits)
{
    // Five packed bytes hold four samples: 525 / 5 * 4 = 420.
    return bits == 8 ? PageSize : Page10 / 5 * 4;
}

} // namespace

WaveCheck CheckWave(std::span<const std::uint8_t> file, int bits)
{
    WaveCheck check;
    using E = WaveCheck::Error;
    if (!TagAt(file, 0, "RIFF")) {
        check.error = E::NotRiff;
        return check;
    }
    // 36 bytes cover the format fields up to the bits per sample at 34, read below.
    if (!TagAt(file, 8, "WAVE") || !TagAt(file, 12, "fmt ") || file.size() < 36) {
        check.error = E::NotWave;
        return check;
    }
    // Checks run in order and keep only the first error: format code at 20 (high byte 0, low at
    // most 5), channels at 22, the rate's low three bytes at 24 (0x3E80 is 16000), bits at 34.
    if (file[21] != 0 || file[20] > 5)
        check.error = E::Compressed;
    else if (ReadU16(file.data() + 22) != 1)
        check.error = E::Channels;
    else if (file[24] != 0x80 || file[25] != 0x3E || file[26] != 0x00)
        check.error = E::SampleRate;
    else if (ReadU16(file.data() + 34) != bits)
        check.error = E::Bits;
    if (check.error != E::None)
        return check;

    // Chunks are padded to an even size.
    std::size_t offset = 20 + ((ReadU32(file.data() + 16) + 1) & ~std::size_t{1});
    while (offset + 8 <= file.size()) {
        const std::size_t size = ReadU32(file.data() + offset + 4);
        if (TagAt(file, offset, "data")) {
            check.dataOffset = offset + 8;
            // A size larger than what follows is cut, so a truncated file still yields the sound
            // it holds.
            check.dataSize = std::min(size, file.size() - check.dataOffset);
            return check;
        }
        // A chunk size beyond the whole file ends the walk, since no chunk after it could fit.
        if (size > file.size())
            break;
        offset += 8 + ((size + 1) & ~std::size_t{1});
    }
    check.error = E::NoData;
    return check;
}

std::string WaveErrorText(WaveCheck::Error error, const std::string& path, int bits)
{
    using E = WaveCheck::Error;
    switch (error) {
    case E::NotRiff:
        return "Niewłaściwy format pliku " + path;
    case E::NotWave:
        return "Niewłaściwy format wave pliku " + path;
    case E::Compressed:
        return "Plik wave " + path + " nie może zawierać danych skompresowanych";
    case E::Channels:
        return "Niewłaściwa liczba kanałów. Plik " + path + " musi być monofoniczny";
    case E::SampleRate:
        return "Niewłaściwa częstotliwość próbkowania pliku " + path + " \nCzęstotliwość musi wynosić 16kHz";
    case E::Bits:
        return "Niewłaściwa rozdzielczość pliku " + path +
               (bits == 8 ? " \nRozdzielczość musi wynosić 8 bitów" : " \nRozdzielczość musi wynosić 16 bitów");
    case E::None:
    case E::NoData:
        break;
    }
    return {};
}

std::size_t PagesFor(std::size_t sampleBytes, int bits)
{
    if (bits == 8)
        return (sampleBytes + PageSize - 1) / PageSize;
    // 1000 bytes are 500 samples, 125 groups of four and 625 packed bytes, so 2 pages; the 8-bit
    // path gives 2 as well.
    const std::size_t packed = (sampleBytes / 2 + 3) / 4 * 5;
    return (packed + Page10 - 1) / Page10;
}

std::size_t MaxFileSize(int bits)
{
    constexpr std::size_t ChunkRoom = 1 << 20;
    return MaxPages * SamplesPerPage(bits) * static_cast<std::size_t>(bits / 8) + ChunkRoom;
}

std::string TooLargeText(const std::string& path, int bits)
{
    return path + " holds more sound than the voice memory takes (" + std::to_string(MaxPages) + " pages of " +
           std::to_string(SamplesPerPage(bits)) + (bits == 8 ? " 8-bit" : " 10-bit") + " samples); nothing was sent.";
}

void Pack10(const std::int16_t samples[4], std::uint8_t bytes[5])
{
    std::uint16_t t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(samples[i] + 32768) >> 6);
    // Forty bits go out most significant first: t0's top eight, then its low two with t1's top
    // six, and so on down to t3's low eight.
    bytes[0] = static_cast<std::uint8_t>(t[0] >> 2);
    bytes[1] = static_cast<std::uint8_t>((t[0] & 0x03) << 6 | t[1] >> 4);
    bytes[2] = static_cast<std::uint8_t>((t[1] & 0x0F) << 4 | t[2] >> 6);
    bytes[3] = static_cast<std::uint8_t>((t[2] & 0x3F) << 2 | t[3] >> 8);
    bytes[4] = static_cast<std::uint8_t>(t[3] & 0xFF);
}

Result Upload8(ModemData& modem, std::span<const std::uint8_t> samples)
{
    Result result;
    for (std::size_t start = 0; start < samples.size(); start += PageSize) {
        const auto page = samples.subspan(start, std::min(PageSize, samples.size() - start));
        // Page numbers follow the count of pages already committed, so they run 0, 1, 2 in order
        // and stop at the first failure.
        result.status = WritePage(modem, page, Block8, static_cast<std::uint16_t>(result.pagesCommitted));
        if (result.status != linkstatus::Ok)
            return result;
        ++result.pagesCommitted;
    }
    return result;
}

Result Upload10(ModemData& modem, std::span<const std::uint8_t> samples)
{
    // A trailing odd byte is half a sample and is dropped.
    const std::size_t count = samples.size() / 2;
    std::vector<std::uint8_t> packed;
    packed.reserve((count + 3) / 4 * 5);
    for (std::size_t i = 0; i < count; i += 4) {
        std::int16_t group[4] = {Silence, Silence, Silence, Silence};
        for (std::size_t j = 0; j < 4 && i + j < count; ++j)
            group[j] = static_cast<std::int16_t>(ReadU16(samples.data() + 2 * (i + j)));
        std::uint8_t bytes[5];
        Pack10(group, bytes);
        packed.insert(packed.end(), bytes, bytes + 5);
    }
    Result result;
    for (std::size_t start = 0; start < packed.size(); start += Page10) {
        const auto page = std::span<const std::uint8_t>(packed).subspan(start, std::min(Page10, packed.size() - start));
        result.status = WritePage(modem, page, Block10, static_cast<std::uint16_t>(result.pagesCommitted));
        if (result.status != linkstatus::Ok)
            return result;
        ++result.pagesCommitted;
    }
    return result;
}

} // namespace voice
