/*
 * Runs the frame link over an RS232. Start opens the port and starts ReadLoop on a thread, and
 * ReadLoop feeds each read chunk byte by byte through Consume and the ParseByte state machine.
 * HandleFrame then routes each complete frame by bit 7 of its command: set bits go to the
 * telemetry queue and wake the frame callbacks, and clear bits go to the reply queue and wake
 * Transceive. Transceive stamps each request with the clock and takes only the reply that echoes
 * that stamp. During a raw session ReadLoop queues bytes for ReadRaw instead, and Finish stores
 * each public call's result for Status.
 */
#include "link/Protocol.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/DebugStream.h"
#include "link/RS232.h"

namespace {

// One read takes at most a maximal frame, so a frame is parsed the moment it is complete.
constexpr std::size_t ReadChunk = Protocol::MaxReceivePayload + Protocol::FrameOverhead;

} // namespace

Protocol::Protocol(RS232& port, const platform::Clock& clock) : port(port), clock(clock) {}

Protocol::~Protocol()
{
    // The port is left open here; RS232's own destructor closes it.
    stopRequested.store(true);
    if (readerThread.joinable())
        readerThread.join();
}

LinkStatus Protocol::Finish(LinkStatus result)
{
    // Stores the outcome of the latest public call for Status, then passes it through unchanged.
    status.store(result);
    return result;
}

int Protocol::FreshStamp() const
{
    // The stamp counts 10-ms ticks modulo 1024: at 123456 ms it is 12345 % 1024 = 57.
    return static_cast<int>((clock.NowMs() / 10) % StampModulo);
}

LinkStatus Protocol::Start(int portNumber, int baud)
{
    const LinkStatus opened = port.Open(portNumber, baud);
    // On an open failure no reader thread is started.
    if (opened != linkstatus::Ok)
        return Finish(opened);
    // A stop always joins, but a start after a stop of a never-opened port may find the old
    // thread object still joinable.
    if (readerThread.joinable())
        readerThread.join();
    // These are reset before the thread starts, so the new reader does not see the previous Stop's
    // request or a half-parsed frame.
    stopRequested.store(false);
    linkLost.store(false);
    parserState = 0;
    {
        std::lock_guard guard(replyLock);
        // A signal left over from the previous run would let the first Transceive skip its wait.
        replySignalled = false;
    }
    readerThread = std::thread(&Protocol::ReadLoop, this);
    return Finish(linkstatus::Ok);
}

LinkStatus Protocol::Stop()
{
    // The result is taken before anything is closed, so a Stop on a closed port reports NotOpen.
    const LinkStatus result = port.isOpen.load() != 0 ? linkstatus::Ok : linkstatus::NotOpen;
    // The reader must be gone before the port closes: closing under a running read could hand
    // the descriptor number to another file the reader would then read.
    stopRequested.store(true);
    if (readerThread.joinable())
        readerThread.join();
    // Stopping also ends any raw session, so the next Start parses frames.
    rawSession.store(false);
    if (result == linkstatus::Ok)
        port.Close();
    return Finish(result);
}

