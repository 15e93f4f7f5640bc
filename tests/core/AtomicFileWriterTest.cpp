/*
 * Tests AtomicFileWriter, which writes into a temporary beside the target and replaces the target
 * on Commit. The tests check that the replacement keeps permissions and symbolic links. They check
 * that an uncommitted or failed save leaves the old bytes and no leftover temporary, and that
 * targets which are not regular files are refused before anything is made. Failures in writes,
 * fsync or close must report the system's error together with the target. SavingChild forks a
 * process that holds a save open at a chosen point, so temporaries of killed saves and of running
 * ones can be told apart.
 */
#include "core/AtomicFileWriter.h"
#include "tests/core/FailingCall.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;
using testsupport::FolderEntries;
using testsupport::WriteFileBytes;

// Write followed by Commit. Without the Commit the target stays as it was, as the
// uncommitted-writer test shows.
void Save(const fs::path& path, const std::string& bytes)
{
    AtomicFileWriter file(path.string());
    file.Write(bytes);
    file.Commit();
}

// Repeats a to z, so a file that is cut short or shifted differs from the expected bytes.
// Pattern(28) is the alphabet followed by "ab".
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

TEST(AtomicFileWriter, ReplacesTheFileAndKeepsItsPermissions)
{
    testsupport::TempFolder folder;
    const fs::path path = folder / "layout.2dt";
    WriteFileBytes(path, "old");
    // Sets mode 0640, which the new file must carry over after the rename.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Save(path, "new bytes");
    EXPECT_EQ(FileBytes(path), "new bytes");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A folder holding only the target shows that the temporary replaced it and was not left
    // behind.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"layout.2dt"});
}

// The link is followed: the file it points to gets the new bytes, the link itself remains, and the
// store folder holds nothing else afterwards.
TEST(AtomicFileWriter, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    testsupport::TempFolder folder;
    fs::create_directory(folder / "store");
    WriteFileBytes(folder / "store" / "registry.json", "old");
    fs::create_symlink("store/registry.json", folder / "registry.json");
    Save(folder / "registry.json", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "registry.json"));
    EXPECT_EQ(FileBytes(folder / "store" / "registry.json"), "new");
    EXPECT_EQ(FolderEntries(folder / "store"), std::vector<std::string>{"registry.json"});
}

TEST(AtomicFileWriter, AWriterNotCommittedLeavesTheOldFile)
{
    testsupport::TempFolder folder;
    const fs::path path = folder / "dump.hex";
    WriteFileBytes(path, "old");
    {
        // The writer is destroyed without Commit, which must remove its temporary.
        AtomicFileWriter file(path.string());
        file.Write("half of a dump");
    }
    EXPECT_EQ(FileBytes(path), "old");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"dump.hex"});
}

TEST(AtomicFileWriter, FailuresCarryTheSystemsErrorAndTheTarget)
{
    testsupport::TempFolder folder;
    const fs::path missing = folder / "missing" / "x.txt";
    try {
        // Creating the writer in a missing folder already fails in the constructor, with ENOENT
        // and a message naming the target.
        AtomicFileWriter file(missing.string());
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  "cannot create a temporary file beside " + missing.string() + ": No such file or directory");
    }

    // A folder put in the way of the file during the save: the rename fails and the temporary
    // goes.
    try {
        AtomicFileWriter file((folder / "x.txt").string());
        file.Write("text");
        // The directory appears after Write, so Commit's rename onto it fails with EISDIR.
        fs::create_directory(folder / "x.txt");
        file.Commit();
        ADD_FAILURE() << "replaced a folder";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
        // Only the prefix is checked, because the rest of the message is system text.
        EXPECT_EQ(std::string(e.what()).rfind("cannot replace " + (folder / "x.txt").string() + ": ", 0), 0u);
    }
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"x.txt"});
}

