/*
 * Exercises RS232 opening, reading and writing against paths that SerialTestDir places in a
 * temporary folder, so COM numbers never reach real hardware. The failure cases use a missing link
 * or an ordinary file. The RS232OnPty fixture opens a pseudo-terminal and links its slave end as
 * COM4, which gives the port a real tty whose master side only the test reads or writes. After
 * each call the tests check the port's status, byte counts and elapsed time, including the pauses
 * that keep an idle or dead line from busy-looping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tools/autopilot-sim/Pty.h"

namespace {

constexpr int ComNumber = 4;

// A pty whose master nobody reads unless the test does, linked as COM4.
class RS232OnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Open());
        // COM4 in the temporary folder now points at the pty slave, so Open(ComNumber, ...)
        // reaches a tty without any hardware.
        ASSERT_EQ(::symlink(pty.SlavePath().c_str(), dir.Com(ComNumber).c_str()), 0);
    }

    SerialTestDir dir;
    sim::Pty pty;
    RS232 port;
};

TEST(RS232, OpeningAMissingPortGives2AndStaysClosed)
{
    SerialTestDir dir;
    RS232 port;
    // Open reports the broad OpenFailed while openResult keeps the finer DeviceNotCreated.
    // portNumber is recorded even though the open failed.
    EXPECT_EQ(port.Open(3, 115200), linkstatus::OpenFailed);
    EXPECT_EQ(port.openResult, linkstatus::DeviceNotCreated);
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(port.portNumber, 3);
}

TEST(RS232, AFileThatIsNoTtyIsNeverOpened)
{
    SerialTestDir dir;
    // The path exists but is a regular file, so Open must reject it rather than treat any existing
    // COM path as a port.
    std::ofstream(dir.Com(6)) << "not a device";
    RS232 port;
    EXPECT_EQ(port.Open(6, 115200), linkstatus::OpenFailed);
    EXPECT_EQ(port.isOpen.load(), 0);
}

TEST(RS232, WriteOnAClosedPortGives1)
{
    RS232 port;
    const std::uint8_t byte = 0x42;
    // A never-opened port refuses both directions. count starts at 99 so the check shows that a
    // failed Read resets it to 0.
    EXPECT_EQ(port.Write(&byte, 1), linkstatus::NotOpen);
    std::uint8_t buffer[4];
    std::size_t count = 99;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, count), linkstatus::ReadFailed);
    EXPECT_EQ(count, 0u);
}

TEST_F(RS232OnPty, SecondOpenGives19AndAnotherProgramIsLockedOut)
{
    ASSERT_EQ(port.Open(ComNumber, 115200), linkstatus::Ok);
    // A repeat Open on an object that is already open reports AlreadyOpen and leaves the port
    // open.
    EXPECT_EQ(port.Open(ComNumber, 115200), linkstatus::AlreadyOpen);
    EXPECT_EQ(port.isOpen.load(), 1);
    RS232 other;
    // A second RS232 on the same device fails while the first holds it and succeeds once Close has
    // run, so Open takes a hold on the device that Close gives back.
    EXPECT_EQ(other.Open(ComNumber, 115200), linkstatus::OpenFailed);
    port.Close();
    EXPECT_EQ(port.isOpen.load(), 0);
    EXPECT_EQ(other.Open(ComNumber, 115200), linkstatus::Ok);
}

TEST_F(RS232OnPty, OpensAtSpeedsWithoutAStandardConstant)
{
    for (const int baud : {375000, 250000, 28800, 14400, 9600}) {
        EXPECT_EQ(port.Open(ComNumber, baud), linkstatus::Ok) << baud;
        // Close between speeds, otherwise the next Open would return AlreadyOpen.
        port.Close();
    }
}

TEST_F(RS232OnPty, ReadWithNothingReceivedReturnsNoBytesAfterTheShortPause)
{
    ASSERT_EQ(port.Open(ComNumber, 115200), linkstatus::Ok);
    std::uint8_t buffer[68];
    std::size_t count = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Read(buffer, sizeof buffer, count), linkstatus::Ok);
    EXPECT_EQ(count, 0u);
    // The pause is what keeps the reader thread from spinning on a quiet line.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // At least 900 µs shows that an idle read pauses for about a millisecond, and under 500 ms
    // shows it does not block until data arrives.
    EXPECT_GE(elapsed, std::chrono::microseconds(900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

TEST_F(RS232OnPty, ReadTakesAtMostMaxAndLeavesTheRest)
{
    ASSERT_EQ(port.Open(ComNumber, 115200), linkstatus::Ok);
    std::vector<std::uint8_t> sent(100);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(pty.Write(sent.data(), sent.size()));

    std::vector<std::uint8_t> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // One Read can return fewer bytes than are waiting, so reads repeat until all 100 arrive or 3
    // s pass. The final comparison also checks their order.
    while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        std::uint8_t buffer[68];
        std::size_t count = 0;
        ASSERT_EQ(port.Read(buffer, 68, count), linkstatus::Ok);
        ASSERT_LE(count, 68u);
        received.insert(received.end(), buffer, buffer + count);
    }
    EXPECT_EQ(received, sent);
}

TEST_F(RS232OnPty, WriteThatCannotCompleteInTimeGives5)
{
    ASSERT_EQ(port.Open(ComNumber, 115200), linkstatus::Ok);
    // Nobody reads the master, so the pty's buffer fills and a write stalls.
    std::vector<std::uint8_t> block(255, 0x55);
    LinkStatus result = linkstatus::Ok;
    // 4000 blocks of 255 bytes, about 1 MB, bound the loop in case the pty buffer never fills. The
    // first result that is not Ok ends it.
    for (int i = 0; i < 4000 && result == linkstatus::Ok; ++i)
        result = port.Write(block.data(), static_cast<std::uint8_t>(block.size()));
    EXPECT_EQ(result, linkstatus::WriteFailed);
}

TEST_F(RS232OnPty, ReadsOfAVanishedDeviceFailAfterThePauseInsteadOfSpinning)
{
    ASSERT_EQ(port.Open(ComNumber, 115200), linkstatus::Ok);
    // An unplugged adapter's tty is hung up: it polls readable at once and fails every call.
    const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // TIOCVHANGUP on a second descriptor hangs up the tty under the open port, as unplugging
    // would. It needs privilege, hence the skip below.
    const int hungUp = ::ioctl(other, TIOCVHANGUP, 0);
    ::close(other);
    if (hungUp != 0)
        GTEST_SKIP() << "hanging up a tty needs CAP_SYS_ADMIN";

    constexpr int Reads = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Reads; ++i) {
        std::uint8_t buffer[68];
        std::size_t count = 99;
        EXPECT_EQ(port.Read(buffer, sizeof buffer, count), linkstatus::ReadFailed);
        EXPECT_EQ(count, 0u);
    }
    // Twenty failing reads that take at least 20 ms in total mean each failure still waits about a
    // millisecond instead of returning at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Reads));
}

} // namespace