LinkStatus Protocol::BuildFrame(int stamp, std::uint8_t cmd, const std::uint8_t* data, int n)
{
    // This is checked before any byte of txBuffer is written.
    if (cmd > MaxCommand)
        return linkstatus::CommandTooHigh;
    txBuffer[0] = SyncByte;
    // n fits in the low 6 bits because n is at most 61. Bits 8 and 9 of the stamp go into the top
    // two bits: stamp 677 with n = 3 gives 0x83, then 0xA5.
    txBuffer[1] = static_cast<std::uint8_t>(n | ((stamp >> 2) & 0xC0));
    txBuffer[2] = static_cast<std::uint8_t>(stamp & 0xFF);
    txBuffer[3] = cmd;
    // The sum covers the length, stamp and command bytes, then the payload, all modulo 256.
    std::uint8_t sum = static_cast<std::uint8_t>(txBuffer[1] + txBuffer[2] + cmd);
    for (int i = 0; i < n; ++i) {
        txBuffer[4 + i] = data[i];
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    // The sum lands at index 4 + n, so the frame is n + FrameOverhead bytes long.
    txBuffer[4 + n] = sum;
    return linkstatus::Ok;
}

LinkStatus Protocol::SendBuilt(std::uint8_t cmd, const std::uint8_t* data, int n, int& stamp)
{
    // The stamp is set before any check so that the caller always has the value the frame would
    // carry.
    stamp = FreshStamp();
    if (n < 0 || n > MaxSendPayload)
        return linkstatus::PayloadTooLong;
    const LinkStatus built = BuildFrame(stamp, cmd, data, n);
    if (built != linkstatus::Ok)
        return built;
    if (port.isOpen.load() == 0)
        return linkstatus::NotOpen;
    // n + 5 is at most 66, so the one-byte length cannot overflow.
    return port.Write(txBuffer, static_cast<std::uint8_t>(n + FrameOverhead));
}

LinkStatus Protocol::SendFrame(std::uint8_t cmd, const std::uint8_t* data, int n)
{
    int stamp = 0;
    return Finish(SendBuilt(cmd, data, n, stamp));
}

LinkStatus Protocol::Transceive(std::uint8_t cmd, const std::uint8_t* data, int n, std::span<std::uint8_t> reply,
                                int& replyLength, int timeoutMs, int minReplyLength)
{
    using SteadyClock = std::chrono::steady_clock;
    LinkStatus result = linkstatus::NoReply;
    // A local queue: every TakeReplies empties it first, so replies that did not match are
    // dropped.
    FrameQueue replies;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // Replies still queued answer earlier requests; they can only confuse this one.
        TakeReplies(replies);
        int stamp = 0;
        const LinkStatus sent = SendBuilt(cmd, data, n, stamp);
        // These three failures would repeat on every attempt, so they end the exchange at once.
        // Any other send error is kept and the next attempt tries again.
        if (sent == linkstatus::PayloadTooLong || sent == linkstatus::CommandTooHigh || sent == linkstatus::NotOpen)
            return Finish(sent);
        if (sent != linkstatus::Ok) {
            result = sent;
            continue;
        }
        // Each attempt draws a fresh stamp, so a late answer to an earlier attempt is matched only
        // if its stamp happens to be the same.
        DebugStream() << "Transceive frame, sent frame with time stamp " << stamp;

        const auto start = SteadyClock::now();
        // One deadline serves every wait of the attempt, so repeated wake-ups do not extend it.
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        result = linkstatus::NoReply;
        for (;;) {
            {
                std::unique_lock guard(replyLock);
                // The predicate ignores spurious wakeups. Clearing the flag makes the next pass
                // wait for a newer reply.
                replyEvent.wait_until(guard, deadline, [this] { return replySignalled; });
                replySignalled = false;
            }
            TakeReplies(replies);
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
            const auto match = std::find_if(replies.begin(), replies.end(), [&](const Frame& frame) {
                DebugStream() << "Transceive frame, analyzing frame, time stamp is " << (frame.ts & 0x3FF)
                              << " timeout is " << elapsed << " [ms]";
                // Only the low 10 bits are compared, because FreshStamp never exceeds 1023.
                return (frame.ts & 0x3FF) == stamp;
            });
            if (match != replies.end()) {
                // A match found after the timeout ends this attempt with NoReply, and the request
                // is sent again.
                if (elapsed >= timeoutMs)
                    break;
                // Copying by the peer's length would leave stale bytes behind a short reply
                // and run past the caller's buffer with a long one.
                if (static_cast<int>(match->payload.size()) < minReplyLength) {
                    DebugStream() << "Transceive frame, reply too short: " << match->payload.size();
                    // A too-short reply is treated like no reply: the attempt ends and the request
                    // is resent.
                    break;
                }
                const std::size_t copied = std::min(match->payload.size(), reply.size());
                std::copy_n(match->payload.begin(), copied, reply.begin());
                replyLength = static_cast<int>(copied);
                // Kept so the caller can tell a padded empty reply from a reply of one 0x00 byte.
                lastReplyWireLength = static_cast<int>(match->wireLength);
                return Finish(linkstatus::Ok);
            }
            // With no match yet and time left, the loop waits again under the same deadline.
            if (elapsed >= timeoutMs)
                break;
        }
    }
    // After all attempts fail this is NoReply, or the last write error.
    return Finish(result);
}

