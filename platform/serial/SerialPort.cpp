/*
 * Drives one serial device through a POSIX file descriptor: OpenDevice opens and locks it,
 * Configure sets raw 8N1 and the speed, Read and Write move bytes, and Close releases it. The
 * descriptor and the hung-up flag are atomics, so a reading thread and a writing thread each load
 * them without a lock. Read turns each failure into a pause of waitMs, so a polling loop keeps its
 * pace, and records a hang-up in hungUp. A table of device families maps COM numbers to /dev paths
 * and back.
 */
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// The termios Bxxx constant of a rate, or B0 for any rate without one, which Configure takes as
// the signal to set the rate through SetCustomBaud; for example 250000 gives B0.
speed_t StandardSpeed(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    default: return B0;
    }
}

// Milliseconds of the monotonic clock, so Write's deadline does not move when the wall clock is
// set.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A failed read takes as long as a quiet one, so a caller polling a dead device does not spin.
bool PauseAndFail(int waitMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return false;
}

} // namespace

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::OpenDevice(const std::string& path)
{
    // Closing first releases a previously opened device and its flock and clears hungUp before the
    // new open.
    Close();
    // O_NONBLOCK keeps open, read and write from blocking (they return EAGAIN instead); O_NOCTTY
    // keeps the device from becoming the controlling terminal.
    const int device = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0)
        return false;
    // The COM port was opened without sharing: a second program on the same device would
    // steal half of every frame.
    if (::flock(device, LOCK_EX | LOCK_NB) != 0 || !::isatty(device)) {
        ::close(device);
        return false;
    }
    // Stored only after the lock and tty checks pass, so IsOpen never reports a device that was
    // rejected.
    fd.store(device);
    return true;
}

