#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tools/autopilot-sim/Pty.h"
#include "tools/autopilot-sim/SimFrame.h"

namespace sim {

// The simulated autopilot on a pseudo-terminal. A server thread parses the ground station's
// frames with the simulator's own parser (it is the test oracle, so it shares no code with
// link/Protocol), logs every request, asks the command handler for the reply, applies the
// fault knobs, and streams telemetry from the telemetry source at the set rate.
//
// Every public member may be called from any thread. The hooks run on the server thread and
// may call the setters of this class (a handler for command 50 calls SetTelemetryEnabled, one
// for the bootloader command sets a raw mode).
class AutopilotSim {
public:
    // The answer to one request: the reply payload, or nullopt for a send-only command.
    // The reply is sent with the request's stamp.
    using CommandHandler =
        std::function<std::optional<std::vector<std::uint8_t>>(std::uint8_t command, std::span<const std::uint8_t> payload)>;

    struct TelemetryFrame {
        std::uint8_t type = 0;                // 0..127; bit 7 is set on the wire
        std::vector<std::uint8_t> payload;    // at most 63 bytes
    };
    // The next telemetry frame to stream; nullopt skips this slot.
    using TelemetrySource = std::function<std::optional<TelemetryFrame>()>;

    // A mode that takes the incoming bytes raw, without frames (bootloader, radio-modem command
    // mode). While one is set no frames are parsed and no telemetry is streamed; it answers
    // through WriteRaw.
    using RawMode = std::function<void(std::span<const std::uint8_t> bytes)>;

    struct Request {
        std::uint8_t command = 0;
        int stamp = 0;
        std::vector<std::uint8_t> payload;
    };

    AutopilotSim();
    ~AutopilotSim();
    AutopilotSim(const AutopilotSim&) = delete;
    AutopilotSim& operator=(const AutopilotSim&) = delete;

    // Opens the pty (with QBRGS_SERIAL_DIR set, links $QBRGS_SERIAL_DIR/COMn to its slave) and
    // starts the server thread. False when the pty or the link cannot be made.
    bool Start(int comNumber);
    void Stop();
    // The path the ground station opens: the COMn link, or the slave itself without one.
    std::string DevicePath() const;

    void SetCommandHandler(CommandHandler handler);
    void SetTelemetrySource(TelemetrySource source);
    // Frames per second; 0 stops the stream.
    void SetTelemetryRate(double hz);
    // The autopilot's own switch (command 50); the stream runs when enabled and rate > 0.
    void SetTelemetryEnabled(bool enabled);
    bool TelemetryEnabled() const;
    // Telemetry frames written so far.
    std::uint64_t TelemetryFramesSent() const;

    void SetRawMode(RawMode mode);
    void ClearRawMode();
    // While no raw mode is set, the byte sequence trigger in the incoming stream sets mode as
    // the raw mode (the radio modem's "AT+++\r"); the bytes after it go to mode.
    void SetRawModeTrigger(std::vector<std::uint8_t> trigger, RawMode mode);
    void WriteRaw(std::span<const std::uint8_t> bytes);

    // Every request received, in order.
    std::vector<Request> Requests() const;
    void ClearRequests();
    // Waits at most timeout until count requests have been logged.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Fault knobs. "Next k" knobs count down with each reply they spoil.
    void DropReplies(std::uint8_t command, int count);          // no reply to the next k of command
    void SetReplyDelay(std::chrono::milliseconds delay);         // every reply this late (0 = off)
    void SpoilStamps(int count);                                 // next k replies carry stamp + 1
    void SpoilChecksums(int count);                              // next k replies with a wrong sum
    void ChangeReplyLengths(int count, int delta);               // next k replies delta bytes shorter/longer
    // Random bytes before each frame: without sync bytes, or with them (each then opens a false
    // frame that may swallow the real frame behind it).
    void SetNoise(int bytesBeforeEachFrame, bool withSyncBytes = false);
    void SetSyncInPayloads(bool on);                             // last payload byte of each frame = 0x42
    void SetSplitWrites(bool on);                                // each frame written in small pieces
    void ResetFaults();

private:
    struct Faults {
        std::map<std::uint8_t, int> drops;
        std::chrono::milliseconds delay{0};
        int spoiltStamps = 0;
        int spoiltChecksums = 0;
        int lengthChanges = 0;
        int lengthDelta = 0;
        int noiseBytes = 0;
        bool noiseWithSync = false;
        bool syncInPayloads = false;
        bool splitWrites = false;
    };
    struct PendingReply {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    void ServerLoop();
    void HandleRequest(const SimFrame& frame);
    // Takes the lock: follows the raw-mode trigger; the mode when byte completes it.
    std::shared_ptr<RawMode> MatchTrigger(std::uint8_t byte);
    void StreamTelemetry(std::chrono::steady_clock::time_point now);
    void SendPendingReplies(std::chrono::steady_clock::time_point now);
    // Under lock: applies and counts down the knobs that spoil this frame.
    std::vector<std::uint8_t> EncodeWithFaults(std::uint8_t commandByte, int stamp,
                                               std::vector<std::uint8_t> payload, bool isReply);
    void WriteFrame(const std::vector<std::uint8_t>& bytes, bool split);
    int OwnStamp() const;

    Pty pty;
    std::string linkPath;
    std::thread server;
    std::atomic<bool> stopping{false};

    mutable std::mutex lock;           // guards everything below
    mutable std::condition_variable requestLogged;
    // Shared, so the server thread calls a hook outside the lock without copying its state.
    std::shared_ptr<CommandHandler> handler;
    std::shared_ptr<TelemetrySource> telemetrySource;
    std::shared_ptr<RawMode> rawMode;
    std::vector<std::uint8_t> rawTrigger;
    std::shared_ptr<RawMode> triggeredMode;
    std::size_t triggerMatched = 0;
    double telemetryRate = 0;
    bool telemetryEnabled = true;
    std::uint64_t telemetrySent = 0;
    std::chrono::steady_clock::time_point nextTelemetry{};
    std::vector<Request> requests;
    std::vector<PendingReply> pending;
    Faults faults;
    std::uint32_t noiseState = 0x2545F491u;
    bool parserResetPending = false;

    std::mutex writeLock;              // one frame or raw block at a time on the master
    SimFrameParser parser;             // server thread only
};

} // namespace sim
