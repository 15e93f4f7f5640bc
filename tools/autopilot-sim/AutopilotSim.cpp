/*
 * Runs the simulated autopilot's server side: Start opens the pty, optionally links a COMn path to
 * it, and launches ServerLoop. ServerLoop reads incoming bytes and passes them to a raw mode, or
 * through the trigger matcher and frame parser into HandleRequest; on every pass it also flushes
 * delayed replies and streams due telemetry. `lock` guards the hooks, fault counters, request log
 * and reply queue, and each hook is copied out as a shared_ptr and called outside it so the hook
 * can call the setters again. Writes to the master are serialized separately by `writeLock`, so
 * encoding never waits on a slow write.
 */
#include "tools/autopilot-sim/AutopilotSim.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Catching up after a stall sends at most this many telemetry frames at once, and a
// schedule more than a second behind starts afresh, as the autopilot's own would.
constexpr int MaxTelemetryBurst = 50;

} // namespace

AutopilotSim::AutopilotSim() = default;

AutopilotSim::~AutopilotSim()
{
    // Joins the server thread before pty and the hooks are destroyed, since the loop still reads
    // them.
    Stop();
}

bool AutopilotSim::Start(int comNumber)
{
    // A second Start first tears down the previous thread, link and pty, so only one server ever
    // runs.
    Stop();
    if (!pty.Open())
        return false;
    // An empty variable counts as unset; DevicePath then returns the slave path itself.
    if (const char* dir = std::getenv("QBRGS_SERIAL_DIR"); dir != nullptr && *dir != '\0') {
        // For dir "/tmp/s" and comNumber 3 this gives "/tmp/s/COM3"; any existing entry there is
        // unlinked first because symlink fails when the path exists.
        linkPath = std::string(dir) + "/COM" + std::to_string(comNumber);
        ::unlink(linkPath.c_str());
        if (::symlink(pty.SlavePath().c_str(), linkPath.c_str()) != 0) {
            // Undoes the half-made state so DevicePath and a later Stop see no link and a closed
            // pty.
            linkPath.clear();
            pty.Close();
            return false;
        }
    }
    // Bytes left from a previous session must not prefix the first frame; the thread is not
    // running yet, so this does not race with it.
    parser.Reset();
    // Must be cleared before the thread starts, or ServerLoop would exit at once after the Stop
    // above.
    stopping.store(false);
    server = std::thread(&AutopilotSim::ServerLoop, this);
    return true;
}

void AutopilotSim::Stop()
{
    // The loop checks this flag once per pass, so join waits at most for one Read plus one round
    // of replies and telemetry.
    stopping.store(true);
    if (server.joinable())
        server.join();
    if (!linkPath.empty())
        ::unlink(linkPath.c_str());
    linkPath.clear();
    pty.Close();
}

std::string AutopilotSim::DevicePath() const
{
    return linkPath.empty() ? pty.SlavePath() : linkPath;
}

void AutopilotSim::SetCommandHandler(CommandHandler newHandler)
{
    std::lock_guard guard(lock);
    // An empty function is stored as nullptr so the server thread's null check skips it; a handler
    // already copied by that thread keeps running to completion.
    handler = newHandler ? std::make_shared<CommandHandler>(std::move(newHandler)) : nullptr;
}

void AutopilotSim::SetTelemetrySource(TelemetrySource source)
{
    std::lock_guard guard(lock);
    telemetrySource = source ? std::make_shared<TelemetrySource>(std::move(source)) : nullptr;
}

void AutopilotSim::SetTelemetryRate(double hz)
{
    std::lock_guard guard(lock);
    telemetryRate = hz;
    // Clearing the schedule makes StreamTelemetry restart it from now at the new period instead of
    // catching up at the old one.
    nextTelemetry = {};
}

void AutopilotSim::SetTelemetryEnabled(bool enabled)
{
    std::lock_guard guard(lock);
    telemetryEnabled = enabled;
}

bool AutopilotSim::TelemetryEnabled() const
{
    std::lock_guard guard(lock);
    return telemetryEnabled;
}

std::uint64_t AutopilotSim::TelemetryFramesSent() const
{
    std::lock_guard guard(lock);
    return telemetrySent;
}