bool SerialPort::Configure(int baud)
{
    const int device = fd.load();
    if (device < 0)
        return false;
    termios settings{};
    if (::tcgetattr(device, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN and VTIME of 0 make read return at once with whatever is buffered; Read does its
    // waiting in poll instead.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t speed = StandardSpeed(baud);
    // Only standard rates go through cfset*speed; for any other rate the attributes are applied
    // with the old speed and SetCustomBaud then overrides it.
    if (speed != B0) {
        ::cfsetispeed(&settings, speed);
        ::cfsetospeed(&settings, speed);
    }
    if (::tcsetattr(device, TCSANOW, &settings) != 0)
        return false;
    // A standard rate succeeds once tcsetattr does; otherwise the result is that of the termios2
    // call.
    return speed != B0 || SetCustomBaud(device, baud);
}

void SerialPort::Close()
{
    // exchange takes the descriptor and leaves -1 in one step, so IsOpen turns false before the
    // close and the descriptor is closed only once.
    const int device = fd.exchange(-1);
    if (device >= 0)
        ::close(device);
    hungUp.store(false);
}

bool SerialPort::HangUp(int waitMs)
{
    // The flag is set before the pause, so HungUp is already true while the failing Read is still
    // waiting.
    hungUp.store(true);
    return PauseAndFail(waitMs);
}

bool SerialPort::Read(std::uint8_t* buffer, std::size_t max, std::size_t& count, int waitMs)
{
    // count is reset first, so every false return and every quiet true return leaves it at 0.
    count = 0;
    const int device = fd.load();
    if (device < 0)
        return PauseAndFail(waitMs);
    pollfd waiting{device, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, waitMs);
    // An interrupted poll counts as a quiet wait with no bytes; any other poll error pauses and
    // fails.
    if (ready < 0)
        return errno == EINTR || PauseAndFail(waitMs);
    // Timeout: nothing arrived within waitMs, a success with count 0.
    if (ready == 0)
        return true;
    // A hung-up tty (an unplugged adapter, a pseudo-terminal whose master closed) polls
    // readable and hung up at once, fails FIONREAD with EIO and reads end of file, for ever.
    // Each failure pauses as a quiet device would, and HungUp tells the caller to stop.
    if ((waiting.revents & POLLIN) == 0)
        return (waiting.revents & (POLLHUP | POLLERR)) != 0 ? HangUp(waitMs) : PauseAndFail(waitMs);
    int waitingBytes = 0;
    // FIONREAD gives how many bytes the driver holds, so read asks for no more than that, capped
    // at max.
    if (::ioctl(device, FIONREAD, &waitingBytes) != 0)
        return errno == EIO ? HangUp(waitMs) : PauseAndFail(waitMs);
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(waitingBytes), max);
    if (wanted == 0)
        return (waiting.revents & POLLHUP) != 0 ? HangUp(waitMs) : true;
    const ssize_t got = ::read(device, buffer, wanted);
    // End of file from a tty that polled readable means the other side is gone.
    if (got == 0 || (got < 0 && errno == EIO))
        return HangUp(waitMs);
    if (got < 0)
        return errno == EAGAIN || errno == EINTR || PauseAndFail(waitMs);
    count = static_cast<std::size_t>(got);
    return true;
}

bool SerialPort::Write(const std::uint8_t* data, std::size_t n)
{
    const int device = fd.load();
    if (device < 0)
        return false;
    // The budget grows with the length: 10 bytes get 50 + 5 * 10 = 100 ms, counted from the first
    // attempt.
    const std::int64_t deadline = SteadyMs() + 50 + 5 * static_cast<std::int64_t>(n);
    std::size_t written = 0;
    while (written < n) {
        const ssize_t put = ::write(device, data + written, n - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        // A zero-byte write, EAGAIN and EINTR all fall through to wait for room; any other error
        // fails at once.
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const std::int64_t left = deadline - SteadyMs();
        if (left <= 0)
            return false;
        pollfd room{device, POLLOUT, 0};
        // Waits for room for at most the time left; the loop then retries the write, and an
        // interrupted poll just retries.
        if (::poll(&room, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

namespace {

// COM numbers firstCom through firstCom + count - 1 map to prefix0 through prefix(count - 1).
struct DeviceFamily {
    const char* prefix;
    int firstCom;
    int count;
};

// For example COM35 is in the second family: 35 - 33 = 2 gives /dev/ttyUSB2.
constexpr DeviceFamily deviceFamilies[] = {{"/dev/ttyS", 1, 32}, {"/dev/ttyUSB", 33, 32}, {"/dev/ttyACM", 65, 34}};

// A device number of one to three digits and nothing else, or -1.
int DeviceNumber(std::string_view text)
{
    // Capping the length at three digits keeps n at most 999, so the sum cannot overflow.
    if (text.empty() || text.size() > 3)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::string ComDevicePath(int comNumber)
{
    // A non-empty QBRGS_SERIAL_DIR replaces the whole map, for any number including 0 and negative
    // ones.
    if (const char* dir = std::getenv("QBRGS_SERIAL_DIR"); dir != nullptr && *dir != '\0')
        return std::string(dir) + "/COM" + std::to_string(comNumber);
    for (const DeviceFamily& family : deviceFamilies)
        if (comNumber >= family.firstCom && comNumber < family.firstCom + family.count)
            return family.prefix + std::to_string(comNumber - family.firstCom);
    // Empty for numbers outside every family, such as 0 or 99.
    return {};
}

int ComNumberOfDevice(const std::string& path)
{
    const std::string_view view(path);
    const std::size_t slash = view.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : view.substr(0, slash);
    // Any folder other than exactly /dev is read as a folder of COMn names; a bare name without a
    // slash is read the same way.
    if (folder != "/dev") {
        // A folder like $QBRGS_SERIAL_DIR names its ports COMn.
        const std::string_view name = view.substr(slash == std::string_view::npos ? 0 : slash + 1);
        if (!name.starts_with("COM"))
            return 0;
        const int n = DeviceNumber(name.substr(3));
        // "COM7" gives 7; "COM0", "COM", "COM1234" and "COMx" give 0.
        return n >= 1 ? n : 0;
    }
    for (const DeviceFamily& family : deviceFamilies) {
        if (!view.starts_with(family.prefix))
            continue;
        // "/dev/ttyUSB2" gives 33 + 2 = 35; "/dev/ttyUSB40" is past the family's 32 devices and
        // yields 0.
        const int n = DeviceNumber(view.substr(std::string_view(family.prefix).size()));
        if (n >= 0 && n < family.count)
            return family.firstCom + n;
    }
    return 0;
}

} // namespace platform
