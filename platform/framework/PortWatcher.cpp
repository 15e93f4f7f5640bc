#include "platform/framework/PortWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

struct Family {
    const char* prefix;
    int firstCom;
    int count;
};

// The device families of the COM-number map, as the serial layer resolves them.
constexpr Family families[] = {{"ttyS", 1, 32}, {"ttyUSB", 33, 32}, {"ttyACM", 65, 34}};

int Number(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    return text.toInt();
}

} // namespace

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
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (info.absolutePath() != QLatin1String("/dev")) {
        // A folder like $QBRGS_SERIAL_DIR names its ports COMn.
        if (!name.startsWith(QLatin1String("COM")))
            return 0;
        const int n = Number(name.mid(3));
        return n >= 1 ? n : 0;
    }
    for (const Family& family : families) {
        const QLatin1String prefix(family.prefix);
        if (!name.startsWith(prefix))
            continue;
        const int n = Number(name.mid(prefix.size()));
        if (n >= 0 && n < family.count)
            return family.firstCom + n;
    }
    return 0;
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
