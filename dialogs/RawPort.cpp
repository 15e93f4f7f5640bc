/*
 * Gives a dialog that speaks no frames one byte pipe, whose route depends on session. After a
 * successful Begin, Write and Read go through the protocol's raw calls; otherwise they go straight
 * to the RS232 port, and only while it reports open. End releases the raw session and also runs
 * from the destructor, so the link is not left in raw mode. Exchange builds a request/answer round
 * trip from Clear, Write and Read, with a deadline and a quiet gap as its two time limits.
 */
#include "dialogs/RawPort.h"

#include "link/Protocol.h"
#include "link/RS232.h"

#include <algorithm>
#include <chrono>
#include <thread>

RawPort::RawPort(Protocol& protocol, RS232& port)
    : protocol(protocol)
    , port(port)
{
}

RawPort::~RawPort()
{
    End();
}

void RawPort::Begin()
{
    // Calling Begin twice opens no second session. A refused session leaves session false, so the
    // direct-port path stays in use.
    if (!session)
        session = protocol.BeginRawSession() == linkstatus::Ok;
}

void RawPort::End()
{
    if (session)
        protocol.EndRawSession();
    session = false;
}

bool RawPort::IsOpen() const
{
    return port.isOpen.load() != 0;
}

bool RawPort::Write(const std::uint8_t* data, std::size_t n)
{
    if (session)
        return protocol.WriteRaw(data, n) == linkstatus::Ok;
    if (!IsOpen())
        return false;
    // RS232::Write takes at most 255 bytes at a time.
    for (std::size_t done = 0; done < n;) {
        // Data goes out in chunks of at most 255 bytes: 600 bytes become 255, 255 and 90.
        const auto part = static_cast<std::uint8_t>(std::min<std::size_t>(n - done, 255));
        if (port.Write(data + done, part) != linkstatus::Ok)
            return false;
        done += part;
    }
    return true;
}

std::size_t RawPort::Read(std::uint8_t* buffer, std::size_t max, int timeoutMs)
{
    if (session)
        return protocol.ReadRaw(buffer, max, timeoutMs);
    if (!IsOpen()) {
        // Waiting out the time keeps a reader's loop from spinning on a closed port.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t count = 0;
        // A read error is a closed or broken port; back off instead of spinning on it.
        if (port.Read(buffer, max, count) != linkstatus::Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Returns as soon as any bytes arrive, so one call may give fewer than max. A timeout of 0
        // makes a single attempt, which Clear relies on to drain without waiting.
        if (count > 0 || std::chrono::steady_clock::now() >= deadline)
            return count;
    }
}

void RawPort::Clear()
{
    std::uint8_t buffer[64];
    while (Read(buffer, sizeof buffer, 0) > 0) {
    }
}

bool RawPort::Exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& answer, std::size_t max,
                       int quietMs, int deadlineMs)
{
    answer.clear();
    if (!session && !IsOpen())
        return false;
    Clear();
    if (!Write(request.data(), request.size()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::uint8_t buffer[64];
    while (answer.size() < max) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Until the first byte the whole deadline may pass; after it, a quiet gap ends the answer.
        const int wait = answer.empty() ? static_cast<int>(left) : std::min(quietMs, static_cast<int>(left));
        const std::size_t count = Read(buffer, std::min(sizeof buffer, max - answer.size()), wait);
        // Before the first byte, an empty read keeps waiting until the deadline; after data, it
        // means the quiet gap has passed. True is returned even when nothing arrived, so callers
        // must check the size of answer.
        if (count == 0) {
            if (!answer.empty())
                break;
            continue;
        }
        answer.insert(answer.end(), buffer, buffer + count);
    }
    return true;
}
