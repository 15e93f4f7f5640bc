#pragma once

// Serial port arrival and removal. Watches the device folders (/dev, and $QBRGS_SERIAL_DIR
// when set) and reports the ports that appear or go, by COM number:
//   /dev/ttyS0-31 -> COM1-32, /dev/ttyUSB0-31 -> COM33-64, /dev/ttyACM0-33 -> COM65-98,
//   $QBRGS_SERIAL_DIR/COMn -> COMn.
// A COM name that now leads to another device (an adapter pulled and put back between two
// scans, a link to a pseudo-terminal replaced) is reported removed, then arrived.
//
//     auto* watcher = new platform::PortWatcher(this);
//     connect(watcher, &platform::PortWatcher::arrived, this, [this](int) { OpenModem(); });
//     connect(watcher, &platform::PortWatcher::removed, this, [this](int) { StopModem(); });
//
// Tests make and remove files in a folder of their own and call Rescan().

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <map>
#include <set>

namespace platform {

class PortWatcher : public QObject {
    Q_OBJECT
public:
    // Watches DefaultFolders().
    explicit PortWatcher(QObject* parent = nullptr);
    PortWatcher(const QStringList& folders, QObject* parent);

    static QStringList DefaultFolders();
    // The COM number of a device path, 0 when it is no serial port of the map.
    static int ComNumberOf(const QString& path);

    std::set<int> Ports() const;

public slots:
    // Compares the ports present now, and the devices they lead to, with the last scan;
    // emits every removal first, then every arrival.
    void Rescan();

signals:
    void arrived(int comNumber);
    void removed(int comNumber);

private:
    // Which device a COM name leads to: the directory entry itself and the device at its end
    // (0 when the link dangles). A file system may give a new link the inode of the one just
    // removed, and a new pseudo-terminal the number of the one just closed, so the entry's
    // change time (nanoseconds) tells a replaced entry.
    struct DeviceId {
        unsigned long long entryDevice = 0;
        unsigned long long entryInode = 0;
        long long entryChangedNs = 0;
        unsigned long long device = 0;
        bool operator==(const DeviceId&) const = default;
    };

    std::map<int, DeviceId> Scan() const;

    QStringList folders_;
    QFileSystemWatcher watcher_;
    std::map<int, DeviceId> ports_;
};

} // namespace platform
