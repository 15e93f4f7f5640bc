#pragma once

#include "link/LinkStatus.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ModemData;

// WAV checks and the upload of voice messages into the autopilot's voice memory, without
// widgets. The memory is pages of 528 bytes, filled through the voice buffer (command 70,
// blocks at an offset) and committed page by page (command 72).
namespace voice {

inline constexpr std::size_t PageSize = 528;
inline constexpr std::size_t Block8 = 48;
inline constexpr std::size_t Page10 = 525;     // 420 packed samples
inline constexpr std::size_t Block10 = 50;
inline constexpr std::int16_t Silence = 0;     // packs as the 10-bit middle value 512
// Page numbers travel as 16 bits (command 72): a page past 65535 would land on page 0 again.
inline constexpr std::size_t MaxPages = 65536;

struct WaveCheck {
    enum class Error { None, NotRiff, NotWave, Compressed, Channels, SampleRate, Bits, NoData };
    Error error = Error::None;
    std::size_t dataOffset = 0;
    std::size_t dataSize = 0;   // the data chunk's size, cut to what the file holds
};

// RIFF/WAVE, "fmt " at 12 with format code at most 5, mono, 16000 Hz and bits bits per
// sample; then the "data" chunk, found by walking the chunks after "fmt " (so a LIST chunk
// before or after it is skipped and never taken for sound).
WaveCheck CheckWave(std::span<const std::uint8_t> file, int bits);
// The "Błąd!" box text for a failed check (NoData has none).
std::string WaveErrorText(WaveCheck::Error error, const std::string& path, int bits);

// The pages that sampleBytes bytes of sound take in the 8-bit or the 10-bit upload.
std::size_t PagesFor(std::size_t sampleBytes, int bits);
// The largest file read for an upload: the sound of MaxPages pages and room for the chunks
// around it (format, LIST, bext and the like).
std::size_t MaxFileSize(int bits);
// The box text for a file whose sound needs more than MaxPages pages.
std::string TooLargeText(const std::string& path, int bits);

// Four signed samples as four 10-bit values (top bits of s + 32768), most significant first.
void Pack10(const std::int16_t samples[4], std::uint8_t bytes[5]);

struct Result {
    LinkStatus status = linkstatus::Ok;   // of the request that failed, 0 when none did
    int pagesCommitted = 0;
};

// 8-bit samples, 528 to a page; the last partial page is committed too.
Result Upload8(ModemData& modem, std::span<const std::uint8_t> samples);
// 16-bit little-endian samples packed by four into five bytes, 420 to a page; a short last
// group is completed with silence, and the last partial page is committed.
Result Upload10(ModemData& modem, std::span<const std::uint8_t> samples);

} // namespace voice
