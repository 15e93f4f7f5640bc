#include "app/ShellRegistration.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempConfigHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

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

    ASSERT_TRUE(RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs"));
    const QByteArray launcher = Read(data / "applications/qbrgs.desktop");
    EXPECT_TRUE(launcher.contains("\nExec=env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 \"/opt/qbrgs/bin/qbrgs\" %F\n"));
    EXPECT_TRUE(launcher.contains("\nMimeType=application/x-qbrgs-log;\n"));
    EXPECT_TRUE(Read(data / "mime/packages/qbrgs-log.xml").contains(";Local time&#9;"));
    EXPECT_FALSE(Read(data / "icons/hicolor/scalable/apps/qbrgs.svg").isEmpty());

    EXPECT_FALSE(RegisterShellFileTypes("/opt/qbrgs/bin/qbrgs")) << "a second start writes nothing";

    // The program moved: the launcher follows it; a damaged type file is written again.
    std::ofstream(data / "mime/packages/qbrgs-log.xml") << "<broken";
    EXPECT_TRUE(RegisterShellFileTypes("/home/pilot/qbrgs/build/qbrgs"));
    EXPECT_TRUE(Read(data / "applications/qbrgs.desktop").contains("\"/home/pilot/qbrgs/build/qbrgs\" %F"));
    EXPECT_TRUE(Read(data / "mime/packages/qbrgs-log.xml").contains(";Local time&#9;"));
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecLine(c.path), c.exec) << c.path.toStdString();
}

} // namespace
