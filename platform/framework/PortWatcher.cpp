/*
 * Keeps a map from COM number to an identity of the directory entry and the device behind it, for
 * each entry of the watched folders that ComNumberOf maps to a nonzero number. The constructor
 * watches the folders that exist as directories, takes a first scan and connects directory changes
 * to Rescan. Rescan swaps in a new scan and emits removed for each number whose identity went or
 * changed, then arrived for each new or changed one, so a replaced device gives both signals.
 */
#include "platform/framework/PortWatcher.h"
#include "platform/serial/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <sys/stat.h>

namespace platform {

PortWatcher::PortWatcher(QObject* parent) : PortWatcher(DefaultFolders(), parent)
{
}

PortWatcher::PortWatcher(const QStringList& folders, QObject* parent) : QObject(parent), folders_(folders)
{
    // A folder that is not a directory now is skipped here and is not added later by this class.
    for (const QString& folder : folders_)
        if (QFileInfo(folder).isDir())
            watcher_.addPath(folder);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::Rescan);
    // The first scan fills ports_ without signals, so ports present at construction are never
    // reported as arrived.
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
    // The path is made absolute first, so a relative path and its absolute form give the same
    // number.
    return ComNumberOfDevice(QFileInfo(path).absoluteFilePath().toStdString());
}

std::set<int> PortWatcher::Ports() const
{
    std::set<int> ports;
    for (const auto& [com, id] : ports_)
        ports.insert(com);
    return ports;
}

void PortWatcher::Rescan()
{
    const std::map<int, DeviceId> now = Scan();
    // std::exchange stores the new scan and hands back the old one in one step, so both maps are
    // compared below.
    const std::map<int, DeviceId> before = std::exchange(ports_, now);
    // The set of COM numbers alone misses a device replaced under the same name, and the link
    // would stay on the dead one.
    auto same = [](const std::map<int, DeviceId>& ports, const std::pair<const int, DeviceId>& port) {
        const auto found = ports.find(port.first);
        return found != ports.end() && found->second == port.second;
    };
    for (const auto& port : before)
        if (!same(now, port))
            emit removed(port.first);
    for (const auto& port : now)
        if (!same(before, port))
            emit arrived(port.first);
}

std::map<int, PortWatcher::DeviceId> PortWatcher::Scan() const
{
    std::map<int, DeviceId> ports;
    for (const QString& folder : folders_) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString path = dir.absoluteFilePath(name);
            const int com = ComNumberOf(path);
            if (com == 0)
                continue;
            const QByteArray native = QFile::encodeName(path);
            struct stat entry {};
            if (::lstat(native.constData(), &entry) != 0)
                continue;
            struct stat target {};
            // stat follows a link while lstat does not; when stat fails (a dangling link) the
            // entry is still listed, with device 0.
            const bool leads = ::stat(native.constData(), &target) == 0;
            // Seconds and nanoseconds are joined into one count: 5 s and 7 ns give 5000000007.
            const long long changed =
                static_cast<long long>(entry.st_ctim.tv_sec) * 1000000000LL + entry.st_ctim.tv_nsec;
            ports[com] = DeviceId{entry.st_dev, entry.st_ino, changed, leads ? target.st_rdev : 0};
        }
    }
    return ports;
}

} // namespace platform