// Whatever is not a regular file after its links, the save is refused before a temporary is
// made, and the pipe, the folder or the link stays as it was.
TEST(AtomicFileWriter, ATargetThatIsNoRegularFileIsRefusedAndStays)
{
    const struct {
        const char* name;
        const char* target;  // given to the writer; a link when it is not "thing" itself
        std::error_code error;
    } cases[] = {
        {"a named pipe", "thing", AtomicFileWriter::NotRegularFile()},
        {"a folder", "thing", std::error_code(EISDIR, std::generic_category())},
        {"a link to a named pipe", "link", AtomicFileWriter::NotRegularFile()},
        {"a link to a folder", "link", std::error_code(EISDIR, std::generic_category())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        const fs::path thing = folder / "thing";
        // EISDIR marks the folder cases. The other cases use a named pipe made by mkfifo.
        const bool isFolder = c.error.value() == EISDIR;
        if (isFolder) {
            fs::create_directory(thing);
            WriteFileBytes(thing / "inside.txt", "kept");
        } else {
            ASSERT_EQ(::mkfifo(thing.c_str(), 0600), 0);
        }
        fs::create_symlink("thing", folder / "link");
        const std::vector<std::string> before = FolderEntries(folder.path());

        try {
            AtomicFileWriter file((folder / c.target).string());
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "the writer started";
            file.Write("text");
            file.Commit();
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), c.error);
            // The message names the resolved thing, not the link that was given to the writer.
            EXPECT_EQ(std::string(e.what()), thing.string() + " is not a regular file: " + c.error.message());
        }

        EXPECT_EQ(FolderEntries(folder.path()), before);
        EXPECT_TRUE(fs::is_symlink(folder / "link"));
        EXPECT_EQ(fs::read_symlink(folder / "link"), "thing");
        if (isFolder) {
            // symlink_status examines thing itself without following links, so this shows the
            // folder or pipe was not replaced.
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(thing)));
            EXPECT_EQ(FolderEntries(thing), std::vector<std::string>{"inside.txt"});
            EXPECT_EQ(FileBytes(thing / "inside.txt"), "kept");
        } else {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(thing)));
        }
    }
}

// Every way of writing, under every limit below the new file's size: the old file stays
// byte for byte and the failure names the system's error. At the new file's size the save
// goes through, so it is the limit that fails the others.
TEST(AtomicFileWriter, AFileSizeLimitFailsTheSaveAndLeavesTheOldFile)
{
    // The limits cover no room, 1000 bytes, and one byte short of 40000 with 333-byte writes. The
    // failure must therefore surface whether it strikes on the first Write, a later one, or only
    // at the end.
    const std::string old = "old layout\n";
    const std::string bytes = Pattern(40000);
    const struct {
        const char* name;
        std::uint64_t limit;
        std::size_t chunk;  // bytes per Write
    } cases[] = {
        {"no room, one write", 0, bytes.size()},
        {"no room, small writes", 0, 100},
        {"1000 bytes, one write", 1000, bytes.size()},
        {"1000 bytes, small writes", 1000, 100},
        {"a byte short, writes smaller than a page", bytes.size() - 1, 333},
    };
    for (const auto& c : cases) {
        testsupport::TempFolder folder;
        const fs::path path = folder / "flight.log";
        WriteFileBytes(path, old);
        const auto outcome = testsupport::RunWithFileSizeLimit(c.limit, [&] {
            try {
                AtomicFileWriter file(path.string());
                // substr clamps the last chunk. With a chunk of 333, the final Write is 40000 -
                // 120*333 = 40 bytes.
                for (std::size_t at = 0; at < bytes.size(); at += c.chunk)
                    file.Write(std::string_view(bytes).substr(at, c.chunk));
                file.Commit();
            } catch (const std::system_error& e) {
                return std::string(e.what());
            }
            return std::string("saved");
        });
        // The lambda must come back normally, so exceeding the limit shows up as a system_error
        // rather than ending the process.
        EXPECT_TRUE(outcome.returned) << c.name << ": " << outcome.report;
        EXPECT_EQ(outcome.report, "cannot write " + path.string() + ": " + testsupport::FileTooLargeText()) << c.name;
        EXPECT_EQ(FileBytes(path), old) << c.name;
        EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"flight.log"}) << c.name;
    }

    testsupport::TempFolder folder;
    const fs::path path = folder / "flight.log";
    // With a limit of exactly 40000 bytes the save goes through, which shows that the limit alone
    // failed the cases above.
    const auto outcome = testsupport::RunWithFileSizeLimit(bytes.size(), [&] {
        Save(path, bytes);
        return std::string("saved");
    });
    EXPECT_EQ(outcome.report, "saved");
    EXPECT_EQ(FileBytes(path), bytes);
}

// A child that starts a save of path, writes part of it, says so on a pipe and then waits for
// a byte on the other pipe: 'c' commits, anything else (or the pipe closing) ends it unsaved.
struct SavingChild {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;

