/*
 * Tests Protocol in two ways: bytes fed straight into ReceiveBytes and ParseByte with no port
 * open, and end to end over a pseudo-terminal through RS232 against the simulated autopilot.
 * Frames are built with the simulator's encoder. Telemetry sets the 0x80 bit over its type, while
 * a reply carries the plain command and the request's stamp. The parser tests cover checksum and
 * sync errors, stamp unwrapping, the separate telemetry and reply queues, and recovery from false
 * frames in noise. The pty tests cover start and stop, hang-up reporting, Transceive's retries and
 * stamp matching, raw sessions, and a minute at full line rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimFrame.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr int ComNumber = 4;
constexpr int Baud = 115200;

// The 0x80 bit marks a telemetry frame; Reply below sends its command without it.
Bytes Telemetry(std::uint8_t type, int stamp, const Bytes& payload)
{
    return sim::EncodeSimFrame(static_cast<std::uint8_t>(0x80 | type), stamp, payload);
}

Bytes Reply(std::uint8_t command, int stamp, const Bytes& payload)
{
    return sim::EncodeSimFrame(command, stamp, payload);
}

// A clock pinned at one millisecond count, so the stamps a Protocol derives from it are known in
// advance.
class FixedClock : public platform::Clock {
public:
    explicit FixedClock(std::int64_t ms) : ms(ms) {}
    std::int64_t NowMs() const override { return ms; }
    std::int64_t ms;
};

// ---- the parser, fed without a port ----

class ProtocolParser : public ::testing::Test {
protected:
    // Bytes go straight into the parser; these tests never open the port.
    void Feed(const Bytes& bytes) { protocol.ReceiveBytes(bytes); }
    Protocol::FrameQueue TakeTelemetry()
    {
        Protocol::FrameQueue frames;
        protocol.TakeTelemetryFrames(frames);
        return frames;
    }

    RS232 port;
    Protocol protocol{port};
};

TEST_F(ProtocolParser, EmptyTelemetryFrameOfType7WithStamp5)
{
    // Sync 0x42, then 0x00, 0x05 and 0x87 (0x80 over type 7). The last byte, 0x8C, is the sum 0x00
    // + 0x05 + 0x87, and stamp 5 becomes the tick counter.
    Feed({0x42, 0x00, 0x05, 0x87, 0x8C});
    const Protocol::FrameQueue frames = TakeTelemetry();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].cmd, 7);
    EXPECT_EQ(frames[0].ts, 5);
    EXPECT_TRUE(frames[0].payload.empty());
    EXPECT_EQ(protocol.TickCounter(), 5);
}

TEST_F(ProtocolParser, ParseByteReportsEachFramingError)
{
    // Outside a frame, any byte other than the sync byte is reported as NoSync.
    EXPECT_EQ(protocol.ParseByte(0x17), linkstatus::NoSync);
    // The same frame with its last byte one higher, so every byte parses until the final one fails
    // the checksum.
    const Bytes spoilt = {0x42, 0x00, 0x05, 0x87, 0x8D};
    for (std::size_t i = 0; i + 1 < spoilt.size(); ++i)
        EXPECT_EQ(protocol.ParseByte(spoilt[i]), linkstatus::Ok);
    EXPECT_EQ(protocol.ParseByte(spoilt.back()), linkstatus::BadChecksum);
    // The next sync byte starts a fresh frame.
    Feed({0x42, 0x00, 0x05, 0x87, 0x8C});
    EXPECT_EQ(TakeTelemetry().size(), 1u);
}

TEST_F(ProtocolParser, StampsUnwrapAcrossTheWrap)
{
    Feed(Telemetry(1, 1023, {}));
    EXPECT_EQ(protocol.TickCounter(), 1023);
    // The 10-bit stamp wrapped from 1023 to 2, so the counter moves forward 3 ticks, from 1023 to
    // 1026.
    Feed(Telemetry(1, 2, {}));
    EXPECT_EQ(protocol.TickCounter(), 1026);
    const Protocol::FrameQueue frames = TakeTelemetry();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].ts, 1026);
    EXPECT_EQ(frames[1].ts & 0x3FF, 2);
    // Consecutive telemetry frames get consecutive sequence numbers.
    EXPECT_EQ(frames[0].seq + 1, frames[1].seq);
}

TEST_F(ProtocolParser, RepliesLeaveTheTickCounterAlone)
{
    // Our own stamp, echoed in a reply, lies anywhere relative to the autopilot's ticks;
    // unwrapping it with telemetry would add 1024 ticks (10.24 s) to local time.
    Feed(Telemetry(1, 100, {}));
    // The reply's stamp 900 is queued as it is, but the tick counter ignores it.
    Feed(Reply(5, 900, {1, 2, 3}));
    Feed(Telemetry(1, 110, {}));
    EXPECT_EQ(protocol.TickCounter(), 110);

    Protocol::FrameQueue replies;
    protocol.TakeReplies(replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].cmd, 5);
    EXPECT_EQ(replies[0].ts, 900);
    EXPECT_EQ(replies[0].payload, (Bytes{1, 2, 3}));
}

TEST_F(ProtocolParser, EmptyReplyIsQueuedWithOneByte)
{
    // A reply with no payload is still queued with a one-byte payload.
    Feed(Reply(50, 7, {}));
    Protocol::FrameQueue replies;
    protocol.TakeReplies(replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload.size(), 1u);
}

TEST_F(ProtocolParser, AFalseSyncInNoiseLosesNoRealFrameBehindIt)
{
    const Bytes a = Telemetry(11, 100, {1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes b = Telemetry(13, 101, Bytes(30, 0x55));
    const Bytes c = Telemetry(15, 102, Bytes(40, 0x42));
    // A frame whose checksum is one off, with a payload full of sync bytes that could each start a
    // false frame.
    const Bytes badSum = [&] {
        Bytes bytes = Telemetry(3, 7, Bytes(20, 0x42));
        bytes.back() = static_cast<std::uint8_t>(bytes.back() + 1);
        return bytes;
    }();
    const struct {
        const char* name;
        std::vector<Bytes> pieces;
    } cases[] = {
        {"a lone sync byte", {{0x42}, a, b}},
        {"a sync byte just before the real one", {{0x17, 0x42}, a, b}},
        {"a false frame of 63 bytes swallows two frames", {{0x42, 0x3F}, a, b, c}},
        {"a false frame ending inside the real one", {{0x42, 0x02, 0x00}, a, b}},
        {"two false syncs, the second inside the first's frame", {{0x42, 0x10, 0x42, 0x05}, a, b}},
        {"a frame with a bad sum, its payload full of sync bytes", {badSum, a, b}},
        {"noise with sync bytes between every frame", {{0x42, 0x42}, a, {0x00, 0x42, 0x3F}, b, {0x42}, c}},
    };
    for (const auto& test : cases) {
        Bytes stream;
        for (const Bytes& piece : test.pieces)
            stream.insert(stream.end(), piece.begin(), piece.end());
        Feed(stream);
        Feed(Telemetry(1, 200, {}));   // completes whatever false frame may still be open
        std::vector<std::uint8_t> types;
        for (const Protocol::Frame& frame : TakeTelemetry())
            types.push_back(frame.cmd);
        std::vector<std::uint8_t> sent;
        // The expected types: those of the real frames a, b and c in the order fed, taken from the
        // type byte at index 3 without its 0x80 bit, then the closing type 1.
        for (const Bytes& piece : test.pieces)
            if (piece == a || piece == b || piece == c)
                sent.push_back(static_cast<std::uint8_t>(piece[3] & 0x7F));
        sent.push_back(1);
        EXPECT_EQ(types, sent) << test.name;
        Protocol::FrameQueue replies;
        protocol.TakeReplies(replies);
        // No false frame may come out as a reply.
        EXPECT_TRUE(replies.empty()) << test.name;
    }
}

TEST_F(ProtocolParser, NoisyLineLosesNoRealFrameButToAFalseFrameWhoseSumHappensToMatch)
{
    // A fixed seed makes the stream and the cut points the same on every run.
    std::mt19937 random(1234);
    Bytes stream;
    int goodFrames = 0;
    for (int i = 0; i < 2000; ++i) {
        // Two of the four choices give a good frame, one gives noise and one a frame with a bad
        // sum.
        switch (random() % 4) {
        case 0: { // noise between frames, dense with sync bytes, each opening a false frame
            const int n = static_cast<int>(random() % 8);
            for (int k = 0; k < n; ++k)
                stream.push_back(random() % 3 == 0 ? 0x42 : static_cast<std::uint8_t>(random()));
            break;
        }
        case 1: { // a whole frame with a bad sum
            Bytes bad = Telemetry(3, static_cast<int>(random() % 1024), Bytes(random() % 64, 0x42));
            bad.back() = static_cast<std::uint8_t>(bad.back() + 1);
            stream.insert(stream.end(), bad.begin(), bad.end());
            break;
        }
        default: { // a good frame: its number, then bytes full of sync bytes
            Bytes payload(4 + random() % 60, 0x42);
            // The first four payload bytes number the good frame so loss and order can be counted;
            // the rest stay 0x42.
            std::memcpy(payload.data(), &goodFrames, 4);
            const Bytes good = Telemetry(9, goodFrames % 1024, payload);
            stream.insert(stream.end(), good.begin(), good.end());
            ++goodFrames;
            break;
        }
        }
    }
    // Fed in pieces cut anywhere, as reads return them.
    for (std::size_t offset = 0; offset < stream.size();) {
        // Pieces of 1 to 70 bytes; the last one is cut to what remains.
        const std::size_t n = std::min<std::size_t>(1 + random() % 70, stream.size() - offset);
        protocol.ReceiveBytes(std::span<const std::uint8_t>(stream.data() + offset, n));
        offset += n;
    }

    // A false frame whose sum matches by chance (1 in 256) passes for a real one and takes
    // the real frames it swallowed with it; no parser of this protocol can tell the two
    // apart. Every other real frame comes through, in order.
    int next = 0;
    int lost = 0;
    std::size_t forged = 0;
    for (const Protocol::Frame& frame : TakeTelemetry()) {
        int number = -1;
        const bool good = frame.cmd == 9 && frame.payload.size() >= 4 &&
                          std::all_of(frame.payload.begin() + 4, frame.payload.end(), [](auto b) { return b == 0x42; });
        if (good)
            std::memcpy(&number, frame.payload.data(), 4);
        // A good frame numbered at or past the next expected one moves the count on and adds any
        // skipped numbers to lost. Anything else, a repeat or a garbled frame, counts as forged.
        if (good && number >= next && number < goodFrames) {
            lost += number - next;
            next = number + 1;
        } else {
            ++forged;
        }
    }
    lost += goodFrames - next;
    Protocol::FrameQueue replies;
    protocol.TakeReplies(replies);
    forged += replies.size();
    // Each lost frame must be matched by at least one forged frame, and under 2% of good frames
    // may be lost.
    EXPECT_LE(static_cast<std::size_t>(lost), forged);
    EXPECT_LT(lost, goodFrames / 50) << "of " << goodFrames;
}

TEST_F(ProtocolParser, CallbacksRunOncePerTelemetryFrameUntilCleared)
{
    int calls = 0;
    // Both callbacks run for the telemetry frame, giving 1 + 10 = 11, and the reply runs neither.
    protocol.AddFrameCallback([&] { ++calls; });
    protocol.AddFrameCallback([&] { calls += 10; });
    Feed(Telemetry(1, 1, {}));
    Feed(Reply(5, 2, {1}));
    EXPECT_EQ(calls, 11);
    protocol.ClearCallbacks();
    Feed(Telemetry(1, 3, {}));
    EXPECT_EQ(calls, 11);
}

TEST_F(ProtocolParser, BadRequestsAreRefusedBeforeThePortIsAsked)
{
    // 62 bytes, one more than the 61 a frame payload allows.
    const Bytes data(62, 0);
    const struct {
        std::uint8_t cmd;
        int n;
        LinkStatus expected;
    } cases[] = {{5, 62, linkstatus::PayloadTooLong},
                 {101, 0, linkstatus::CommandTooHigh},
                 {5, 61, linkstatus::NotOpen},
                 {100, 0, linkstatus::NotOpen}};
    for (const auto& c : cases) {
        std::uint8_t reply[64];
        int length = -1;
        EXPECT_EQ(protocol.Transceive(c.cmd, data.data(), c.n, reply, length, 150), c.expected);
        EXPECT_EQ(protocol.SendFrame(c.cmd, data.data(), c.n), c.expected);
        // A refused request leaves the reply length untouched.
        EXPECT_EQ(length, -1);
    }
}

// ---- end to end over a pty, through the real RS232, against the simulator ----

class ProtocolOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        autopilot.SetCommandHandler([this](std::uint8_t command, std::span<const std::uint8_t> payload) {
            return Answer(command, payload);
        });
        ASSERT_TRUE(autopilot.Start(ComNumber));
    }
    void TearDown() override
    {
        protocol.Stop();
        autopilot.Stop();
    }

    // Command 15 is send-only; the rest answer with their payload reversed.
    std::optional<Bytes> Answer(std::uint8_t command, std::span<const std::uint8_t> payload)
    {
        // Command 15 gets no reply, so the simulator sends nothing back for it.
        if (command == 15)
            return std::nullopt;
        return Bytes(payload.rbegin(), payload.rend());
    }

    // Polls the telemetry queue every 5 ms for up to 3 s, appending to frames, and reports whether
    // count frames arrived.
    bool WaitForTelemetry(std::size_t count, Protocol::FrameQueue& frames)
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
            Protocol::FrameQueue more;
            protocol.TakeTelemetryFrames(more);
            frames.insert(frames.end(), more.begin(), more.end());
            std::this_thread::sleep_for(5ms);
        }
        return frames.size() >= count;
    }

    SerialTestDir dir;
    sim::AutopilotSim autopilot;
    RS232 port;
    Protocol protocol{port};
};

TEST_F(ProtocolOverPty, StartsStopsAndStartsAgain)
{
    std::atomic<int> calls{0};
    autopilot.SetTelemetrySource([] { return sim::AutopilotSim::TelemetryFrame{2, {1, 2, 3}}; });
    autopilot.SetTelemetryRate(200);

    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    // A second Start on an open link is refused.
    EXPECT_EQ(protocol.Start(ComNumber, Baud), linkstatus::AlreadyOpen);
    protocol.AddFrameCallback([&] { ++calls; });
    Protocol::FrameQueue frames;
    ASSERT_TRUE(WaitForTelemetry(5, frames));
    protocol.ClearCallbacks();
    EXPECT_EQ(protocol.Stop(), linkstatus::Ok);
    EXPECT_EQ(port.isOpen.load(), 0);
    // Stopping a link that is already stopped reports NotOpen.
    EXPECT_EQ(protocol.Stop(), linkstatus::NotOpen);

    const int callsBefore = calls.load();
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    protocol.AddFrameCallback([&] { ++calls; });
    frames.clear();
    ASSERT_TRUE(WaitForTelemetry(5, frames));
    // The callback added after the restart must fire, so calls grows past its count at the stop.
    EXPECT_GT(calls.load(), callsBefore);
    EXPECT_EQ(frames[0].cmd, 2);
    EXPECT_EQ(frames[0].payload, (Bytes{1, 2, 3}));
    protocol.ClearCallbacks();
}

TEST_F(ProtocolOverPty, StopsAndStartsRepeatedlyWhileTelemetryStreams)
{
    // Each stop must end its reader before the port closes, whatever the reader is doing.
    autopilot.SetTelemetrySource([] { return sim::AutopilotSim::TelemetryFrame{3, Bytes(40, 0x42)}; });
    autopilot.SetTelemetryRate(1000);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok) << i;
        // Zero to 3 ms between start and stop catches the reader at different points of its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        ASSERT_EQ(protocol.Stop(), linkstatus::Ok) << i;
        ASSERT_EQ(port.isOpen.load(), 0);
    }
}

TEST_F(ProtocolOverPty, AHangUpIsReportedOnceAndTheNextStartForgetsIt)
{
    autopilot.SetTelemetrySource([] { return sim::AutopilotSim::TelemetryFrame{2, {1, 2, 3}}; });
    autopilot.SetTelemetryRate(200);
    std::atomic<int> lost{0};
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    protocol.SetLinkLostCallback([&] { ++lost; });
    Protocol::FrameQueue frames;
    ASSERT_TRUE(WaitForTelemetry(3, frames));
    EXPECT_FALSE(protocol.LinkLost());

    autopilot.Stop();   // the pty's master closes under the running reader
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (lost.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // Another 50 ms gives a second report time to arrive, so the count of exactly 1 is meaningful.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(lost.load(), 1);
    EXPECT_TRUE(protocol.LinkLost());
    EXPECT_EQ(port.isOpen.load(), 1) << "the owner stops the link, not the reader";
    protocol.ClearCallbacks();
    EXPECT_EQ(protocol.Stop(), linkstatus::Ok);
    EXPECT_TRUE(protocol.LinkLost()) << "a stop leaves the report for its owner";

    // The simulator restarts first, since the next Start opens its pty.
    ASSERT_TRUE(autopilot.Start(ComNumber));
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    EXPECT_FALSE(protocol.LinkLost());
    frames.clear();
    EXPECT_TRUE(WaitForTelemetry(3, frames));
}

TEST_F(ProtocolOverPty, RequestGetsTheReplyWithItsStamp)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    // The payload includes a sync byte, and the handler answers with the payload reversed.
    const Bytes request = {1, 2, 3, 0x42, 0x11, 0x13};
    std::uint8_t reply[64] = {};
    int length = 0;
    ASSERT_EQ(protocol.Transceive(47, request.data(), static_cast<int>(request.size()), reply, length, 150),
              linkstatus::Ok);
    EXPECT_EQ(Bytes(reply, reply + length), Bytes(request.rbegin(), request.rend()));

    const std::vector<sim::AutopilotSim::Request> log = autopilot.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, 47);
    EXPECT_EQ(log[0].payload, request);
}

TEST_F(ProtocolOverPty, StampsComeFromTheLinkClock)
{
    FixedClock clock(123450);
    Protocol pinned(port, clock);
    ASSERT_EQ(pinned.Start(ComNumber, Baud), linkstatus::Ok);
    const std::uint8_t byte = 1;
    std::uint8_t reply[64];
    int length = 0;
    EXPECT_EQ(pinned.Transceive(5, &byte, 1, reply, length, 150), linkstatus::Ok);
    ASSERT_EQ(pinned.SendFrame(15, &byte, 1), linkstatus::Ok);
    ASSERT_TRUE(autopilot.WaitForRequests(2, 2s));
    for (const auto& request : autopilot.Requests())
        EXPECT_EQ(request.stamp, (123450 / 10) % 1024);
    pinned.Stop();
}

TEST_F(ProtocolOverPty, LostRepliesAreRetriedThreeTimesThenGive15)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    const std::uint8_t byte = 9;
    std::uint8_t reply[64];
    int length = 0;

    // Two dropped replies cost two attempts, and the third succeeds.
    autopilot.DropReplies(5, 2);
    EXPECT_EQ(protocol.Transceive(5, &byte, 1, reply, length, 100), linkstatus::Ok);
    EXPECT_EQ(autopilot.Requests().size(), 3u);

    autopilot.ClearRequests();
    autopilot.DropReplies(5, 3);
    const auto start = std::chrono::steady_clock::now();
    // Three drops use up every attempt.
    EXPECT_EQ(protocol.Transceive(5, &byte, 1, reply, length, 100), linkstatus::NoReply);
    // Three attempts of 100 ms each, and not more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 600ms);
    EXPECT_EQ(autopilot.Requests().size(), 3u);
}

TEST_F(ProtocolOverPty, LateRepliesAreNotUsed)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    // Each reply comes 250 ms after its request, past the 100 ms attempt, so all three attempts
    // time out and no late reply is taken.
    autopilot.SetReplyDelay(250ms);
    const std::uint8_t byte = 9;
    std::uint8_t reply[64];
    int length = 0;
    EXPECT_EQ(protocol.Transceive(5, &byte, 1, reply, length, 100), linkstatus::NoReply);
    EXPECT_EQ(autopilot.Requests().size(), 3u);
}

TEST_F(ProtocolOverPty, AReplyWithAnotherStampDoesNotEndTheWait)
{
    // A stray reply comes at once; the one with our stamp follows within the same attempt.
    autopilot.SetCommandHandler([this](std::uint8_t command, std::span<const std::uint8_t> payload) {
        // The stamp of the last logged request; the stray reply uses a stamp 7 higher, kept within
        // 10 bits.
        const int stamp = autopilot.Requests().back().stamp;
        autopilot.WriteRaw(Reply(command, (stamp + 7) & 0x3FF, {0xEE}));
        return std::optional<Bytes>(Bytes(payload.rbegin(), payload.rend()));
    });
    autopilot.SetReplyDelay(40ms);
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    const Bytes request = {1, 2};
    std::uint8_t reply[64] = {};
    int length = 0;
    ASSERT_EQ(protocol.Transceive(5, request.data(), 2, reply, length, 150), linkstatus::Ok);
    EXPECT_EQ(Bytes(reply, reply + length), (Bytes{2, 1}));
    // The stray reply cost no attempt: only one request was sent.
    EXPECT_EQ(autopilot.Requests().size(), 1u);
}

TEST_F(ProtocolOverPty, SpoiltRepliesCostAnAttempt)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    const std::uint8_t byte = 9;
    std::uint8_t reply[64];
    int length = 0;
    struct Spoil {
        const char* name;
        std::function<void()> apply;
    };
    // Each fault spoils one reply, so the call succeeds on its second attempt.
    const Spoil spoils[] = {{"wrong stamp", [&] { autopilot.SpoilStamps(1); }},
                            {"bad checksum", [&] { autopilot.SpoilChecksums(1); }},
                            {"split writes and noise", [&] {
                                 autopilot.SetSplitWrites(true);
                                 autopilot.SetNoise(5);
                                 autopilot.SetSyncInPayloads(true);
                                 // Split writes, noise and sync bytes in payloads must cost no
                                 // attempt of their own; only the one dropped reply does.
                                 autopilot.DropReplies(5, 1);
                             }}};
    for (const Spoil& spoil : spoils) {
        autopilot.ClearRequests();
        spoil.apply();
        EXPECT_EQ(protocol.Transceive(5, &byte, 1, reply, length, 100), linkstatus::Ok) << spoil.name;
        EXPECT_EQ(autopilot.Requests().size(), 2u) << spoil.name;
        // Clears the faults so the next spoil starts from a clean simulator.
        autopilot.ResetFaults();
    }
}

TEST_F(ProtocolOverPty, NoiseWithSyncBytesBetweenFramesLosesNoRealFrame)
{
    constexpr std::uint32_t NoisyFrames = 400;
    constexpr std::uint32_t CleanFrames = 5;   // close whatever false frame the noise left open
    const Bytes tail(8, 0xA5);
    // The source lives on the server thread until the fixture stops the simulator, so it
    // owns its state.
    autopilot.SetTelemetrySource([this, tail, next = std::uint32_t{0}]() mutable
                                 -> std::optional<sim::AutopilotSim::TelemetryFrame> {
        // After the noisy frames the noise stops, so the clean frames close any false frame it
        // opened; past them the source returns nothing.
        if (next == NoisyFrames)
            autopilot.SetNoise(0);
        if (next >= NoisyFrames + CleanFrames)
            return std::nullopt;
        sim::AutopilotSim::TelemetryFrame frame{9, Bytes(4)};
        std::memcpy(frame.payload.data(), &next, 4);
        frame.payload.insert(frame.payload.end(), tail.begin(), tail.end());
        ++next;
        return frame;
    });
    autopilot.SetNoise(16, true);
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    autopilot.SetTelemetryRate(1000);

    std::vector<std::uint32_t> numbers;
    std::size_t forged = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((numbers.empty() || numbers.back() + 1 < NoisyFrames + CleanFrames) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        Protocol::FrameQueue frames;
        protocol.TakeTelemetryFrames(frames);
        for (const Protocol::Frame& frame : frames) {
            std::uint32_t number = 0;
            // A real frame has type 9, 12 payload bytes and the 0xA5 tail; anything else gets the
            // number ~0u and counts as forged.
            if (frame.cmd == 9 && frame.payload.size() == 12 && std::equal(tail.begin(), tail.end(), frame.payload.begin() + 4))
                std::memcpy(&number, frame.payload.data(), 4);
            else
                number = ~0u;
            // Numbers must rise, so repeats and out-of-range numbers count as forged.
            if (number < NoisyFrames + CleanFrames && (numbers.empty() || number > numbers.back()))
                numbers.push_back(number);
            else
                ++forged;
        }
    }
    Protocol::FrameQueue replies;
    protocol.TakeReplies(replies);
    forged += replies.size();
    // Only a false frame whose sum matched by chance (1 in 256) may have taken real ones: at
    // most 67 bytes, so at most three of these frames, 33 bytes apart with their noise.
    const std::size_t lost = NoisyFrames + CleanFrames - numbers.size();
    EXPECT_LE(lost, 3 * forged);
    EXPECT_LT(lost, 10u) << "of " << NoisyFrames;
}

TEST_F(ProtocolOverPty, ReplyShorterThanAskedIsAFailureAndALongOneStaysInItsBuffer)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    const Bytes request = {1, 2, 3, 4};
    std::uint8_t reply[8];
    int length = 0;

    // Three replies each two bytes short. The minimum length 4 passed to Transceive makes each one
    // a failed attempt, so all three fail with NoReply and the reply buffer stays untouched.
    autopilot.ChangeReplyLengths(3, -2);
    std::fill(std::begin(reply), std::end(reply), 0xEE);
    EXPECT_EQ(protocol.Transceive(5, request.data(), 4, std::span(reply, 4), length, 100, 4), linkstatus::NoReply);
    EXPECT_EQ(reply[0], 0xEE);

    // A reply 30 bytes longer is cut to the 4-byte span, and reply[4] beyond it keeps 0xEE.
    autopilot.ChangeReplyLengths(1, 30);
    EXPECT_EQ(protocol.Transceive(5, request.data(), 4, std::span(reply, 4), length, 100, 4), linkstatus::Ok);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Bytes(reply, reply + 4), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(reply[4], 0xEE);
}

TEST_F(ProtocolOverPty, AClosedPortAnswers1AtOnce)
{
    const std::uint8_t byte = 1;
    std::uint8_t reply[64];
    int length = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(protocol.Transceive(5, &byte, 1, reply, length, 150), linkstatus::NotOpen);
    EXPECT_EQ(protocol.SendFrame(15, &byte, 1), linkstatus::NotOpen);
    // NotOpen comes back at once, without waiting out the 150 ms timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(protocol.BeginRawSession(), linkstatus::NotOpen);
}

TEST_F(ProtocolOverPty, SendOnlyFramesReachTheAutopilot)
{
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    // A payload of twelve sync bytes.
    const Bytes position(12, 0x42);
    ASSERT_EQ(protocol.SendFrame(15, position.data(), 12), linkstatus::Ok);
    ASSERT_TRUE(autopilot.WaitForRequests(1, 2s));
    EXPECT_EQ(autopilot.Requests()[0].payload, position);
}

TEST_F(ProtocolOverPty, RawSessionTakesTheBytesAndTheParserStartsCleanAfterIt)
{
    autopilot.SetTelemetryRate(0);
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    // Half a frame before the session leaves the parser mid-frame; the whole frame in the same
    // write tells when the reader has taken both.
    Bytes before = Telemetry(4, 70, {1});
    before.insert(before.end(), {0x42, 0x03, 0x10, 0x85});
    autopilot.WriteRaw(before);
    Protocol::FrameQueue first;
    ASSERT_TRUE(WaitForTelemetry(1, first));

    ASSERT_EQ(protocol.BeginRawSession(), linkstatus::Ok);
    autopilot.SetRawMode([this](std::span<const std::uint8_t> bytes) {
        if (Bytes(bytes.begin(), bytes.end()) == Bytes{'+', '+', '+'})
            autopilot.WriteRaw(Bytes{'O', 'K', '\r'});
    });
    const Bytes escape = {'+', '+', '+'};
    ASSERT_EQ(protocol.WriteRaw(escape.data(), escape.size()), linkstatus::Ok);
    Bytes received;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // Reads until the echo of the escape or a final "OK\r" appears, or 3 s pass.
    while (std::chrono::steady_clock::now() < deadline &&
           std::search(received.begin(), received.end(), escape.begin(), escape.end()) == received.end() &&
           (received.size() < 3 || !std::equal(received.end() - 3, received.end(), "OK\r"))) {
        std::uint8_t buffer[16];
        const std::size_t n = protocol.ReadRaw(buffer, sizeof buffer, 100);
        received.insert(received.end(), buffer, buffer + n);
    }
    ASSERT_GE(received.size(), 3u);
    EXPECT_TRUE(std::equal(received.end() - 3, received.end(), "OK\r"));
    Protocol::FrameQueue none;
    // Bytes read during the raw session never reach the telemetry queue.
    protocol.TakeTelemetryFrames(none);
    EXPECT_TRUE(none.empty());
    protocol.EndRawSession();
    autopilot.ClearRawMode();

    // After EndRawSession the half frame is forgotten, so this frame parses whole instead of being
    // taken as the rest of the half frame.
    autopilot.WriteRaw(Telemetry(4, 77, {5, 6}));
    Protocol::FrameQueue frames;
    ASSERT_TRUE(WaitForTelemetry(1, frames));
    EXPECT_EQ(frames[0].cmd, 4);
    EXPECT_EQ(frames[0].payload, (Bytes{5, 6}));
}

// The one long test (about a minute): telemetry at the most a 115200-baud line carries.
class ProtocolLongRun : public ProtocolOverPty {};

TEST_F(ProtocolLongRun, ReaderLosesNoTelemetryFrameInAMinuteAtFullLineRate)
{
    constexpr int PayloadBytes = 20;
    // 115200 baud at 10 bits per byte is 11520 bytes a second; divided by the bytes in one frame,
    // that gives the most frames a second.
    constexpr double Rate = 11520.0 / (PayloadBytes + Protocol::FrameOverhead);
    constexpr int Seconds = 60;
    autopilot.SetTelemetrySource([next = std::uint32_t{0}]() mutable {
        sim::AutopilotSim::TelemetryFrame frame{1, Bytes(PayloadBytes, 0x42)};
        std::memcpy(frame.payload.data(), &next, 4);
        ++next;
        return frame;
    });
    ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    autopilot.SetTelemetryRate(Rate);

    std::uint32_t expected = 0;
    std::uint64_t received = 0;
    bool ordered = true;
    auto drain = [&] {
        Protocol::FrameQueue frames;
        protocol.TakeTelemetryFrames(frames);
        for (const Protocol::Frame& frame : frames) {
            std::uint32_t number = 0;
            // A frame of the wrong size gets the number 0, which breaks the order check unless 0
            // was the number expected.
            if (frame.payload.size() == PayloadBytes)
                std::memcpy(&number, frame.payload.data(), 4);
            // ordered stays true only while each frame is one past the one before.
            ordered = ordered && number == expected;
            expected = number + 1;
            ++received;
        }
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        drain();
    }
    // Stops sending, then waits up to 3 s for frames still in flight.
    autopilot.SetTelemetryRate(0);
    const auto settle = std::chrono::steady_clock::now() + 3s;
    while (received < autopilot.TelemetryFramesSent() && std::chrono::steady_clock::now() < settle) {
        std::this_thread::sleep_for(20ms);
        drain();
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, autopilot.TelemetryFramesSent());
    // At least 90% of the nominal rate over the minute.
    EXPECT_GT(received, static_cast<std::uint64_t>(Rate * Seconds * 0.9));
}

} // namespace
