/*
 * Builds WAVE files byte by byte and tests the voice upload code in two layers: the free functions
 * voice::Pack10 and voice::CheckWave on their own, then CVoiceMessagesDlg driven through a
 * simulated link. MakeWave turns a Wave description into the bytes of a file. The VoiceDialog
 * fixture writes those bytes to disk, hands the path to the next file chooser and clicks an upload
 * button. Each Upload clears the recorded requests first, so request counts and Blocks() cover
 * only the latest upload. Dropped replies and boxes answered in advance drive the failure paths.
 */
#include "dialogs/VoiceMessagesDlg.h"
#include "dialogs/VoiceUpload.h"
#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian, low byte first; Put32 builds on it, so 0x12345678 becomes 78 56 34 12.
void Put16(Bytes& b, std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
void Put32(Bytes& b, std::uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
// Appends the four characters of a chunk identifier, with no terminator.
void Tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Describes a file for MakeWave; the defaults are 8-bit mono PCM (format 1) at 16000 Hz, with a
// data chunk and no LIST chunk.
struct Wave {
    int bits = 8;
    int channels = 1;
    std::uint32_t rate = 16000;
    int format = 1;
    Bytes data;
    bool hasData = true;
    bool listBefore = false;
    bool listAfter = false;
    std::uint32_t declaredExtra = 0;   // data chunk claims this many bytes more than it holds
};

// Its declared size of 12 covers exactly INFO, data and xxxx, so a reader that steps over whole
// chunks lands just after it.
Bytes ListChunk()
{
    Bytes chunk;
    Tag(chunk, "LIST");
    Put32(chunk, 12);
    Tag(chunk, "INFO");
    Tag(chunk, "data");   // a tag inside another chunk must not be taken for the sound
    Tag(chunk, "xxxx");
    return chunk;
}

// Lays out RIFF, WAVE and a 16-byte fmt chunk, then the optional chunks in file order. The RIFF
// size field is written as 0 and every success case still passes with it. Byte rate and block
// align are derived: 16-bit mono at 16000 Hz gives 32000 and 2.
Bytes MakeWave(const Wave& w)
{
    Bytes b;
    Tag(b, "RIFF");
    Put32(b, 0);
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    Put32(b, 16);
    Put16(b, static_cast<std::uint16_t>(w.format));
    Put16(b, static_cast<std::uint16_t>(w.channels));
    Put32(b, w.rate);
    Put32(b, w.rate * w.channels * w.bits / 8);
    Put16(b, static_cast<std::uint16_t>(w.channels * w.bits / 8));
    Put16(b, static_cast<std::uint16_t>(w.bits));
    if (w.listBefore) {
        const Bytes list = ListChunk();
        b.insert(b.end(), list.begin(), list.end());
    }
    if (w.hasData) {
        Tag(b, "data");
        // The declared size exceeds the bytes written by declaredExtra, leaving the file shorter
        // than its header claims.
        Put32(b, static_cast<std::uint32_t>(w.data.size()) + w.declaredExtra);
        b.insert(b.end(), w.data.begin(), w.data.end());
    }
    if (w.listAfter) {
        const Bytes list = ListChunk();
        b.insert(b.end(), list.begin(), list.end());
    }
    return b;
}

// Byte i holds i*3+1 truncated to 8 bits (1, 4, 7, ...), so shifted or misplaced bytes show up in
// comparisons.
Bytes Samples8(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return bytes;
}

// Writes each signed sample as its 16-bit two's-complement pattern, low byte first, as 16-bit PCM
// stores it.
Bytes Samples16(const std::vector<std::int16_t>& samples)
{
    Bytes bytes;
    for (std::int16_t s : samples)
        Put16(bytes, static_cast<std::uint16_t>(s));
    return bytes;
}

// Reverses the packing: five bytes form a 40-bit big-endian number whose four 10-bit fields are
// read from the top down, so the first sample comes from b[0] and the top two bits of b[1].
std::array<int, 4> Unpack10(const std::uint8_t* b)
{
    const std::uint64_t bits = std::uint64_t{b[0]} << 32 | std::uint64_t{b[1]} << 24 | std::uint64_t{b[2]} << 16 |
                               std::uint64_t{b[3]} << 8 | b[4];
    return {int(bits >> 30 & 0x3FF), int(bits >> 20 & 0x3FF), int(bits >> 10 & 0x3FF), int(bits & 0x3FF)};
}

TEST(VoicePacking, SignedSamplesBecomeTheirTopTenBitsMostSignificantFirst)
{
    // Offset by 32768 and shifted right by 6, these give 512, 0, 1023 and 5, since 64*5-32768
    // lands exactly on step 5.
    const std::int16_t samples[4] = {0, -32768, 32767, 64 * 5 - 32768};
    std::uint8_t bytes[5];
    voice::Pack10(samples, bytes);
    EXPECT_EQ(Unpack10(bytes), (std::array<int, 4>{512, 0, 1023, 5}));
}

TEST(WaveCheck, TellsEachHeaderFaultAndFindsOnlyTheDataChunk)
{
    using E = voice::WaveCheck::Error;
    // bits is the depth the check is asked for; dataSize and the located bytes are checked only
    // when no error is expected.
    struct Case {
        const char* name;
        Wave wave;
        int bits;
        E error;
        std::size_t dataSize;
    };
    const Bytes sound = Samples8(10);
    // Stereo at 8 kHz must report the channel count, so channels are checked before the rate; the
    // last case declares 110 bytes where 10 are present and expects the size cut to 10.
    const Case cases[] = {
        {"8-bit", {8, 1, 16000, 1, sound}, 8, E::None, 10},
        {"16-bit asked as 8", {16, 1, 16000, 1, sound}, 8, E::Bits, 0},
        {"16-bit", {16, 1, 16000, 1, sound}, 16, E::None, 10},
        {"stereo", {8, 2, 16000, 1, sound}, 8, E::Channels, 0},
        {"8 kHz", {8, 1, 8000, 1, sound}, 8, E::SampleRate, 0},
        {"stereo at 8 kHz tells the channels first", {8, 2, 8000, 1, sound}, 8, E::Channels, 0},
        {"compressed", {8, 1, 16000, 6, sound}, 8, E::Compressed, 0},
        {"no data chunk", {8, 1, 16000, 1, sound, false}, 8, E::NoData, 0},
        {"trailing LIST", {8, 1, 16000, 1, sound, true, false, true}, 8, E::None, 10},
        {"LIST before the data", {8, 1, 16000, 1, sound, true, true}, 8, E::None, 10},
        {"size past the end of the file", {8, 1, 16000, 1, sound, true, false, false, 100}, 8, E::None, 10},
    };
    for (const Case& c : cases) {
        const Bytes file = MakeWave(c.wave);
        const voice::WaveCheck check = voice::CheckWave(file, c.bits);
        EXPECT_EQ(check.error, c.error) << c.name;
        if (c.error == E::None) {
            EXPECT_EQ(check.dataSize, c.dataSize) << c.name;
            // Comparing the bytes at dataOffset with the sound proves the offset points at the
            // real data chunk, not at the data tag inside a LIST chunk.
            EXPECT_EQ(Bytes(file.begin() + check.dataOffset, file.begin() + check.dataOffset + check.dataSize), sound)
                << c.name;
        }
    }
    // A default Wave has no samples; only its first byte is broken.
    Bytes notRiff = MakeWave({});
    notRiff[0] = 'X';
    EXPECT_EQ(voice::CheckWave(notRiff, 8).error, E::NotRiff);
    // Four bytes that start like a RIFF file but end before the WAVE tag.
    EXPECT_EQ(voice::CheckWave(Bytes{'R', 'I', 'F', 'F'}, 8).error, E::NotWave);
}

class VoiceDialog : public dialogtest::SimulatedLink {
protected:
    // The dialog is built on the base's modem and protocol, so it is destroyed before the base
    // tears them down.
    void TearDown() override
    {
        dialog.reset();
        SimulatedLink::TearDown();
    }
    void Open()
    {
        dialog = std::make_unique<CVoiceMessagesDlg>(modem, protocol);
        dialog->show();
    }
    std::string Write(const std::string& name, const Wave& wave)
    {
        const Bytes bytes = MakeWave(wave);
        const std::string path = (files / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Clears the recorded requests so later counts see only this upload, then queues path as the
    // chooser's answer before the click asks for it.
    void Upload(int button, const std::string& path)
    {
        autopilot.ClearRequests();
        ui.chooseNextFile(path);
        dialog->Item<QPushButton>(button)->click();
    }
    // (offset, length) of every block write, in order.
    std::vector<std::pair<int, int>> Blocks() const
    {
        // Offset and length are the first two 16-bit fields of each block-write payload; other
        // commands are skipped.
        std::vector<std::pair<int, int>> blocks;
        for (const auto& r : autopilot.Requests())
            if (r.command == command::WriteVoiceBlock)
                blocks.emplace_back(ReadU16(r.payload.data()), ReadU16(r.payload.data() + 2));
        return blocks;
    }

    std::unique_ptr<CVoiceMessagesDlg> dialog;
};

TEST_F(VoiceDialog, TelemetryIsOffWhileOpenAndTheRateFollowsTheSlider)
{
    Open();
    EXPECT_FALSE(autopilot.TelemetryEnabled());
    EXPECT_EQ(dialog->GetDlgItemText(CVoiceMessagesDlg::RateLabel), "Częstotliwość = 16000.0 Hz");
    // Opening sends two requests; the second sets the playback rate, sent as 4.0 while the label
    // shows 16000.0 Hz.
    ASSERT_TRUE(autopilot.WaitForRequests(2, std::chrono::seconds(2)));
    const auto rate = autopilot.Requests()[1];
    EXPECT_EQ(rate.command, command::VoicePlaybackRate);
    EXPECT_EQ(ReadFloat(rate.payload.data()), 4.0f);
    // Moving the slider to 254 relabels the rate at once as 313.7 Hz.
    dialog->Item<QSlider>(CVoiceMessagesDlg::RateSlider)->setValue(254);
    EXPECT_EQ(dialog->GetDlgItemText(CVoiceMessagesDlg::RateLabel), "Częstotliwość = 313.7 Hz");
    dialogtest::Screenshot(*dialog, "VoiceMessagesDlg");
    dialog->close();
    // Closing turns telemetry back on.
    EXPECT_TRUE(autopilot.TelemetryEnabled());
}

TEST_F(VoiceDialog, EightBitUploadFillsWholePagesAndFlushesTheLastPartialOne)
{
    Open();
    // 1056 bytes are exactly two pages of 528, sent as 22 blocks of 48 bytes, with no partial page
    // to flush.
    Upload(CVoiceMessagesDlg::Write8, Write("1056.wav", {8, 1, 16000, 1, Samples8(1056)}));
    EXPECT_EQ(Blocks().size(), 22u);
    EXPECT_EQ(RequestsOf(command::WriteVoicePage), 2u);
    EXPECT_EQ(dialog->GetDlgItemText(CVoiceMessagesDlg::ResultLabel), "Uploaded 2 pages");

    const Bytes sound = Samples8(1057);
    // 1057 bytes leave one byte for a third page, written as a one-byte block at offset 0. The
    // counts are 3, not 5, because Upload cleared the first upload's requests.
    Upload(CVoiceMessagesDlg::Write8, Write("1057.wav", {8, 1, 16000, 1, sound, true, false, true}));
    EXPECT_EQ(RequestsOf(command::WriteVoicePage), 3u);
    EXPECT_EQ(Blocks().back(), (std::pair<int, int>{0, 1})) << "the trailing LIST chunk is not sound";
    const auto pages = commands.VoicePages();
    // Page 1 holds bytes 528 to 1055, and page 2 starts with byte 1056.
    EXPECT_EQ(Bytes(pages.at(1).begin(), pages.at(1).end()), Bytes(sound.begin() + 528, sound.begin() + 1056));
    EXPECT_EQ(pages.at(2)[0], sound[1056]);
}

TEST_F(VoiceDialog, TenBitUploadSendsFiftyByteBlocksAndPadsTheLastGroupWithSilence)
{
    Open();
    // 421 samples are one full page of 420 plus one. 420 samples at 10 bits pack into 525 bytes,
    // sent as ten 50-byte blocks and one of 25.
    std::vector<std::int16_t> samples(421);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 150 - 30000);
    Upload(CVoiceMessagesDlg::Write10, Write("421.wav", {16, 1, 16000, 1, Samples16(samples)}));
    std::vector<std::pair<int, int>> expected;
    for (int offset = 0; offset < 500; offset += 50)
        expected.emplace_back(offset, 50);
    expected.emplace_back(500, 25);
    // The lone sample is padded to a group of four, so the second page gets one 5-byte block.
    expected.emplace_back(0, 5);
    EXPECT_EQ(Blocks(), expected);
    EXPECT_EQ(RequestsOf(command::WriteVoicePage), 2u);
    const auto last = commands.VoicePages().at(1);
    const auto group = Unpack10(last.data());
    // Padding samples read 512, the packed value of a zero sample.
    EXPECT_EQ(group[0], (static_cast<std::uint16_t>(samples[420] + 32768) >> 6));
    EXPECT_EQ(group[1], 512);
    EXPECT_EQ(group[3], 512);
}

TEST_F(VoiceDialog, HeaderFaultsShowTheirBoxAndSendNothingAndAFailedUploadIsReported)
{
    Open();
    // Each header fault ends in an error box; for the stereo file, the path appears in its text.
    const std::string stereo = Write("stereo.wav", {8, 2, 16000, 1, Samples8(10)});
    ui.answerNextBox(platform::BoxAnswer::Ok);
    Upload(CVoiceMessagesDlg::Write8, stereo);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Błąd!");
    EXPECT_EQ(ui.boxes[0].text, "Niewłaściwa liczba kanałów. Plik " + stereo + " musi być monofoniczny");
    Upload(CVoiceMessagesDlg::Write8, Write("nodata.wav", {8, 1, 16000, 1, Samples8(10), false}));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    Upload(CVoiceMessagesDlg::Write8, (files / "missing.wav").string());
    EXPECT_EQ(ui.boxes.back().text, "No such file");
    // Blocks() sees only the missing-file upload, since Upload cleared the earlier requests.
    EXPECT_TRUE(Blocks().empty());

    // With three page commits unanswered, a 600-byte sound fails on its first page and the box
    // reports 0 pages.
    autopilot.DropReplies(command::WriteVoicePage, 3);
    ui.answerNextBox(platform::BoxAnswer::Ok);
    Upload(CVoiceMessagesDlg::Write8, Write("short.wav", {8, 1, 16000, 1, Samples8(600)}));
    EXPECT_EQ(ui.boxes.back().text, "Upload failed after 0 pages (Err = 15)");
    EXPECT_EQ(RequestsOf(command::WriteVoicePage), 3u) << "three attempts of the first commit, then nothing";
}

// Page numbers are 16 bits on the wire: sound for more than 65536 pages would wrap onto page 0.
// Each sound below is a sparse file: its header declares bytes of silence and the file is cut
// to hold them (or is made larger still). The first block write gets no answer, so a file that
// passes its size check shows itself by that block and ends there.
TEST_F(VoiceDialog, SoundBeyondTheVoiceMemoryIsRefusedBeforeAnythingIsSent)
{
    // Max8 is the byte count of 65536 full 8-bit pages. Max10 counts the 16-bit input bytes of
    // 65536 pages of 420 samples, so one sample more is 1 byte for 8-bit and 2 for 10-bit.
    constexpr std::size_t Max8 = 65536 * 528;
    constexpr std::size_t Max10 = 65536 * 420 * 2;
    struct Case {
        const char* name;
        int button;
        std::size_t declared;   // bytes the data chunk claims
        std::size_t fileSize;   // 0: the header and the declared bytes
        bool fits;
    };
    // The last case declares only 10 bytes, yet its 2^40-byte file is refused with the same
    // message.
    const Case cases[] = {
        {"8-bit, the last page full", CVoiceMessagesDlg::Write8, Max8, 0, true},
        {"8-bit, one sample more", CVoiceMessagesDlg::Write8, Max8 + 1, 0, false},
        {"10-bit, the last page full", CVoiceMessagesDlg::Write10, Max10, 0, true},
        {"10-bit, one sample more", CVoiceMessagesDlg::Write10, Max10 + 2, 0, false},
        {"a short sound in a file of a terabyte", CVoiceMessagesDlg::Write8, 10, std::size_t{1} << 40, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bits = c.button == CVoiceMessagesDlg::Write8 ? 8 : 16;
        Wave wave;
        wave.bits = bits;
        // Data is empty, so declaredExtra makes the header declare the whole sound, and
        // resize_file then fills it with zero bytes.
        wave.declaredExtra = static_cast<std::uint32_t>(c.declared);
        const std::string path = Write("large.wav", wave);
        std::filesystem::resize_file(path, c.fileSize != 0 ? c.fileSize : MakeWave(wave).size() + c.declared);
        autopilot.DropReplies(command::WriteVoiceBlock, 3);
        ui.answerNextBox(platform::BoxAnswer::Ok);
        Upload(c.button, path);
        ASSERT_FALSE(ui.boxes.empty());
        if (c.fits) {
            EXPECT_EQ(ui.boxes.back().text, "Upload failed after 0 pages (Err = 15)");
            ASSERT_FALSE(Blocks().empty());
            // A passing file shows itself by its first block at offset 0: 48 bytes of 8-bit sound
            // or 50 bytes of packed 10-bit sound.
            EXPECT_EQ(Blocks().front(), (std::pair<int, int>{0, bits == 8 ? 48 : 50}));
        } else {
            EXPECT_EQ(ui.boxes.back().caption, "Błąd!");
            EXPECT_EQ(ui.boxes.back().text, path + " holds more sound than the voice memory takes (65536 pages of " +
                                                (bits == 8 ? "528 8-bit" : "420 10-bit") + " samples); nothing was sent.");
            // A refused file sends no request at all, not even the first block.
            EXPECT_TRUE(autopilot.Requests().empty());
        }
        // Boxes are cleared so that each case looks only at its own.
        ui.boxes.clear();
    }
}

TEST_F(VoiceDialog, ADeviceThatNeverEndsIsReadOnlyUpToTheLimit)
{
    Open();
    ui.answerNextBox(platform::BoxAnswer::Ok);
    // /dev/zero never reaches an end, so this passes only if reading stops at the limit and the
    // file is refused.
    Upload(CVoiceMessagesDlg::Write8, "/dev/zero");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "/dev/zero holds more sound than the voice memory takes (65536 pages of 528 8-bit "
                                "samples); nothing was sent.");
    EXPECT_TRUE(autopilot.Requests().empty());
}

} // namespace
