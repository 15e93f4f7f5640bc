/*
 * Tests of platform::SerialPort and ComDevicePath on Linux: COM numbers map to ranges of fixed
 * device names unless QBRGS_SERIAL_DIR names a folder, a closed port or one that is not a tty
 * refuses all I/O, and a pseudo-terminal plays the far device so that closing it causes a hang-up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/SerialPort.h"

namespace {

TEST(SerialPort, ComNumbersMapToLinuxDevices)
{
    ::unsetenv("QBRGS_SERIAL_DIR");
    // COM1-32 map to ttyS0-31, COM33-64 to ttyUSB0-31 and COM65-98 to ttyACM0-33; 0 and 99 are out
    // of range and give an empty path.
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
    // With the folder set the path is <folder>/COM<n>, here instead of ttyS6.
    EXPECT_EQ(platform::ComDevicePath(7), "/tmp/ports/COM7");
    ::unsetenv("QBRGS_SERIAL_DIR");
}

TEST(SerialPort, ClosedPortNeitherReadsNorWrites)
{
    platform::SerialPort port;
    std::uint8_t byte = 0x42;
    // Preset to 7 to check that a failed Read sets it back to 0.
    std::size_t count = 7;
    EXPECT_FALSE(port.Read(&byte, 1, count, 0));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.Write(&byte, 1));
    EXPECT_FALSE(port.Configure(115200));
}

TEST(SerialPort, AnythingButATtyIsRefused)
{
    platform::SerialPort port;
    // /dev/null is a device but not a terminal, so it is refused and the port stays closed.
    EXPECT_FALSE(port.OpenDevice("/dev/null"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.OpenDevice("/nonexistent/COM1"));
}

// A pseudo-terminal standing in for the peer: the port opens the slave by its path.
class Peer {
public:
    // Raw mode keeps the pty from editing or echoing the test bytes; path stays empty if openpty
    // fails, which the test asserts.
    Peer()
    {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&master, &slave, name, &raw, nullptr) == 0)
            path = name;
    }
    ~Peer() { Die(); }
    // As when the peer is killed: both ends of its pseudo-terminal close at once.
    void Die()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        master = slave = -1;
    }
    // Writes to the master end, so the bytes reach the port reading from the slave.
    void Send(const char* text) { ASSERT_GT(::write(master, text, std::strlen(text)), 0); }

    int master = -1;
    int slave = -1;
    std::string path;
};

TEST(SerialPort, ADeviceThatHungUpIsReportedUntilTheNextOpen)
{
    Peer peer;
    ASSERT_FALSE(peer.path.empty());
    platform::SerialPort port;
    ASSERT_TRUE(port.OpenDevice(peer.path));
    ASSERT_TRUE(port.Configure(115200));
    std::uint8_t buffer[8];
    std::size_t count = 0;
    peer.Send("ab");
    // Polls with up to 100 short reads until the two bytes arrive.
    for (int i = 0; i < 100 && count == 0; ++i)
        ASSERT_TRUE(port.Read(buffer, sizeof buffer, count, 5));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(port.HungUp()) << "a live device";
    // A read that times out with no data still succeeds and is no hang-up.
    EXPECT_TRUE(port.Read(buffer, sizeof buffer, count, 1)) << "a quiet device";
    EXPECT_FALSE(port.HungUp());

    peer.Die();
    // Once both pty ends close, Read fails with count 0 and HungUp stays true until OpenDevice on
    // a new peer clears it.
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, count, 1));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(port.HungUp());
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, count, 1));
    EXPECT_TRUE(port.HungUp()) << "it stays hung up";

    Peer next;
    ASSERT_TRUE(port.OpenDevice(next.path));
    EXPECT_FALSE(port.HungUp());
}

} // namespace