void AutopilotSim::SetRawMode(RawMode mode)
{
    std::lock_guard guard(lock);
    rawMode = mode ? std::make_shared<RawMode>(std::move(mode)) : nullptr;
}

void AutopilotSim::ClearRawMode()
{
    std::lock_guard guard(lock);
    rawMode = nullptr;
    // Bytes the mode left half-parsed must not start a frame; the parser belongs to the server
    // thread, so it starts clean at the next frame byte it sees.
    parserResetPending = true;
}

void AutopilotSim::SetRawModeTrigger(std::vector<std::uint8_t> trigger, RawMode mode)
{
    std::lock_guard guard(lock);
    rawTrigger = std::move(trigger);
    triggeredMode = mode ? std::make_shared<RawMode>(std::move(mode)) : nullptr;
    // A new trigger starts matching from its first byte.
    triggerMatched = 0;
}

void AutopilotSim::WriteRaw(std::span<const std::uint8_t> bytes)
{
    // Shares writeLock with WriteFrame, so raw bytes never land inside a split frame.
    std::lock_guard guard(writeLock);
    pty.Write(bytes.data(), bytes.size());
}

std::vector<AutopilotSim::Request> AutopilotSim::Requests() const
{
    std::lock_guard guard(lock);
    return requests;
}

void AutopilotSim::ClearRequests()
{
    std::lock_guard guard(lock);
    requests.clear();
}

bool AutopilotSim::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(lock);
    // Returns the predicate's final value: true once count entries exist, false on timeout; count
    // 0 is true at once. ClearRequests lowers the size this compares against.
    return requestLogged.wait_for(guard, timeout, [&] { return requests.size() >= count; });
}

void AutopilotSim::DropReplies(std::uint8_t command, int count)
{
    std::lock_guard guard(lock);
    // Overwrites any earlier count for this command; zero or less means no drops.
    faults.drops[command] = count;
}

void AutopilotSim::SetReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard guard(lock);
    faults.delay = delay;
}

void AutopilotSim::SpoilStamps(int count)
{
    std::lock_guard guard(lock);
    faults.spoiltStamps = count;
}

void AutopilotSim::SpoilChecksums(int count)
{
    std::lock_guard guard(lock);
    faults.spoiltChecksums = count;
}

void AutopilotSim::ChangeReplyLengths(int count, int delta)
{
    std::lock_guard guard(lock);
    faults.lengthChanges = count;
    faults.lengthDelta = delta;
}

void AutopilotSim::SetNoise(int bytesBeforeEachFrame, bool withSyncBytes)
{
    std::lock_guard guard(lock);
    faults.noiseBytes = bytesBeforeEachFrame;
    faults.noiseWithSync = withSyncBytes;
}

void AutopilotSim::SetSyncInPayloads(bool on)
{
    std::lock_guard guard(lock);
    faults.syncInPayloads = on;
}

void AutopilotSim::SetSplitWrites(bool on)
{
    std::lock_guard guard(lock);
    faults.splitWrites = on;
}

void AutopilotSim::ResetFaults()
{
    std::lock_guard guard(lock);
    faults = Faults{};
}

int AutopilotSim::OwnStamp() const
{
    static const auto origin = SteadyClock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - origin).count();
    // Ten-millisecond ticks wrapped to 10 bits: 12345 ms gives 1234 % 1024 = 210.
    return static_cast<int>((ms / 10) % 1024);
}

void AutopilotSim::ServerLoop()
{
    std::uint8_t buffer[256];
    while (!stopping.load()) {
        const std::size_t count = pty.Read(buffer, sizeof buffer, 1);
        if (count > 0) {
            std::shared_ptr<RawMode> mode;
            {
                std::lock_guard guard(lock);
                // The mode and the pending reset are read once per chunk, so a mode set by a hook
                // during this chunk takes effect from the next one.
                mode = rawMode;
                if (parserResetPending)
                    parser.Reset();
                parserResetPending = false;
            }
            if (mode) {
                (*mode)(std::span<const std::uint8_t>(buffer, count));
            } else {
                // Bytes go one at a time so the trigger can complete in the middle of a chunk.
                for (std::size_t i = 0; i < count; ++i) {
                    if (std::shared_ptr<RawMode> entered = MatchTrigger(buffer[i])) {
                        (*entered)(std::span<const std::uint8_t>(buffer + i + 1, count - i - 1));
                        // The rest of the chunk already went to the new mode; for a chunk
                        // "xAT+++\rAB" the mode gets "AB", and the break keeps it from also being
                        // parsed as frames.
                        break;
                    }
                    if (std::optional<SimFrame> frame = parser.Push(buffer[i]))
                        HandleRequest(*frame);
                }
            }
        }
        // Replies and telemetry are serviced even when nothing arrived, so their timing depends on
        // Read returning regularly.
        const auto now = SteadyClock::now();
        SendPendingReplies(now);
        StreamTelemetry(now);
    }
}

