#pragma once

// Serial port arrival and removal. Watches the device folders (/dev, and $QBRGS_SERIAL_DIR
// when set) and reports the ports that appear or go, by COM number:
//   /dev/ttyS0-31 -> COM1-32, /dev/ttyUSB0-31 -> COM33-64, /dev/ttyACM0-33 -> COM65-98,
//   $QBRGS_SERIAL_DIR/COMn -> COMn.
//
//     auto* watcher = new platform::PortWatcher(this);
//     connect(watcher, &platform::PortWatcher::arrived, this, [this](int) { OpenModem(); });
//     connect(watcher, &platform::PortWatcher::removed, this, [this](int) { StopModem(); });
//
// Tests make and remove files in a folder of their own and call Rescan().

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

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

    const std::set<int>& Ports() const { return ports_; }

public slots:
    // Compares the ports present now with the last scan; emits for every difference.
    void Rescan();

signals:
    void arrived(int comNumber);
    void removed(int comNumber);

private:
    std::set<int> Scan() const;

    QStringList folders_;
    QFileSystemWatcher watcher_;
    std::set<int> ports_;
};

} // namespace platform
