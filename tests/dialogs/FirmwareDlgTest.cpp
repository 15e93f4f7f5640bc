/*
 * Tests the firmware upgrade path against a simulated autopilot: the file check (size, CRC, block
 * count, and refusing a huge file by its size), then the dialog's upload. The upload programs
 * blocks highest address first, retries chunks and blocks, reports failures, can be closed midway,
 * and the dialog also dumps the flash. WriteQbf builds upgrade files from Block's patterned blocks
 * plus a CRC stored low byte first, so each test knows the bytes the simulator should end up
 * holding. The FirmwareDialog fixture passes every request to onCommand before the simulator's
 * handler, which lets a test drop replies or change the file at a chosen step.
 */
#include "dialogs/FirmwareDlg.h"
#include "dialogs/FirmwareUpload.h"
#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"
#include "tests/support/FileSizeLimit.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::Dialog;

// Fills one BlockSize block with a pattern that depends on the index, so neighbouring blocks
// differ and a block landing at the wrong address shows up.
Bytes Block(int index)
{
    Bytes block(firmware::BlockSize);
    for (std::size_t j = 0; j < block.size(); ++j)
        block[j] = static_cast<std::uint8_t>(index * 31 + j * 7);
    return block;
}

// N generated blocks and their CRC (spoilt on request); extra bytes appended after.
std::string WriteQbf(const testsupport::TempFolder& folder, const std::string& name, int blocks,
                     bool badCrc = false, int extraBytes = 0)
{
    Bytes bytes;
    for (int i = 0; i < blocks; ++i) {
        const Bytes block = Block(i);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    // CRC-16 seeded with 0 over all block bytes; it is stored low byte first, right after the
    // blocks.
    std::uint16_t crc = firmware::ComputeCrc16(0, bytes.data(), bytes.size());
    if (badCrc)
        crc ^= 1;
    bytes.push_back(static_cast<std::uint8_t>(crc));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    // Extra zero bytes go after the CRC, so the size no longer fits whole blocks plus the CRC.
    bytes.insert(bytes.end(), static_cast<std::size_t>(extraBytes), 0);
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(FirmwareFile, CrcIsXmodemAndTheCheckTellsEveryBadFile)
{
    const char text[] = "123456789";
    // 0x31C3 is the standard CRC-16/XMODEM check value for the ASCII digits 1 to 9 with seed 0.
    EXPECT_EQ(firmware::ComputeCrc16(0, reinterpret_cast<const std::uint8_t*>(text), 9), 0x31C3);

    testsupport::TempFolder folder;
    using R = firmware::FileCheck::Result;
    struct Case {
        const char* name;
        int blocks;
        bool badCrc;
        int extra;
        R result;
    };
    const Case cases[] = {
        {"empty upgrade", 0, false, 0, R::Ok},
        {"three blocks", 3, false, 0, R::Ok},
        {"one byte short", 1, false, -1, R::BadSize},
        {"one byte long", 1, false, 1, R::BadSize},
        {"wrong crc", 2, true, 0, R::BadCrc},
        {"most the flash holds", firmware::MaxBlocks, false, 0, R::Ok},
        {"beyond the flash", firmware::MaxBlocks + 1, false, 0, R::TooLarge},
    };
    for (const Case& c : cases) {
        // A negative extra is written as none and the file is then cut by one byte, so "one byte
        // short" loses the CRC's high byte.
        std::string path = WriteQbf(folder, "f.qbf", c.blocks, c.badCrc, std::max(c.extra, 0));
        if (c.extra < 0)
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
        const auto check = firmware::CheckUpgradeFile(path);
        EXPECT_EQ(check.result, c.result) << c.name;
        // The block count is compared only for accepted files.
        if (c.result == R::Ok) {
            EXPECT_EQ(check.blocks, c.blocks) << c.name;
        }
    }
    EXPECT_EQ(firmware::CheckUpgradeFile((folder / "missing.qbf").string()).result, R::CannotOpen);
    const auto good = firmware::CheckUpgradeFile(WriteQbf(folder, "two.qbf", 2));
    // Expected data is Block(0) then Block(1): the file without its two trailing CRC bytes.
    Bytes twoBlocks = Block(0);
    const Bytes second = Block(1);
    twoBlocks.insert(twoBlocks.end(), second.begin(), second.end());
    EXPECT_EQ(good.blocksData, twoBlocks) << "the checked blocks, without the CRC";
    // Block 0 of a three-block image sits highest (22528) and block 2 lowest (20480), 1024 apart;
    // with MaxBlocks blocks, block 0 ends exactly at FlashEnd.
    EXPECT_EQ(firmware::BlockAddress(3, 0), 22528u);
    EXPECT_EQ(firmware::BlockAddress(3, 2), 20480u);
    EXPECT_EQ(firmware::BlockAddress(firmware::MaxBlocks, 0) + 1024, firmware::FlashEnd);
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead()
{
    // Linux per-process I/O counters; rchar counts the bytes the process got through read calls,
    // including those served from cache.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST(FirmwareFile, AHugeFileIsRefusedByItsSizeWithoutBeingRead)
{
    testsupport::TempFolder folder;
    using R = firmware::FileCheck::Result;
    // Whole blocks in 1 GiB, rounded down; the second case adds the two CRC bytes, so only the
    // block count can reject it.
    const std::uint64_t blocks = (std::uint64_t{1} << 30) / firmware::BlockSize;
    struct Case {
        const char* name;
        std::uint64_t size;
        R result;
    };
    const Case cases[] = {
        {"1 GiB", std::uint64_t{1} << 30, R::BadSize},
        {"1 GiB of whole blocks and a CRC", blocks * firmware::BlockSize + 2, R::TooLarge},
    };
    for (const Case& c : cases) {
        const auto path = folder / "huge.qbf";
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, c.size); // sparse: no disk used
        const std::uint64_t before = BytesRead();
        const auto check = firmware::CheckUpgradeFile(path.string());
        // The check must decide from the size alone: reading under 1 MiB of a 1 GiB file shows the
        // body was never loaded.
        EXPECT_LT(BytesRead() - before, std::uint64_t{1} << 20) << c.name;
        EXPECT_EQ(check.result, c.result) << c.name;
        // A refused file still reports its length and keeps no block data.
        EXPECT_EQ(check.size, c.size) << c.name;
        EXPECT_TRUE(check.blocksData.empty()) << c.name;
    }
}

// Runs CFirmwareDlg over SimulatedLink; a test may set onCommand, which is called on the
// simulator's thread before each request is handled.
class FirmwareDialog : public dialogtest::SimulatedLink {
protected:
    void SetUp() override
    {
        SimulatedLink::SetUp();
        // Every request passes through here, so a test can act at a chosen step of the upload.
        autopilot.SetCommandHandler([this](std::uint8_t cmd, std::span<const std::uint8_t> payload) {
            if (onCommand)
                onCommand(cmd);
            return commands.Handle(cmd, payload);
        });
    }
    void TearDown() override
    {
        // The dialog was built on the base fixture's modem and protocol, so it is destroyed before
        // they are torn down.
        dialog.reset();
        SimulatedLink::TearDown();
    }

    CFirmwareDlg& Open()
    {
        dialog = std::make_unique<CFirmwareDlg>(modem, protocol);
        dialog->show();
        return *dialog;
    }

    QStringList LogLines() const
    {
        QStringList lines;
        auto* log = dialog->Item<QListWidget>(CFirmwareDlg::Log);
        for (int i = 0; i < log->count(); ++i)
            lines << log->item(i)->text();
        return lines;
    }

    // Presses "Update firmware" on path and waits for the upload to end.
    QStringList Upload(const std::string& path)
    {
        // Scripts the answer to the open-file dialog that the click asks for.
        ui.chooseNextFile(path);
        dialog->Item<QPushButton>(CFirmwareDlg::UpdateButton)->click();
        EXPECT_TRUE(dialogtest::WaitUntil([this] {
            // Waits for both the finished worker and the re-enabled button; 30 s bounds a hung
            // upload.
            return !dialog->UploadRunning() && dialog->GetDlgItem(CFirmwareDlg::UpdateButton)->isEnabled();
        }, std::chrono::seconds(30)));
        // Lets pending events run so the log list holds every line before it is read.
        QCoreApplication::processEvents();
        return LogLines();
    }

    std::function<void(std::uint8_t)> onCommand;
    std::unique_ptr<CFirmwareDlg> dialog;
};

TEST_F(FirmwareDialog, ProgramsThreeBlocksHighestFirstAndStartsTheNewCode)
{
    Open();
    // Opening sends one request by itself; waiting for it keeps later counts stable.
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    EXPECT_EQ(RequestsOf(command::StartBootloader), 1u) << "the dialog calls the bootloader as it opens";
    const std::string path = WriteQbf(files, "three.qbf", 3);
    const QStringList log = Upload(path);
    EXPECT_EQ(log, (QStringList{"Correct file CRC", "Reading file: " + QString::fromStdString(path), "Erase flash: OK",
                                "Programming flash", "Programming flash finished", "Starting new code"}));
    const auto programmed = commands.ProgrammedBlocks();
    ASSERT_EQ(programmed.size(), 3u);
    // Highest address first: block 0 at 22528, block 2 at the lowest, 20480.
    EXPECT_EQ(programmed.at(22528), Block(0));
    EXPECT_EQ(programmed.at(21504), Block(1));
    EXPECT_EQ(programmed.at(20480), Block(2));
    auto* progress = dialog->Item<QProgressBar>(CFirmwareDlg::Progress);
    // The bar counts the file in 1024-byte steps plus one: 3 * 1030 + 2 = 3092 bytes, 3092 / 1024
    // = 3, so the maximum is 4, and a finished upload fills it.
    EXPECT_EQ(progress->maximum(), static_cast<int>((3 * 1030 + 2) / 1024) + 1);
    EXPECT_EQ(progress->value(), 4);
    // The upload ends by starting the new code.
    EXPECT_EQ(autopilot.Requests().back().command, command::RunUserProgram);
    dialogtest::Screenshot(*dialog, "FirmwareDlg");
}

TEST_F(FirmwareDialog, AnEmptyUpgradeErasesProgramsNothingAndFinishes)
{
    Open();
    const QStringList log = Upload(WriteQbf(files, "empty.qbf", 0));
    EXPECT_TRUE(log.contains("Erase flash: OK"));
    EXPECT_EQ(log.back(), "Starting new code");
    EXPECT_TRUE(commands.ProgrammedBlocks().empty());
    // An empty image still erases once, then goes straight to starting the new code.
    EXPECT_EQ(RequestsOf(command::BootloaderEraseFlash), 1u);
}

TEST_F(FirmwareDialog, BadFilesAndACancelledChoiceSendNothing)
{
    Open();
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    // Drops the request sent on opening, so the final check sees only what the refused uploads
    // sent.
    autopilot.ClearRequests();
    EXPECT_EQ(Upload(WriteQbf(files, "long.qbf", 1, false, 1)).back(), "Incorrect file size");
    EXPECT_EQ(Upload(WriteQbf(files, "crc.qbf", 1, true)).back(), "Incorrect file CRC");
    // The message starts with the block count, 237 here being MaxBlocks + 1.
    EXPECT_TRUE(Upload(WriteQbf(files, "big.qbf", firmware::MaxBlocks + 1)).back().startsWith("Incorrect file size: 237"));
    // nullopt scripts a cancelled file dialog.
    ui.chooseNextFile(std::nullopt);
    dialog->Item<QPushButton>(CFirmwareDlg::UpdateButton)->click();
    EXPECT_EQ(LogLines().back(), "Upgrade canceled");
    // Neither the refused files nor the cancel reached the link.
    EXPECT_TRUE(autopilot.Requests().empty());
}

TEST_F(FirmwareDialog, AChunkFailingFourTimesIsSentAgainAndFiveFailuresEndTheUpload)
{
    Open();
    const std::string path = WriteQbf(files, "one.qbf", 1);
    // Each failed chunk request is three unanswered attempts of the link.
    int drops = 4 * Protocol::Attempts;
    // Drops are armed on the erase request, so the probe chunk sent before it is answered; drops
    // is captured by reference and is read again for the second upload.
    onCommand = [&](std::uint8_t cmd) {
        if (cmd == command::BootloaderEraseFlash)
            autopilot.DropReplies(command::WriteFirmwareChunk, drops);
    };
    QStringList log = Upload(path);
    // Four failed chunk requests are each retried, and the block still arrives.
    EXPECT_EQ(log.back(), "Starting new code");
    EXPECT_EQ(commands.ProgrammedBlocks().at(20480), Block(0));

    // Five failed chunk requests use up the retries.
    drops = 5 * Protocol::Attempts;
    log = Upload(path);
    EXPECT_EQ(log.back(), "Transmission error occured");
    // A failed upload resets the progress bar.
    EXPECT_EQ(dialog->Item<QProgressBar>(CFirmwareDlg::Progress)->value(), 0);
    EXPECT_TRUE(commands.ProgrammedBlocks().empty());
}

TEST_F(FirmwareDialog, ACrcMismatchResendsTheSameBlockAndAPersistentOneFails)
{
    Open();
    const std::string path = WriteQbf(files, "one.qbf", 1);
    // One block CRC reply is spoilt, so the block is sent again and is programmed once.
    commands.SpoilBlockCrcs(1);
    autopilot.ClearRequests();
    EXPECT_EQ(Upload(path).back(), "Starting new code");
    // Each pass of the block is 18 chunk requests.
    EXPECT_EQ(RequestsOf(command::WriteFirmwareChunk), 1u + 2 * 18) << "the probe, then the block twice";
    EXPECT_EQ(RequestsOf(command::BootloaderProgramBlock), 1u);
    EXPECT_EQ(commands.ProgrammedBlocks().at(20480), Block(0));

    commands.SpoilBlockCrcs(1000);
    // A CRC that never matches ends the upload, naming the block's address: 0x5000 is 20480, the
    // single block's place.
    EXPECT_EQ(Upload(path).back(), "Block CRC error at 0x5000");
    // Restores normal CRC replies.
    commands.SpoilBlockCrcs(0);
    EXPECT_TRUE(commands.ProgrammedBlocks().empty());
}

TEST_F(FirmwareDialog, FailedProgrammingEndsInFailure)
{
    Open();
    const std::string path = WriteQbf(files, "two.qbf", 2);
    // One full set of unanswered attempts at the first program-block request makes it fail.
    onCommand = [&](std::uint8_t cmd) {
        if (cmd == command::BootloaderEraseFlash)
            autopilot.DropReplies(command::BootloaderProgramBlock, Protocol::Attempts);
    };
    QStringList log = Upload(path);
    // 0x5400 is 21504, the address of block 0 of a two-block file and the first block programmed.
    EXPECT_EQ(log.back(), "Programming the block at 0x5400 failed (Err = 15)");
    EXPECT_FALSE(log.contains("Programming flash finished"));
}

TEST_F(FirmwareDialog, TheUploadProgramsTheBytesItCheckedWhateverHappensToTheFileMeanwhile)
{
    Open();
    const std::string path = WriteQbf(files, "two.qbf", 2);
    const std::string other = (files / "other.qbf").string();
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The file is changed three ways after the check: overwritten in place, cut below two blocks,
    // or swapped for another file by rename.
    const Change changes[] = {
        {"same size, other bytes",
         [&] {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             const std::string bytes(2 * 1030, '\x5A');
             file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
         }},
        {"cut", [&] { std::filesystem::resize_file(path, 1030 + 100); }},
        {"replaced by another file",
         [&] {
             std::ofstream(other, std::ios::binary) << std::string(3 * 1030 + 2, '\xA5');
             std::filesystem::rename(other, path);
         }},
    };
    // Right after the check: the bootloader probe is the first request. The handler runs on the
    // simulator's thread, so it is set once and told the change through atomics.
    std::atomic<const Change*> current{nullptr};
    std::atomic<bool> pending{false};
    onCommand = [&](std::uint8_t cmd) {
        // exchange clears pending, so the change runs once per upload, at its first chunk request.
        if (cmd == command::WriteFirmwareChunk && pending.exchange(false))
            current.load()->apply();
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Rewrites the two-block file before each change, since the previous change altered it.
        WriteQbf(files, "two.qbf", 2);
        current = &change;
        pending = true;
        EXPECT_EQ(Upload(path).back(), "Starting new code");
        const auto programmed = commands.ProgrammedBlocks();
        // Only the bytes read at check time may reach flash: Block(0) at 21504, Block(1) at 20480
        // and nothing else.
        const bool checkedBytes = programmed.size() == 2 && programmed.count(21504) == 1
            && programmed.at(21504) == Block(0) && programmed.count(20480) == 1 && programmed.at(20480) == Block(1);
        EXPECT_TRUE(checkedBytes);
    }
}

TEST_F(FirmwareDialog, ClosingDuringTheUploadStopsAndWaitsForTheWorker)
{
    Open();
    // A 20 ms reply delay keeps the 20-block upload running long enough to close it midway.
    autopilot.SetReplyDelay(std::chrono::milliseconds(20));
    ui.chooseNextFile(WriteQbf(files, "many.qbf", 20));
    dialog->Item<QPushButton>(CFirmwareDlg::UpdateButton)->click();
    ASSERT_TRUE(dialog->UploadRunning());
    // While the upload runs, each listed button is disabled.
    for (int id : {Dialog::IdOk, CFirmwareDlg::UpdateButton, CFirmwareDlg::RunUserCodeButton,
                   CFirmwareDlg::RunBootloaderButton, CFirmwareDlg::ReadFlashButton})
        EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;
    // Ten requests show the upload is under way before the close.
    ASSERT_TRUE(autopilot.WaitForRequests(10, std::chrono::seconds(5)));
    dialog->close();
    // close stops the worker and waits for it: the upload is no longer running when close returns.
    EXPECT_FALSE(dialog->UploadRunning());
    EXPECT_FALSE(dialog->isVisible());
    // The stop cut the upload short of all 20 blocks.
    EXPECT_LT(commands.ProgrammedBlocks().size(), 20u);
}

TEST_F(FirmwareDialog, ReadFlashDumpsTheWholeFlashOrNothing)
{
    Open();
    const std::string path = WriteQbf(files, "one.qbf", 1);
    ASSERT_EQ(Upload(path).back(), "Starting new code");

    const auto dump = files / "dump.bin";
    ui.chooseNextFile(dump.string());
    dialog->Item<QPushButton>(CFirmwareDlg::ReadFlashButton)->click();
    EXPECT_EQ(LogLines().back(), "Kod odczytany");
    // The dump covers 241664 bytes of flash from 0x5000 and matches the simulator's contents byte
    // for byte.
    ASSERT_EQ(std::filesystem::file_size(dump), 241664u);
    std::ifstream in(dump, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, commands.Flash(0x5000, 241664));
    // The one-block upload put Block(0) at 0x5000, so the dump starts with it.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 1030), Block(0));

    // Reads at or past 0x6000 now fail.
    commands.SetFlashReadEnd(0x6000);
    const auto partial = files / "partial.bin";
    ui.chooseNextFile(partial.string());
    dialog->Item<QPushButton>(CFirmwareDlg::ReadFlashButton)->click();
    // Reads step by 62 bytes: the first one at or past 0x6000 is at 0x603A.
    EXPECT_EQ(LogLines().back(), "Read flash failed at 0x603A (Err = 0); nothing written");
    // A failed read leaves no file, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(partial));
    ASSERT_EQ(ui.saveDialogs.size(), 2u);
    // The first save dialog offers this default name.
    EXPECT_EQ(ui.saveDialogs[0].initialPath, "firmware_rd.bin");
}

TEST_F(FirmwareDialog, ReadFlashBeyondAFileSizeLimitIsLoggedAndKeepsTheOldDump)
{
    Open();
    const auto dump = files / "dump.bin";
    const std::string old(1000, '\x5A');
    testsupport::WriteFileBytes(dump, old);
    // No thread of the link may run at the fork: the child starts its own.
    protocol.Stop();
    autopilot.Stop();
    // Both limits are below the dump's size; 0 allows no byte at all.
    for (const std::uint64_t limit : {0, 100000}) {
        // The child reopens the link on Com, limits its file size and presses Read flash; the last
        // log line is returned as the report.
        const auto outcome = testsupport::RunInChild([&] {
            if (!autopilot.Start(Com) || protocol.Start(Com, 115200) != linkstatus::Ok)
                return std::string("no link");
            testsupport::LimitFileSize(limit);
            ui.chooseNextFile(dump.string());
            dialog->Item<QPushButton>(CFirmwareDlg::ReadFlashButton)->click();
            return LogLines().back().toStdString();
        });
        EXPECT_EQ(outcome.report, "Can't write file " + dump.string() + ": " + testsupport::FileTooLargeText()) << limit;
        // The old 1000-byte dump survives unchanged, and no other entry is left in the folder.
        EXPECT_EQ(testsupport::FileBytes(dump), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(files.path()), std::vector<std::string>{"dump.bin"}) << limit;
    }
}

TEST_F(FirmwareDialog, OkStartsTheUserProgramAndCancelSendsNothing)
{
    Open();
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    // Cancel closes without a request; the one request seen after reopening is the new dialog's
    // bootloader start.
    autopilot.ClearRequests();
    dialog->Item<QPushButton>(Dialog::IdCancel)->click();
    Open();
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    EXPECT_EQ(autopilot.Requests().size(), 1u) << "Cancel sent nothing";
    EXPECT_EQ(autopilot.Requests()[0].command, command::StartBootloader);
    autopilot.ClearRequests();
    dialog->Item<QPushButton>(Dialog::IdOk)->click();
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    EXPECT_EQ(autopilot.Requests()[0].command, command::RunUserProgram);
    // OK sends RunUserProgram and closes with IdOk.
    EXPECT_EQ(dialog->result(), Dialog::IdOk);
}

} // namespace
