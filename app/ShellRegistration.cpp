#include "app/ShellRegistration.h"

#include "core/AtomicFileWriter.h"
#include "core/DebugStream.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <system_error>

namespace {

QByteArray ResourceBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes to path unless it already holds exactly them; true when it wrote.
bool WriteIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        AtomicFileWriter file(QFile::encodeName(path).toStdString());
        file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        file.Commit();
    } catch (const std::system_error& e) {
        DebugStream() << L"Registering the file type failed: " << e.what();
        return false;
    }
    return true;
}

void RefreshCache(const QString& program, const QString& folder)
{
    // A fixed program and our own folder as its one argument: nothing passes through a shell.
    if (!QStandardPaths::findExecutable(program).isEmpty())
        QProcess::startDetached(program, {folder});
}

} // namespace

QString DesktopExecLine(const QString& programPath)
{
    // Inside a quoted argument the desktop format escapes ", `, $ and \ with a backslash;
    // the value itself escapes every backslash once more and writes tabs and line breaks as
    // \t, \n and \r, which it may not hold as they are; and a literal % is %%, as any other %
    // starts a field code.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\t', QStringLiteral("\\t"));
    quoted.replace(u'\n', QStringLiteral("\\n"));
    quoted.replace(u'\r', QStringLiteral("\\r"));
    quoted.replace(u'%', QStringLiteral("%%"));
    // Huge pages for malloc: a log of millions of records otherwise spends most of its load
    // time on the kernel's first touch of fresh 4 KB pages.
    return QStringLiteral("env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 \"%1\" %F").arg(quoted);
}

bool RegisterShellFileTypes(const QString& programPath)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || programPath.isEmpty())
        return false;

    QByteArray desktop = ResourceBytes(QStringLiteral(":/shell/qbrgs.desktop"));
    desktop.replace("Exec=qbrgs %F", "Exec=" + DesktopExecLine(programPath).toUtf8());
    const QString applications = data + QStringLiteral("/applications");
    const QString mime = data + QStringLiteral("/mime");

    const bool launcherChanged = WriteIfChanged(applications + QStringLiteral("/qbrgs.desktop"), desktop);
    const bool typeChanged = WriteIfChanged(mime + QStringLiteral("/packages/qbrgs-log.xml"),
                                            ResourceBytes(QStringLiteral(":/shell/qbrgs-log.xml")));
    const bool iconChanged = WriteIfChanged(data + QStringLiteral("/icons/hicolor/scalable/apps/qbrgs.svg"),
                                            ResourceBytes(QStringLiteral(":/shell/qbrgs.svg")));
    if (typeChanged)
        RefreshCache(QStringLiteral("update-mime-database"), mime);
    if (launcherChanged)
        RefreshCache(QStringLiteral("update-desktop-database"), applications);
    return launcherChanged || typeChanged || iconChanged;
}