std::shared_ptr<AutopilotSim::RawMode> AutopilotSim::MatchTrigger(std::uint8_t byte)
{
    std::lock_guard guard(lock);
    // With no trigger or no mode, matching is off and the counter stays as it is.
    if (rawTrigger.empty() || !triggeredMode)
        return nullptr;
    // The trigger has no repeated prefix ("AT+++\r"), so a mismatch restarts the match.
    if (byte == rawTrigger[triggerMatched])
        ++triggerMatched;
    else
        triggerMatched = byte == rawTrigger[0] ? 1 : 0;
    if (triggerMatched < rawTrigger.size())
        return nullptr;
    triggerMatched = 0;
    // Installs the mode itself, so later chunks skip the parser and StreamTelemetry stops
    // streaming.
    rawMode = triggeredMode;
    parserResetPending = true;
    return rawMode;
}

void AutopilotSim::HandleRequest(const SimFrame& frame)
{
    // Telemetry-shaped frames never come from a ground station; a real autopilot ignores them.
    if ((frame.commandByte & 0x80) != 0)
        return;
    std::shared_ptr<CommandHandler> answer;
    {
        std::lock_guard guard(lock);
        // Logged before the handler runs, so requests whose reply is dropped, delayed or absent
        // still count for WaitForRequests.
        requests.push_back(Request{frame.commandByte, frame.stamp, frame.payload});
        requestLogged.notify_all();
        answer = handler;
    }
    if (!answer)
        return;
    // Called outside the lock, so the handler may call the setters without deadlocking.
    std::optional<std::vector<std::uint8_t>> reply = (*answer)(frame.commandByte, frame.payload);
    if (!reply)
        return;

    std::vector<std::uint8_t> bytes;
    bool split = false;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard guard(lock);
        // operator[] adds a zero entry for unseen commands; a drop discards the reply only after
        // the handler ran, so the handler's side effects still happen.
        if (int& drops = faults.drops[frame.commandByte]; drops > 0) {
            --drops;
            return;
        }
        // Spoil counters are consumed at encode time, so a delayed reply uses them up when queued,
        // not when sent.
        bytes = EncodeWithFaults(frame.commandByte, frame.stamp, std::move(*reply), true);
        split = faults.splitWrites;
        delay = faults.delay;
        if (delay.count() > 0) {
            pending.push_back(PendingReply{SteadyClock::now() + delay, std::move(bytes)});
            return;
        }
    }
    // Written outside `lock`, so a slow split write does not block the setters.
    WriteFrame(bytes, split);
}

void AutopilotSim::SendPendingReplies(SteadyClock::time_point now)
{
    std::vector<PendingReply> due;
    bool split = false;
    {
        std::lock_guard guard(lock);
        // stable_partition keeps queue order, so replies with the same delay leave in request
        // order.
        const auto firstLater = std::stable_partition(pending.begin(), pending.end(),
                                                      [&](const PendingReply& reply) { return reply.due <= now; });
        due.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(firstLater));
        pending.erase(pending.begin(), firstLater);
        split = faults.splitWrites;
    }
    for (const PendingReply& reply : due)
        WriteFrame(reply.bytes, split);
}

