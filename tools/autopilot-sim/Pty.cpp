/*
 * Opens a pseudo-terminal pair in raw mode and moves bytes through its master end. Both ends stay
 * open until Close, both are close-on-exec, and the master is non-blocking. Read waits with poll
 * and then does one read; Write loops until every byte is out, waiting briefly whenever the buffer
 * is full.
 */
#include "tools/autopilot-sim/Pty.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

Pty::~Pty()
{
    Close();
}

bool Pty::Open()
{
    // Closing first lets Open be called again without leaking the previous pair.
    Close();
    termios raw{};
    ::cfmakeraw(&raw);
    // CLOCAL makes the line ignore modem control signals, and CREAD enables the receiver.
    raw.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        // openpty may leave the descriptors undefined on failure, so they are reset and IsOpen
        // reports false.
        master = slave = -1;
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    slavePath = name;
    return true;
}

void Pty::Close()
{
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    master = slave = -1;
    slavePath.clear();
}

std::size_t Pty::Read(std::uint8_t* buffer, std::size_t max, int waitMs)
{
    if (master < 0)
        return 0;
    pollfd waiting{master, POLLIN, 0};
    // A poll result of 0 means time-out and a negative one means error. A single read may return
    // fewer than max bytes.
    if (::poll(&waiting, 1, waitMs) <= 0 || (waiting.revents & POLLIN) == 0)
        return 0;
    const ssize_t got = ::read(master, buffer, max);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool Pty::Write(const std::uint8_t* data, std::size_t n)
{
    if (master < 0)
        return false;
    std::size_t written = 0;
    // Counts fruitless tries since the last progress. Any successful write resets it, so only a
    // stall of about 20 waits of up to 10 ms each ends the loop.
    int idlePolls = 0;
    while (written < n) {
        const ssize_t put = ::write(master, data + written, n - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            idlePolls = 0;
            continue;
        }
        // EINTR and EAGAIN count as a full buffer; any other error is reported as failure at once.
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // A full buffer: the ground station reads slowly, so wait for room, but not forever:
        // with nobody reading the bytes are dropped, as on a line with nobody listening.
        if (++idlePolls > 20)
            return false;
        pollfd room{master, POLLOUT, 0};
        ::poll(&room, 1, 10);
    }
    return true;
}

} // namespace sim
