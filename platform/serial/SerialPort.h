#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One serial device through termios: opened non-blocking and exclusive, raw 8N1 without
// software flow control (frames carry 0x11 and 0x13). Only a tty is ever configured or
// written. A read may run on one thread while another writes; Open and Close must not run
// while either is in progress.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device read/write, takes an exclusive flock and checks that it is a tty.
    // False (and closed) when any step fails.
    bool OpenDevice(const std::string& path);

    // Raw mode, 8 data bits, no parity, one stop bit, receiver on, modem lines ignored,
    // at any speed (ones without a Bxxx constant through termios2).
    bool Configure(int baud);

    void Close();
    bool IsOpen() const { return fd.load() >= 0; }

    // Waits at most waitMs for input, then reads what the driver holds, at most max bytes.
    // False when the port is closed or the device failed (after the same wait, so a caller
    // polling a dead device does not spin).
    bool Read(std::uint8_t* buffer, std::size_t max, std::size_t& count, int waitMs = 1);

    // True once a read found the device hung up (a pulled adapter, a pseudo-terminal whose
    // other side closed): it never reads again, and only a new open of the device path can
    // lead to a live one. Cleared by OpenDevice and Close.
    bool HungUp() const { return hungUp.load(); }

    // Writes all n bytes within 50 + 5 * n ms; false when they did not all go out in time.
    bool Write(const std::uint8_t* data, std::size_t n);

private:
    bool HangUp(int waitMs);

    std::atomic<int> fd{-1};
    std::atomic<bool> hungUp{false};
};

// The device path of COM n: COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31,
// COM65-98 /dev/ttyACM0-33; with QBRGS_SERIAL_DIR set, $QBRGS_SERIAL_DIR/COMn. Empty for a
// number outside the map.
std::string ComDevicePath(int comNumber);

// The reverse of the map: the COM number of a device path (a /dev/ttyS, ttyUSB or ttyACM
// device, or a COMn link in any other folder), 0 for a path that is no COM port.
int ComNumberOfDevice(const std::string& path);

// Sets an arbitrary speed through termios2/BOTHER (kept apart: <asm/termbits.h> clashes with
// <termios.h>).
bool SetCustomBaud(int fd, int baud);

} // namespace platform
