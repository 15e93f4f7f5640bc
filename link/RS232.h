#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "link/LinkStatus.h"
#include "platform/serial/SerialPort.h"

// The one COM port of the application. The frame protocol opens it when the link starts,
// reads it on its reader thread and writes frames through it; the radio-modem dialog and the
// modem test read and write it directly while the link is stopped (while it runs they go
// through Protocol's raw session, so only one thread ever reads the port).
class RS232 {
public:
    RS232() = default;
    virtual ~RS232();
    RS232(const RS232&) = delete;
    RS232& operator=(const RS232&) = delete;

    // 0, 2 (the device could not be opened or configured) or 19 (already open).
    LinkStatus Open(int port, int baud);

    // The device-open step: 0, or 18 when the COM port cannot be opened exclusively as a tty.
    LinkStatus OpenByNumber(int port, platform::SerialPort& device);

    // 0, 1 (not open) or 5 (not all n bytes written within 50 + 5 * n ms).
    LinkStatus Write(const std::uint8_t* buffer, std::uint8_t n);

    // Waits up to 1 ms, then reads what the driver holds, at most max bytes: 0 or 6.
    LinkStatus Read(std::uint8_t* buffer, std::size_t max, std::size_t& count);

    // Closes the device and clears isOpen. Only after every reader of the port has ended.
    void Close();

    std::uint8_t openResult = 0;
    std::atomic<int> isOpen{0};
    int portNumber = 1;
    platform::SerialPort handle;
};
