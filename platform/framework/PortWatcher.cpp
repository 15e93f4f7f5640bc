#include "platform/framework/PortWatcher.h"
#include "platform/serial/SerialPort.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

PortWatcher::PortWatcher(QObject* parent) : PortWatcher(DefaultFolders(), parent)
{
}

PortWatcher::PortWatcher(const QStringList& folders, QObject* parent) : QObject(parent), folders_(folders)
{
    for (const QString& folder : folders_)
        if (QFileInfo(folder).isDir())
            watcher_.addPath(folder);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::Rescan);
    ports_ = Scan();
}

QStringList PortWatcher::DefaultFolders()
{
    QStringList folders{QStringLiteral("/dev")};
    const QString serialDir = qEnvironmentVariable("QBRGS_SERIAL_DIR");
    if (!serialDir.isEmpty())
        folders.append(serialDir);
    return folders;
}

int PortWatcher::ComNumberOf(const QString& path)
{
    return ComNumberOfDevice(QFileInfo(path).absoluteFilePath().toStdString());
}

void PortWatcher::Rescan()
{
    const std::set<int> now = Scan();
    const std::set<int> before = ports_;
    ports_ = now;
    for (int port : before)
        if (!now.count(port))
            emit removed(port);
    for (int port : now)
        if (!before.count(port))
            emit arrived(port);
}

std::set<int> PortWatcher::Scan() const
{
    std::set<int> ports;
    for (const QString& folder : folders_) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (const int com = ComNumberOf(dir.absoluteFilePath(name)))
                ports.insert(com);
    }
    return ports;
}

} // namespace platform
