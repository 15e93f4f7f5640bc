/*
 * Wraps one serial device for the link. Open resolves the COM number to a device and configures it
 * for the baud rate, and only after both succeed does it set isOpen. isOpen is atomic because the
 * link's threads test it before using the port. Close clears it and closes the device, and the
 * destructor calls Close.
 */
#include "link/RS232.h"

RS232::~RS232()
{
    Close();
}

LinkStatus RS232::Open(int port, int baud)
{
    if (isOpen.load() != 0)
        return linkstatus::AlreadyOpen;
    portNumber = port;
    // openResult keeps the device step's own status, while Open reports only OpenFailed.
    openResult = OpenByNumber(port, handle);
    if (openResult != linkstatus::Ok)
        return linkstatus::OpenFailed;
    // A device that takes no 8N1 raw setting at this speed would garble every frame; the
    // port stays closed instead.
    if (!handle.Configure(baud)) {
        handle.Close();
        return linkstatus::OpenFailed;
    }
    // Set last, so nobody sees the port as open before it is configured.
    isOpen.store(1);
    return linkstatus::Ok;
}

LinkStatus RS232::OpenByNumber(int port, platform::SerialPort& device)
{
    const std::string path = platform::ComDevicePath(port);
    if (path.empty() || !device.OpenDevice(path))
        return linkstatus::DeviceNotCreated;
    return linkstatus::Ok;
}

LinkStatus RS232::Write(const std::uint8_t* buffer, std::uint8_t n)
{
    if (isOpen.load() == 0)
        return linkstatus::NotOpen;
    return handle.Write(buffer, n) ? linkstatus::Ok : linkstatus::WriteFailed;
}

LinkStatus RS232::Read(std::uint8_t* buffer, std::size_t max, std::size_t& count)
{
    return handle.Read(buffer, max, count) ? linkstatus::Ok : linkstatus::ReadFailed;
}

void RS232::Close()
{
    // Cleared before the handle closes, so callers that test isOpen stop using the port first.
    isOpen.store(0);
    handle.Close();
}
