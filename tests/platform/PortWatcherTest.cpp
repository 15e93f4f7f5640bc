/*
 * Tests how device paths map to COM numbers, and tests a watcher over a folder that reports
 * entries with COM names through its arrived and removed signals. The fixture creates COM3 before
 * the watcher exists and records every signal in order. Rescan compares the folder with the
 * watcher's known set, Ports(). The last test calls no Rescan, so its arrival can only come from
 * the watcher reacting to the folder change in the event loop.
 */
#include "platform/framework/PortWatcher.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempConfigHome.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PortWatcher, DevicePathsMapToComNumbers)
{
    struct Case {
        const char* path;
        int com;
    };
    // The expected values give three ranges: ttySn is n+1 up to 32, ttyUSBn is 33+n up to 64, and
    // ttyACMn is 65+n up to 98. For example, ACM33 is 98 while ACM34 is 0. A COMn name counts only
    // outside /dev, and COM0 or trailing characters give 0, which means not a port.
    const Case cases[] = {
        {"/dev/ttyS0", 1},      {"/dev/ttyS31", 32},    {"/dev/ttyS32", 0},    {"/dev/ttyUSB0", 33},
        {"/dev/ttyUSB31", 64},  {"/dev/ttyUSB32", 0},   {"/dev/ttyACM0", 65},  {"/dev/ttyACM33", 98},
        {"/dev/ttyACM34", 0},   {"/dev/ttyUSBx", 0},    {"/dev/tty0", 0},      {"/dev/COM3", 0},
        {"/tmp/ports/COM7", 7}, {"/tmp/ports/COM0", 0}, {"/tmp/ports/ttyS0", 0}, {"/tmp/ports/COM7x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PortWatcher::ComNumberOf(c.path), c.com) << c.path;
}

class PortWatcherFolder : public ::testing::Test {
protected:
    PortWatcherFolder()
    {
        // Both signals are recorded in emission order, so a test can compare whole sequences.
        QObject::connect(&watcher, &platform::PortWatcher::arrived, [this](int com) { arrived.push_back(com); });
        QObject::connect(&watcher, &platform::PortWatcher::removed, [this](int com) { removed.push_back(com); });
    }

    QCoreApplication& app = testsupport::QtTestApp();
    testsupport::TempFolder folder;
    // COM3 is there before the watcher starts.
    bool made = [this] { return std::ofstream(folder / "COM3").good(); }();
    // The watcher gets one folder to watch and no parent.
    platform::PortWatcher watcher{{QString::fromStdString(folder.path().string())}, nullptr};
    std::vector<int> arrived;
    std::vector<int> removed;
};

TEST_F(PortWatcherFolder, RescanReportsPortsThatCameAndWent)
{
    EXPECT_EQ(watcher.Ports(), std::set<int>{3}) << "ports present at start are known, not announced";
    std::ofstream(folder / "COM7");
    // notes.txt is not a COM name, so the rescan must ignore it.
    std::ofstream(folder / "notes.txt");
    watcher.Rescan();
    EXPECT_EQ(arrived, std::vector<int>{7});

    watcher.Rescan();
    EXPECT_EQ(arrived, std::vector<int>{7}) << "nothing new, nothing reported";

    std::filesystem::remove(folder / "COM3");
    watcher.Rescan();
    EXPECT_EQ(removed, std::vector<int>{3});
    EXPECT_EQ(watcher.Ports(), std::set<int>{7});
}

TEST_F(PortWatcherFolder, AComNameThatLeadsToAnotherDeviceIsRemovedThenArrives)
{
    // As a killed simulator leaves its link behind, dangling, and the next one replaces it.
    std::filesystem::create_symlink(folder / "pts-gone", folder / "COM4");
    watcher.Rescan();
    ASSERT_EQ(arrived, std::vector<int>{4}) << "a dangling link is still a COM name";
    watcher.Rescan();
    EXPECT_EQ(arrived, std::vector<int>{4});
    EXPECT_TRUE(removed.empty());

    std::vector<std::string> events;
    // These extra connections log removals and arrivals of the same rescan in a single sequence,
    // so their order can be checked.
    QObject::connect(&watcher, &platform::PortWatcher::arrived, [&](int com) { events.push_back("+" + std::to_string(com)); });
    QObject::connect(&watcher, &platform::PortWatcher::removed, [&](int com) { events.push_back("-" + std::to_string(com)); });
    // The last replacement leads to the same device (a new pseudo-terminal may get the
    // number of the closed one) and may get the inode of the link it replaces; a restart
    // takes longer than the file system's clock tick.
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/zero"}) {
        events.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::filesystem::remove(folder / "COM4");
        std::filesystem::create_symlink(device, folder / "COM4");
        watcher.Rescan();
        // Each replacement must be reported as a removal before an arrival, even the third, whose
        // target matches the previous one.
        EXPECT_EQ(events, (std::vector<std::string>{"-4", "+4"})) << device;
        // COM3 is untouched by any of this and stays known.
        EXPECT_EQ(watcher.Ports(), (std::set<int>{3, 4}));
    }
}

TEST_F(PortWatcherFolder, FolderChangeTriggersRescan)
{
    std::ofstream(folder / "COM9");
    // Events are processed in 50 ms slices for at most 5 s, until the watcher's own folder
    // notification has emitted arrived.
    QDeadlineTimer deadline(5000);
    while (arrived.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(arrived, std::vector<int>{9});
}

} // namespace