void AutopilotSim::StreamTelemetry(SteadyClock::time_point now)
{
    std::shared_ptr<TelemetrySource> source;
    int dueFrames = 0;
    {
        std::lock_guard guard(lock);
        // Each of these conditions clears the schedule, so a resumed stream starts from now
        // without a burst of missed frames.
        if (rawMode || !telemetryEnabled || telemetryRate <= 0 || !telemetrySource) {
            nextTelemetry = {};
            return;
        }
        // For example 50 Hz gives a 20 ms period.
        const auto period = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / telemetryRate));
        // At 50 Hz and 0.5 s behind, about 25 frames go out at once; more than a second behind,
        // the schedule restarts and only one frame is due.
        if (nextTelemetry == SteadyClock::time_point{} || now - nextTelemetry > std::chrono::seconds(1))
            nextTelemetry = now;
        while (nextTelemetry <= now && dueFrames < MaxTelemetryBurst) {
            nextTelemetry += period;
            ++dueFrames;
        }
        source = telemetrySource;
    }
    for (int i = 0; i < dueFrames; ++i) {
        // Called outside the lock; nullopt skips the slot and is not counted as sent.
        std::optional<TelemetryFrame> frame = (*source)();
        if (!frame)
            continue;
        std::vector<std::uint8_t> bytes;
        bool split = false;
        {
            std::lock_guard guard(lock);
            bytes = EncodeWithFaults(static_cast<std::uint8_t>(0x80 | frame->type), OwnStamp(),
                                     std::move(frame->payload), false);
            split = faults.splitWrites;
            ++telemetrySent;
        }
        WriteFrame(bytes, split);
    }
}

std::vector<std::uint8_t> AutopilotSim::EncodeWithFaults(std::uint8_t commandByte, int stamp,
                                                         std::vector<std::uint8_t> payload, bool isReply)
{
    // The stamp wraps at 10 bits: 1023 becomes 0.
    if (isReply && faults.spoiltStamps > 0) {
        --faults.spoiltStamps;
        stamp = (stamp + 1) & 0x3FF;
    }
    if (isReply && faults.lengthChanges > 0) {
        --faults.lengthChanges;
        // A 10-byte payload with delta -12 becomes empty; with delta +60 it becomes 63 bytes, the
        // added bytes zero.
        const int length = std::clamp(static_cast<int>(payload.size()) + faults.lengthDelta, 0, 63);
        payload.resize(static_cast<std::size_t>(length), 0);
    }
    // Telemetry payloads are also cut to 63 bytes.
    if (payload.size() > 63)
        payload.resize(63);
    // Replaces the last byte rather than appending one, so the length is unchanged; empty payloads
    // are left alone.
    if (faults.syncInPayloads && !payload.empty())
        payload.back() = 0x42;
    std::vector<std::uint8_t> frame = EncodeSimFrame(commandByte, stamp, payload);
    if (isReply && faults.spoiltChecksums > 0) {
        --faults.spoiltChecksums;
        // Flips bits in the final byte of the encoded frame.
        frame.back() = static_cast<std::uint8_t>(frame.back() ^ 0x5A);
    }
    if (faults.noiseBytes <= 0)
        return frame;
    std::vector<std::uint8_t> noisy;
    noisy.reserve(frame.size() + static_cast<std::size_t>(faults.noiseBytes));
    // Draws until exactly noiseBytes bytes are kept; with sync bytes excluded, each 0x42 drawn is
    // discarded and drawn again. noiseState carries over between frames, so one instance's whole
    // noise sequence is repeatable.
    while (static_cast<int>(noisy.size()) < faults.noiseBytes) {
        // xorshift: reproducible noise.
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const auto byte = static_cast<std::uint8_t>(noiseState);
        if (byte != 0x42 || faults.noiseWithSync)
            noisy.push_back(byte);
    }
    noisy.insert(noisy.end(), frame.begin(), frame.end());
    return noisy;
}

void AutopilotSim::WriteFrame(const std::vector<std::uint8_t>& bytes, bool split)
{
    std::lock_guard guard(writeLock);
    if (!split) {
        pty.Write(bytes.data(), bytes.size());
        return;
    }
    // Pieces of one to three bytes with a pause between, so the reader sees frames cut at every
    // position.
    std::size_t offset = 0;
    // Piece sizes cycle 1, 2, 3, 1, ...: a 7-byte frame goes out as 1, 2, 3 and 1 bytes.
    std::size_t piece = 1;
    while (offset < bytes.size()) {
        const std::size_t n = std::min(piece, bytes.size() - offset);
        pty.Write(bytes.data() + offset, n);
        offset += n;
        piece = piece % 3 + 1;
        // The pause happens while holding writeLock, so other frames and WriteRaw wait until this
        // frame is complete.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

} // namespace sim
