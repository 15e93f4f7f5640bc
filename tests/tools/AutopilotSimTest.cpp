/*
 * Tests the simulator's wire frames, then runs a live AutopilotSim and talks to it through an
 * RS232 port opened on COM4 of a SerialTestDir. The frame tests cover the encoder's byte layout
 * and a parser that is fed one byte at a time and must step past garbage and bad checksums. The
 * fixture covers request logging and dropped replies, telemetry, raw mode, injected noise and the
 * SimRadioModem's command mode. SetUp starts the simulator before it opens the port, and TearDown
 * closes the port before it stops the simulator. TearDown then expects the simulator's device file
 * to be gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimRadioModem.h"
#include "tools/autopilot-sim/SimFrame.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

TEST(SimFrame, EncodesTheWireLayout)
{
    // The layout is sync 0x42, length, stamp low byte, command, payload, then an 8-bit sum that
    // leaves out the sync byte: 0x00 + 0x05 + 0x87 = 0x8C.
    EXPECT_EQ(sim::EncodeSimFrame(0x87, 5, {}), (Bytes{0x42, 0x00, 0x05, 0x87, 0x8C}));
    // Stamp bits 8-9 ride in bits 6-7 of the length byte.
    const Bytes payload = {0x10, 0x20};
    // Stamp 0x3FE gives low byte 0xFE and high bits 0b11, which become 0xC0. Added to payload
    // length 2, that makes the length byte 0xC2. The sum C2 + FE + 05 + 10 + 20 wraps to 8 bits.
    EXPECT_EQ(sim::EncodeSimFrame(5, 0x3FE, payload),
              (Bytes{0x42, 0xC2, 0xFE, 0x05, 0x10, 0x20, static_cast<std::uint8_t>(0xC2 + 0xFE + 0x05 + 0x30)}));
}

TEST(SimFrame, ParserDropsBadSumsAndFindsTheNextFrame)
{
    // The two leading bytes are not frames, so the parser has to skip them before it finds a sync
    // byte.
    Bytes stream = {0x00, 0x13};
    Bytes bad = sim::EncodeSimFrame(6, 300, Bytes{1, 2, 3});
    // Flipping the lowest bit of the checksum spoils only the frame with stamp 300; the good frame
    // right after it must still be found.
    bad.back() ^= 1;
    // The good payload is two 0x42 bytes, so sync values inside a payload must not restart the
    // parse.
    const Bytes good = sim::EncodeSimFrame(6, 301, Bytes{0x42, 0x42});
    stream.insert(stream.end(), bad.begin(), bad.end());
    stream.insert(stream.end(), good.begin(), good.end());

    sim::SimFrameParser parser;
    std::vector<sim::SimFrame> frames;
    for (const std::uint8_t byte : stream) {
        if (auto frame = parser.Push(byte))
            frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].stamp, 301);
    EXPECT_EQ(frames[0].commandByte, 6);
    EXPECT_EQ(frames[0].payload, (Bytes{0x42, 0x42}));
}

// The simulator seen from a port that speaks raw bytes.
class AutopilotSimOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(autopilot.Start(4));
        EXPECT_EQ(autopilot.DevicePath(), dir.Com(4));
        ASSERT_EQ(port.Open(4, 115200), linkstatus::Ok);
    }
    void TearDown() override
    {
        port.Close();
        autopilot.Stop();
        std::error_code ignored;
        EXPECT_FALSE(std::filesystem::exists(dir.Com(4), ignored));
    }

    void Send(const Bytes& bytes) { ASSERT_EQ(port.Write(bytes.data(), static_cast<std::uint8_t>(bytes.size())), 0); }

    // The bytes that came within time, reading stops once there are wanted of them.
    Bytes ReceiveBytes(std::size_t wanted, std::chrono::milliseconds time)
    {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + time;
        // Each Read takes up to 68 bytes, so the result can overshoot wanted. If wanted is never
        // reached, the loop runs until the deadline.
        while (bytes.size() < wanted && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t buffer[68];
            std::size_t n = 0;
            port.Read(buffer, sizeof buffer, n);
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // The parser is a fixture member, so a frame cut between two calls is finished on the next
    // call. Every frame in a buffer is kept, even past count.
    std::vector<sim::SimFrame> ReceiveFrames(std::size_t count)
    {
        std::vector<sim::SimFrame> frames;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t buffer[68];
            std::size_t n = 0;
            port.Read(buffer, sizeof buffer, n);
            for (std::size_t i = 0; i < n; ++i) {
                if (auto frame = parser.Push(buffer[i]))
                    frames.push_back(*frame);
            }
        }
        return frames;
    }

    SerialTestDir dir;
    sim::AutopilotSim autopilot;
    RS232 port;
    sim::SimFrameParser parser;
    // What a raw mode received; the server thread, which writes it, ends in TearDown.
    std::mutex rawLock;
    std::vector<Bytes> raw;
};

TEST_F(AutopilotSimOnPty, LogsEveryRequestAndDropsOnlyTheChosenCommand)
{
    autopilot.SetCommandHandler([](std::uint8_t command, std::span<const std::uint8_t>) {
        return std::optional<Bytes>(Bytes{command});
    });
    // The asserts show the effect: of the two command-5 requests, the one with stamp 10 gets no
    // reply, while stamps 11 and 12 are answered. The request log still holds all three.
    autopilot.DropReplies(5, 1);
    Send(sim::EncodeSimFrame(5, 10, Bytes{1}));
    Send(sim::EncodeSimFrame(6, 11, Bytes{2, 3}));
    Send(sim::EncodeSimFrame(5, 12, {}));
    const std::vector<sim::SimFrame> replies = ReceiveFrames(2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].stamp, 11);
    EXPECT_EQ(replies[0].payload, Bytes{6});
    EXPECT_EQ(replies[1].stamp, 12);

    ASSERT_TRUE(autopilot.WaitForRequests(3, 2s));
    const auto log = autopilot.Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command, 5);
    EXPECT_EQ(log[1].payload, (Bytes{2, 3}));
    EXPECT_EQ(log[2].stamp, 12);
}

TEST_F(AutopilotSimOnPty, TelemetryStreamsWhenEnabledAndARawModeTakesTheBytes)
{
    autopilot.SetTelemetrySource([] { return sim::AutopilotSim::TelemetryFrame{11, Bytes(17, 0)}; });
    autopilot.SetTelemetryRate(100);
    const std::vector<sim::SimFrame> telemetry = ReceiveFrames(3);
    ASSERT_EQ(telemetry.size(), 3u);
    EXPECT_EQ(telemetry[0].commandByte, 0x80 | 11);

    // The callback runs on the simulator's server thread, hence the lock around raw.
    autopilot.SetRawMode([&](std::span<const std::uint8_t> bytes) {
        std::lock_guard guard(rawLock);
        raw.emplace_back(bytes.begin(), bytes.end());
    });
    Send(sim::EncodeSimFrame(5, 1, {}));
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // The loop checks under the lock but sleeps outside it, so the server thread can append
    // meanwhile.
    for (;;) {
        {
            std::lock_guard guard(rawLock);
            if (!raw.empty() || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(2ms);
    }
    autopilot.ClearRawMode();
    std::lock_guard guard(rawLock);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw[0][0], 0x42);
    // In raw mode the request went to the callback as bytes starting with sync 0x42, not into the
    // request log.
    EXPECT_TRUE(autopilot.Requests().empty());
}

TEST_F(AutopilotSimOnPty, NoiseCarriesSyncBytesOnlyWhenAskedTo)
{
    constexpr std::size_t NoiseBytes = 16;
    // Four payload bytes plus sync, length, stamp, command and checksum make 9. Each period sends
    // 16 + 9 = 25 bytes, so 60 frames take 1500 bytes.
    constexpr std::size_t FrameBytes = 4 + 5;
    constexpr std::size_t Frames = 60;
    autopilot.SetTelemetrySource([] { return sim::AutopilotSim::TelemetryFrame{11, Bytes{1, 2, 3, 4}}; });
    for (const bool withSync : {false, true}) {
        autopilot.SetNoise(static_cast<int>(NoiseBytes), withSync);
        autopilot.SetTelemetryRate(500);
        const Bytes stream = ReceiveBytes(Frames * (NoiseBytes + FrameBytes), 3s);
        autopilot.SetTelemetryRate(0);
        // Draining what is still in flight once telemetry stops makes the next round's stream
        // start on a noise boundary, which the offsets below depend on.
        ReceiveBytes(SIZE_MAX, 100ms);   // whatever was still on its way
        ASSERT_GE(stream.size(), Frames * (NoiseBytes + FrameBytes));
        int syncsInNoise = 0;
        for (std::size_t frame = 0; frame < Frames; ++frame) {
            // Frame k starts at k * 25: bytes 0 to 15 are noise and byte 16 must be the frame's
            // sync.
            const std::size_t start = frame * (NoiseBytes + FrameBytes);
            syncsInNoise += static_cast<int>(std::count(stream.begin() + start, stream.begin() + start + NoiseBytes, 0x42));
            ASSERT_EQ(stream[start + NoiseBytes], 0x42) << "each frame follows its noise";
        }
        if (withSync)
            EXPECT_GT(syncsInNoise, 0);
        else
            EXPECT_EQ(syncsInNoise, 0);
    }
}

TEST_F(AutopilotSimOnPty, RadioModemCommandModeAnswersFromItsEepromUntilAto)
{
    sim::SimRadioModem modem(autopilot);
    modem.Attach();
    autopilot.SetCommandHandler([](std::uint8_t, std::span<const std::uint8_t>) { return std::vector<std::uint8_t>{7}; });
    const auto answer = [&](const Bytes& sent, std::size_t expected) {
        Send(sent);
        return ReceiveBytes(expected, 2s);
    };
    // AT+++ switches the modem into command mode, and it answers 0xCC COM.
    EXPECT_EQ(answer({'A', 'T', '+', '+', '+', '\r'}, 4), (Bytes{0xCC, 'C', 'O', 'M'}));
    EXPECT_TRUE(modem.InCommandMode());
    // Write 0x0B at EEPROM address 0x40 (one byte). Reading two bytes from 0x40 then gives 0x0B
    // and the byte already stored at 0x41.
    EXPECT_EQ(answer({0xCC, 0xC1, 0x40, 0x01, 0x0B}, 3), (Bytes{0xCC, 0x40, 0x01}));
    EXPECT_EQ(answer({0xCC, 0xC0, 0x40, 0x02}, 5), (Bytes{0xCC, 0x40, 0x02, 0x0B, 0x01}));
    modem.ShortenAnswers(1);
    // After ShortenAnswers(1) the reply is one byte short. Only 3 of the 4 wanted bytes arrive, so
    // ReceiveBytes waits out its full 2 s.
    EXPECT_EQ(answer({0xCC, 0xC0, 0x40, 0x01}, 4), (Bytes{0xCC, 0x40, 0x01}));
    EXPECT_EQ(answer({0xCC, 'A', 'T', 'O', '\r'}, 4), (Bytes{0xCC, 'D', 'A', 'T'}));
    EXPECT_FALSE(modem.InCommandMode());

    // Frames reach the autopilot again once the modem left its command mode.
    Send(sim::EncodeSimFrame(5, 1, {}));
    const auto replies = ReceiveFrames(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, Bytes{7});
}

} // namespace