void Protocol::TakeTelemetryFrames(FrameQueue& frames)
{
    frames.clear();
    std::lock_guard guard(telemetryLock);
    // Swapping under the lock hands over the whole queue without copying and holds the reader up
    // only briefly.
    frames.swap(telemetryQueue);
}

void Protocol::TakeReplies(FrameQueue& replies)
{
    replies.clear();
    std::lock_guard guard(replyLock);
    replies.swap(replyQueue);
}

void Protocol::AddFrameCallback(FrameCallback callback)
{
    // The telemetry lock keeps the list from changing while the reader runs the callbacks.
    std::lock_guard guard(telemetryLock);
    callbacks.push_back(std::move(callback));
}

void Protocol::ClearCallbacks()
{
    std::lock_guard guard(telemetryLock);
    callbacks.clear();
    // Both callback kinds are cleared under one lock, so a callback never runs half-cleared.
    linkLostCallback = nullptr;
}

void Protocol::SetLinkLostCallback(FrameCallback callback)
{
    std::lock_guard guard(telemetryLock);
    linkLostCallback = std::move(callback);
}

LinkStatus Protocol::BeginRawSession()
{
    // A raw session needs the reader running, because the reader is the only thread that reads the
    // port.
    if (port.isOpen.load() == 0 || !readerThread.joinable())
        return Finish(linkstatus::NotOpen);
    {
        std::lock_guard guard(rawLock);
        // Bytes from an earlier session must not reach the new reader of ReadRaw.
        rawQueue.clear();
    }
    rawSession.store(true);
    return Finish(linkstatus::Ok);
}

void Protocol::EndRawSession()
{
    // The flag drops first, so the reader stops adding bytes before the queue is emptied.
    rawSession.store(false);
    std::lock_guard guard(rawLock);
    rawQueue.clear();
}

std::size_t Protocol::ReadRaw(std::uint8_t* buffer, std::size_t max, int timeoutMs)
{
    std::unique_lock guard(rawLock);
    // Returns as soon as one byte is queued; on timeout count is 0.
    rawArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !rawQueue.empty(); });
    const std::size_t count = std::min(max, rawQueue.size());
    std::copy_n(rawQueue.begin(), count, buffer);
    rawQueue.erase(rawQueue.begin(), rawQueue.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

LinkStatus Protocol::WriteRaw(const std::uint8_t* data, std::size_t n)
{
    if (port.isOpen.load() == 0)
        return Finish(linkstatus::NotOpen);
    // This writes to the handle directly because RS232::Write takes its length as one byte.
    return Finish(port.handle.Write(data, n) ? linkstatus::Ok : linkstatus::WriteFailed);
}

void Protocol::ReadLoop()
{
    if (port.isOpen.load() == 0)
        return;
    std::uint8_t buffer[ReadChunk];
    while (!stopRequested.load()) {
        std::size_t count = 0;
        // The loop rechecks stopRequested after every read, and each read waits only briefly, so
        // Stop's join does not hang.
        if (port.Read(buffer, sizeof buffer, count) != linkstatus::Ok) {
            // A hung-up device never reads again; polling it would only burn the processor
            // while the owner goes on showing a live link.
            if (port.handle.HungUp()) {
                ReportLinkLost();
                return;
            }
            continue;
        }
        if (rawSession.load()) {
            // Whatever the parser held belongs to the frames before the session.
            parserState = 0;
            if (count > 0) {
                std::lock_guard guard(rawLock);
                rawQueue.insert(rawQueue.end(), buffer, buffer + count);
                rawArrived.notify_all();
            }
            continue;
        }
        ReceiveBytes(std::span<const std::uint8_t>(buffer, count));
    }
}

void Protocol::ReceiveBytes(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes)
        Consume(byte);
}

void Protocol::Consume(std::uint8_t byte)
{
    const LinkStatus result = ParseByte(byte);
    // Only a checksum byte that matches returns Ok with the state back at 0, so this is a complete
    // frame.
    if (result == linkstatus::Ok && parserState == 0) {
        HandleFrame();
        return;
    }
    if (result != linkstatus::BadChecksum)
        return;
    // A 0x42 in line noise opens a false frame whose length swallows the real frame behind
    // it; dropping all its bytes would lose that frame each time. So the search for a sync
    // byte starts again right after the one that failed. Each pass scans a shorter tail, so
    // the nesting ends within a frame's length.
    std::uint8_t again[sizeof rxBytes];
    // This is a copy because the nested Consume calls overwrite rxBytes and rxByteCount. rxBytes
    // starts after the sync byte, so the rescan begins right behind it.
    const int count = rxByteCount;
    std::copy_n(rxBytes, count, again);
    for (int i = 0; i < count; ++i)
        Consume(again[i]);
}

