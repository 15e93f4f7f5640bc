#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "link/LinkStatus.h"
#include "platform/clock/Clock.h"

class RS232;

// The frame protocol over the application's RS232: a reader thread that parses what the
// autopilot sends into a telemetry queue and a reply queue, the request/reply exchange, and a
// raw session that hands the port's incoming bytes to a caller that speaks no frames.
//
// Frame: 0x42, n | (stamp >> 2 & 0xC0), stamp & 0xFF, command, n payload bytes, the sum of
// bytes 1 .. 3 + n modulo 256. Stamps count 10-ms ticks modulo 1024.
class Protocol {
public:
    struct Frame {
        int seq = 0;                       // running number of its queue
        std::uint8_t cmd = 0;              // command byte without bit 7 (a telemetry type)
        int ts = 0;                        // telemetry: tickCounter; reply: its raw 10-bit stamp
        std::vector<std::uint8_t> payload;
        // How many payload bytes came on the wire: an empty reply is queued padded to one
        // 0x00 byte, and only this tells it from a one-byte reply of 0x00.
        std::size_t wireLength = 0;
    };
    using FrameQueue = std::vector<Frame>;
    using FrameCallback = std::function<void()>;

    static constexpr std::uint8_t SyncByte = 0x42;
    static constexpr int MaxSendPayload = 61;
    static constexpr int MaxReceivePayload = 63;
    static constexpr int MaxCommand = 100;
    static constexpr int FrameOverhead = 5;
    static constexpr int StampModulo = 1024;
    static constexpr int Attempts = 3;

    explicit Protocol(RS232& port, const platform::Clock& clock = platform::SteadyClock::Instance());
    virtual ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // Opens COM port at baud and begins a reader thread: 0, or the open result 2 or 19.
    LinkStatus Start(int port, int baud);
    // Ends the reader thread, then closes the port: 0 if it was open, 1 if not.
    LinkStatus Stop();

    // Sends cmd with data[0..n) and waits up to timeoutMs per attempt, three attempts, for the
    // reply that echoes the stamp. On 0 the first min(reply length, reply.size()) payload
    // bytes are in reply and replyLength says how many; a reply with fewer than
    // minReplyLength bytes does not count as an answer. Results: 0, 1, 3, 4, 5 or 15.
    // One exchange at a time (callers guarantee it).
    LinkStatus Transceive(std::uint8_t cmd, const std::uint8_t* data, int n, std::span<std::uint8_t> reply,
                          int& replyLength, int timeoutMs, int minReplyLength = 0);

    // Sends one frame, awaits nothing: 0, 1, 3, 4 or 5.
    LinkStatus SendFrame(std::uint8_t cmd, const std::uint8_t* data, int n);

    // Hand over every frame queued so far, oldest first; frames is emptied first.
    void TakeTelemetryFrames(FrameQueue& frames);
    void TakeReplies(FrameQueue& replies);

    // Callbacks run on the reader thread under the telemetry lock, once per telemetry frame:
    // they must return at once and must not call back into Protocol.
    void AddFrameCallback(FrameCallback callback);
    // Clears the frame callbacks and the link-lost callback.
    void ClearCallbacks();

    // Runs once on the reader thread, under the telemetry lock like the frame callbacks, when
    // the port hung up (the peer died, the adapter was pulled); the reader ends right after
    // it, so the owner stops the link on its own thread.
    void SetLinkLostCallback(FrameCallback callback);
    // True from the reader's hang-up until the next Start.
    bool LinkLost() const { return linkLost.load(); }

    // Raw session: while it lasts the reader thread queues the port's bytes for ReadRaw instead
    // of parsing frames; afterwards the parser starts clean. BeginRawSession gives 1 when the
    // link is not running (the caller then uses RS232 directly).
    LinkStatus BeginRawSession();
    void EndRawSession();
    // Takes up to max bytes, waiting at most timeoutMs for the first; returns how many.
    std::size_t ReadRaw(std::uint8_t* buffer, std::size_t max, int timeoutMs);
    // 0, 1 or 5, as RS232::Write, for any length.
    LinkStatus WriteRaw(const std::uint8_t* data, std::size_t n);

    // What the reader thread does with the bytes of each read: parse them and queue the
    // complete frames; the bytes of a frame that fails its sum are scanned again from the one
    // after its sync byte. Public so the parser runs without a port (tests, fuzzing); only
    // one thread may feed it, so not while the link runs.
    void ReceiveBytes(std::span<const std::uint8_t> bytes);

    // One step of the receive state machine: 0, 7, 9 or 10. A frame is complete when it
    // returns 0 and parserState is back at 0.
    LinkStatus ParseByte(std::uint8_t byte);

    // The wire length of the reply the last successful Transceive took (see Frame::wireLength);
    // same thread as Transceive.
    int LastReplyWireLength() const { return lastReplyWireLength; }

    int TickCounter() const { return tickCounter.load(); }
    LinkStatus Status() const { return status.load(); }

private:
    LinkStatus BuildFrame(int stamp, std::uint8_t cmd, const std::uint8_t* data, int n);
    LinkStatus SendBuilt(std::uint8_t cmd, const std::uint8_t* data, int n, int& stamp);
    LinkStatus Finish(LinkStatus result);
    int FreshStamp() const;
    void ReadLoop();
    // ParseByte, then a complete frame handled, or a failed one's bytes scanned again.
    void Consume(std::uint8_t byte);
    void HandleFrame();
    void NotifyCallbacks();
    void ReportLinkLost();

    RS232& port;
    const platform::Clock& clock;

    int lastReplyWireLength = 0;
    std::uint8_t txBuffer[MaxSendPayload + FrameOverhead + 2] = {};
    std::thread readerThread;
    std::atomic<LinkStatus> status{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> linkLost{false};

    // Receive state machine; only the reader (or whoever feeds ReceiveBytes) touches it.
    int parserState = 0;
    std::uint8_t frameSum = 0;
    int rxLength = 0;
    int rxPosition = 0;
    int rxStamp = 0;
    std::uint8_t rxCommand = 0;
    std::uint8_t rxPayload[MaxReceivePayload + 1] = {};
    // Every byte of the frame being received after its sync byte, its sum included: where a
    // false sync opened the frame, the real frames it swallowed are in here.
    std::uint8_t rxBytes[MaxReceivePayload + FrameOverhead] = {};
    int rxByteCount = 0;

    int telemetrySeq = 0;
    int replySeq = 0;
    // Only telemetry frames advance it: a reply echoes our own stamp, which says nothing of the
    // autopilot's time.
    std::atomic<int> tickCounter{0};
    int lastRawStamp = -1;

    std::mutex telemetryLock;
    FrameQueue telemetryQueue;
    std::vector<FrameCallback> callbacks;
    FrameCallback linkLostCallback;

    std::mutex replyLock;
    FrameQueue replyQueue;
    std::condition_variable replyEvent;
    bool replySignalled = false;

    std::atomic<bool> rawSession{false};
    std::mutex rawLock;
    std::condition_variable rawArrived;
    std::deque<std::uint8_t> rawQueue;
};