    SavingChild(const fs::path& path, const std::string& bytes)
    {
        // down carries the parent's command to the child, and up carries the child's signal that
        // it has started.
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            try {
                AtomicFileWriter file(path.string());
                file.Write(bytes);
                // The signal is sent only after Write, so the temporary exists once the
                // constructor returns in the parent.
                char c = 's';
                ::write(up[1], &c, 1);
                // Any byte other than 'c', or end of file when the parent closes toChild, leaves
                // the writer to be destroyed without committing.
                if (::read(down[0], &c, 1) == 1 && c == 'c')
                    file.Commit();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        toChild = down[1];
        fromChild = up[0];
        char started;
        // Blocks until the child has written its part.
        if (::read(fromChild, &started, 1) != 1)
            throw std::runtime_error("the saving child did not start");
    }
    // Closing toChild gives a waiting child end of file, so an unfinished save ends unsaved. The
    // wait is skipped once Commit or Kill has already reaped the child and set pid to -1.
    ~SavingChild()
    {
        ::close(toChild);
        ::close(fromChild);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }

    void Commit()
    {
        const char c = 'c';
        ::write(toChild, &c, 1);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // SIGKILL stops the child before the writer's destructor can run, so its temporary stays on
    // disk.
    void Kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// Lists the entries whose names start with name followed by ".tmp". Lookalike names match as well,
// so it is called only before any are planted.
std::vector<std::string> TemporariesOf(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> temporaries;
    for (const std::string& entry : FolderEntries(folder))
        if (entry.rfind(name + ".tmp", 0) == 0)
            temporaries.push_back(entry);
    return temporaries;
}

// Each new writer removes the temporaries of earlier saves whose process is gone. After each kill,
// therefore, exactly one temporary, the latest, remains.
TEST(AtomicFileWriter, TheNextSaveRemovesTheTemporariesOfKilledSaves)
{
    testsupport::TempFolder folder;
    const fs::path path = folder / "flight.log";
    WriteFileBytes(path, "old");
    // Each save killed in turn: its start took away the temporary of the one before.
    for (int i = 0; i < 3; ++i) {
        // The temporary SavingChild is destroyed right after Kill, with pid already -1, so it does
        // not wait a second time.
        SavingChild(path, Pattern(100000)).Kill();
        EXPECT_EQ(TemporariesOf(folder.path(), "flight.log").size(), 1u);
        EXPECT_EQ(FileBytes(path), "old");
    }

    // Files that only look alike, and those of other targets, are not ours to remove.
    const std::vector<std::string> others = {"flight.log.tmp12-3.bak", "flight.log.tmpx-1", "flight.log.tmp12",
                                             "flight.log.tmp-1", "flight.log.tmp12-", "flight.log.1",
                                             "other.log.tmp12-3", "xflight.log.tmp12-3"};
    for (const std::string& name : others)
        WriteFileBytes(folder / name, "not ours");

    // This save removes the last killed save's temporary and none of the lookalikes.
    Save(path, "new");
    EXPECT_EQ(FileBytes(path), "new");
    std::vector<std::string> expected = others;
    expected.push_back("flight.log");
    // Sorted because FolderEntries' result is compared in order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(folder.path()), expected);
}

// Our Save keeps the temporary of a save still running in another process. That save then commits
// last, so its bytes are what remains.
TEST(AtomicFileWriter, ASaveStillRunningKeepsItsTemporary)
{
    testsupport::TempFolder folder;
    const fs::path path = folder / "flight.log";
    WriteFileBytes(path, "old");

    // In another process.
    SavingChild other(path, "the other's");
    Save(path, "ours");
    EXPECT_EQ(TemporariesOf(folder.path(), "flight.log").size(), 1u);
    other.Commit();
    EXPECT_EQ(FileBytes(path), "the other's");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"flight.log"});

    // In this one.
    AtomicFileWriter first(path.string());
    first.Write("first");
    Save(path, "second");
    first.Commit();
    EXPECT_EQ(FileBytes(path), "first");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"flight.log"});
}

// Quotas and network file systems may report a failed write only at the flush or the close.
TEST(AtomicFileWriter, AFailedFlushOrCloseFailsTheSaveAndLeavesTheOldFile)
{
    const struct {
        const char* name;
        FailingCall::Call call;
        int error;
    } cases[] = {
        {"fsync", FailingCall::Call::Fsync, EIO},
        {"close", FailingCall::Call::Close, EDQUOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        const fs::path path = folder / "flight.log";
        WriteFileBytes(path, "old");
        AtomicFileWriter file(path.string());
        file.Write("new bytes");
        const std::vector<std::string> temporaries = TemporariesOf(folder.path(), "flight.log");
        ASSERT_EQ(temporaries.size(), 1u);

        // Armed after Write, so only Commit's fsync or close on this temporary is made to fail.
        // Met confirms the failure was actually reached.
        const FailingCall failing(c.call, folder / temporaries[0], c.error);
        try {
            file.Commit();
            ADD_FAILURE() << "committed";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
            // A flush or close failure carries the same "cannot write" prefix as a failed write,
            // followed by the system's message for the error.
            EXPECT_EQ(std::string(e.what()),
                      "cannot write " + path.string() + ": " + std::generic_category().message(c.error));
        }
        EXPECT_TRUE(failing.Met());
        EXPECT_EQ(FileBytes(path), "old");
        EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"flight.log"});
    }
}

}  // namespace