LinkStatus Protocol::ParseByte(std::uint8_t byte)
{
    LinkStatus result = linkstatus::Ok;
    // Recording comes before the switch, so the sync byte is left out and the sum byte in state 5
    // is included.
    if (parserState >= 1 && parserState <= 5)
        rxBytes[rxByteCount++] = byte;
    switch (parserState) {
    case 0:
        if (byte == SyncByte) {
            parserState = 1;
            rxByteCount = 0;
        } else {
            result = linkstatus::NoSync;
        }
        break;
    case 1:
        // Six bits allow at most 63 bytes, which rxPayload holds.
        rxLength = byte & 0x3F;
        // The top two bits become bits 8 and 9 of the stamp: 0x83 gives 512, and low byte 0xA5
        // then makes 677.
        rxStamp = (byte >> 6) * 256;
        frameSum = byte;
        parserState = 2;
        break;
    case 2:
        rxStamp |= byte;
        frameSum = static_cast<std::uint8_t>(frameSum + byte);
        parserState = 3;
        break;
    case 3:
        rxCommand = byte;
        rxPosition = 0;
        frameSum = static_cast<std::uint8_t>(frameSum + byte);
        // With no payload the next byte is the sum.
        parserState = rxLength == 0 ? 5 : 4;
        break;
    case 4:
        rxPayload[rxPosition++] = byte;
        frameSum = static_cast<std::uint8_t>(frameSum + byte);
        if (rxPosition >= rxLength)
            parserState = 5;
        break;
    case 5:
        parserState = 0;
        // The state is already back at 0 either way, so the parser looks for a new sync byte.
        if (byte != frameSum)
            result = linkstatus::BadChecksum;
        break;
    default:
        parserState = 0;
        result = linkstatus::BadParserState;
        break;
    }
    // Only a report: each byte overwrites it, and no other data is passed through it.
    status.store(result, std::memory_order_relaxed);
    return result;
}

void Protocol::HandleFrame()
{
    std::vector<std::uint8_t> payload(rxPayload, rxPayload + rxPosition);
    // The length is taken before an empty reply is padded.
    const std::size_t wireLength = payload.size();
    if ((rxCommand & 0x80) != 0) {
        // The first telemetry frame seeds the counter with its raw stamp. Later frames add the
        // forward distance modulo 1024, so last 1020 and new 4 add 8.
        if (lastRawStamp == -1)
            tickCounter.store(rxStamp);
        else
            tickCounter.fetch_add((rxStamp - lastRawStamp + StampModulo) % StampModulo);
        lastRawStamp = rxStamp;
        std::lock_guard guard(telemetryLock);
        telemetryQueue.push_back(Frame{telemetrySeq++, static_cast<std::uint8_t>(rxCommand & 0x7F),
                                       tickCounter.load(), std::move(payload), wireLength});
        // Still under telemetryLock, which is the lock the header requires for callbacks.
        NotifyCallbacks();
        return;
    }
    // A reply echoes our own stamp, so it keeps that stamp and leaves the tick counter alone.
    if (payload.empty())
        payload.assign(1, 0);
    DebugStream() << "Thread: received frame, time stamp " << rxStamp;
    std::lock_guard guard(replyLock);
    replyQueue.push_back(Frame{replySeq++, rxCommand, rxStamp, std::move(payload), wireLength});
    replySignalled = true;
    // The flag is set under replyLock, so a Transceive between its take and its wait still sees
    // it.
    replyEvent.notify_all();
}

void Protocol::ReportLinkLost()
{
    // Set before the callback runs, so LinkLost already reads true inside it.
    linkLost.store(true);
    DebugStream() << "Thread: the port hung up, reader ends";
    std::lock_guard guard(telemetryLock);
    if (linkLostCallback)
        linkLostCallback();
}

void Protocol::NotifyCallbacks()
{
    // Only ever called with telemetryLock held.
    for (const FrameCallback& callback : callbacks)
        callback();
}
