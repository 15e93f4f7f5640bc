/*
 * Checks the desktop integration that RegisterShellFileTypes installs under a temporary config
 * home: a launcher, a MIME type file and an icon. The first test follows the function's return
 * value through three runs: a first run, an idle rerun, and a run after the program moved and a
 * file was damaged. The second caps the file size so the launcher write fails, then checks the
 * trace, the old bytes and the folder's contents. The last two test the Exec line quoting, first
 * on its own and then against desktop-file-validate.
 */
#include "app/ShellRegistration.h"
#include "core/DebugStream.h"
#include "core/StringConv.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempConfigHome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A file that is absent or cannot be opened yields an empty array, so a missing file fails the
// contains and isEmpty checks below rather than throwing.
QByteArray Read(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShellRegistration, WritesLauncherTypeAndIconOnceAndMendsWhatWentStale)
{
    testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    const auto data = home.path() / "data";

    // The return value reports whether anything was written; ASSERT stops here because the reads
    // below mean nothing if the first run failed.
    ASSERT_TRUE(RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs"));
    const QByteArray launcher = Read(data / "applications/qbrgs.desktop");
    EXPECT_TRUE(launcher.contains("\nExec=env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 \"/opt/qbrgs/bin/qbrgs\" %F\n"));
    EXPECT_TRUE(launcher.contains("\nMimeType=application/x-qbrgs-log;\n"));
    // &#9; is the XML character reference for a tab, so the type file must carry its tab escaped
    // inside the text.
    EXPECT_TRUE(Read(data / "mime/packages/qbrgs-log.xml").contains(";Local time&#9;"));
    EXPECT_FALSE(Read(data / "icons/hicolor/scalable/apps/qbrgs.svg").isEmpty());

    EXPECT_FALSE(RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs")) << "a second start writes nothing";

    // The program moved: the launcher follows it; a damaged type file is written again.
    std::ofstream(data / "mime/packages/qbrgs-log.xml") << "<broken";
    // Both the new Exec path and the broken XML differ from what would be written, so this run
    // writes again and returns true.
    EXPECT_TRUE(RegisterShellFileTypes("/home/pilot/qbrgs/build/qbrgs"));
    EXPECT_TRUE(Read(data / "applications/qbrgs.desktop").contains("\"/home/pilot/qbrgs/build/qbrgs\" %F"));
    EXPECT_TRUE(Read(data / "mime/packages/qbrgs-log.xml").contains(";Local time&#9;"));
}

TEST(ShellRegistration, AWriteBeyondAFileSizeLimitLeavesTheOldFileAndIsTraced)
{
    testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    const auto launcher = home.path() / "data/applications/qbrgs.desktop";
    ASSERT_TRUE(RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs"));
    const std::string stale = "[Desktop Entry]\nExec=/old/qbrgs %F\n";
    testsupport::WriteFileBytes(launcher, stale);
    // A cap of 0 bytes refuses any write. At 100 bytes the launcher still cannot fit, because its
    // Exec and MimeType lines checked in the first test already run past 100 bytes together.
    for (const std::uint64_t limit : {0, 100}) {
        // The returned string joins the return value and every traced line, so one exact
        // comparison checks both that nothing counted as changed and that the trace holds just the
        // failure with the path and the system's file-too-large text.
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            std::string trace;
            DebugStream::SetSink([&](const std::wstring& line) { trace += WStringToString(line); });
            const bool changed = RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs");
            return (changed ? "changed|" : "unchanged|") + trace;
        });
        EXPECT_EQ(outcome.report, "unchanged|Registering the file type failed: cannot write " + launcher.string() + ": "
                                      + testsupport::FileTooLargeText())
            << limit;
        // The failed write must neither replace nor truncate the launcher: the stale bytes written
        // above survive for both limits.
        EXPECT_EQ(testsupport::FileBytes(launcher), stale) << limit;
        // No temporary is left (the desktop database may have put its cache beside the launcher).
        for (const std::string& name : testsupport::FolderEntries(launcher.parent_path()))
            EXPECT_TRUE(name == "qbrgs.desktop" || name == "mimeinfo.cache") << name;
    }
}

TEST(ShellRegistration, ExecLineQuotesWhatTheDesktopFormatWouldOtherwiseRead)
{
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/opt/qbrgs", R"(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "/opt/qbrgs" %F)"},
        {"/home/a b/qbrgs", R"(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "/home/a b/qbrgs" %F)"},
        {R"(/x/$HOME"`\q)", R"(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "/x/\\$HOME\\"\\`\\\\q" %F)"},
        {"/home/50% dir/%F", R"(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "/home/50%% dir/%%F" %F)"},
        {"/x/a\tb\nc\rd", R"(env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "/x/a\tb\nc\rd" %F)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecLine(c.path).toStdString(), c.exec.toStdString()) << c.path.toStdString();
}

TEST(ShellRegistration, TheLauncherOfAProgramInAnOddlyNamedFolderPassesTheDesktopFileValidator)
{
    testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    const auto launcher = home.path() / "data/applications/qbrgs.desktop";
    for (const char* path :
         {"/home/pilot/50% dir/qbrgs", "/home/pilot/my logs/qbrgs", R"(/x/$HOME"`\q)", "/x/a\tb\nc/qbrgs"}) {
        ASSERT_TRUE(RegisterShellFileTypes(QString::fromUtf8(path))) << path;
        QProcess validator;
        validator.setProcessChannelMode(QProcess::MergedChannels);
        // Needs desktop-file-validate from desktop-file-utils on the PATH. Because the channels
        // are merged, a clean launcher means exit code 0 and no printed output at all, warnings
        // included.
        validator.start("desktop-file-validate", {QString::fromStdString(launcher.string())});
        ASSERT_TRUE(validator.waitForFinished()) << "desktop-file-validate did not run (desktop-file-utils)";
        EXPECT_EQ(validator.exitCode(), 0) << path;
        EXPECT_EQ(validator.readAll().toStdString(), "") << path;
    }
}

} // namespace
