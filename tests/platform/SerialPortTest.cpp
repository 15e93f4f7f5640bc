#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/serial/SerialPort.h"

namespace {

TEST(SerialPort, ComNumbersMapToLinuxDevices)
{
    ::unsetenv("QBRGS_SERIAL_DIR");
    const struct {
        int com;
        const char* path;
    } cases[] = {{1, "/dev/ttyS0"},    {32, "/dev/ttyS31"},   {33, "/dev/ttyUSB0"}, {64, "/dev/ttyUSB31"},
                 {65, "/dev/ttyACM0"}, {98, "/dev/ttyACM33"}, {0, ""},              {99, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::ComDevicePath(c.com), c.path) << "COM" << c.com;
}

TEST(SerialPort, SerialDirOverridesTheMap)
{
    ::setenv("QBRGS_SERIAL_DIR", "/tmp/ports", 1);
    EXPECT_EQ(platform::ComDevicePath(7), "/tmp/ports/COM7");
    ::unsetenv("QBRGS_SERIAL_DIR");
}

TEST(SerialPort, ClosedPortNeitherReadsNorWrites)
{
    platform::SerialPort port;
    std::uint8_t byte = 0x42;
    std::size_t count = 7;
    EXPECT_FALSE(port.Read(&byte, 1, count, 0));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.Write(&byte, 1));
    EXPECT_FALSE(port.Configure(115200));
}

TEST(SerialPort, AnythingButATtyIsRefused)
{
    platform::SerialPort port;
    EXPECT_FALSE(port.OpenDevice("/dev/null"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.OpenDevice("/nonexistent/COM1"));
}

} // namespace
