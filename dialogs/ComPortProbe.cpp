/*
 * Probes serial devices by opening, checking and closing each one, and turns a list entry's "COMn"
 * text back into its number. ListComPorts calls the probe for every number and sorts the results
 * into listed and permission-denied ports.
 */
#include "dialogs/ComPortProbe.h"

#include "core/CLocale.h"
#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ComPortState ProbeComPort(int comNumber)
{
    const std::string path = platform::ComDevicePath(comNumber);
    // O_NONBLOCK keeps a port without carrier from hanging the open, and O_NOCTTY keeps it from
    // becoming the controlling terminal.
    const int device = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) {
        if (errno == EBUSY || errno == EWOULDBLOCK)
            return ComPortState::InUse;
        if (errno == EACCES)
            return ComPortState::NoPermission;
        return ComPortState::Absent;
    }
    ComPortState state = ComPortState::Free;
    if (!::isatty(device))
        state = ComPortState::Absent;
    else if (::flock(device, LOCK_EX | LOCK_NB) != 0)
        // The link and other programs of ours hold the port with this lock.
        state = errno == EWOULDBLOCK ? ComPortState::InUse : ComPortState::Free;
    ::close(device);
    // Closing releases any lock taken above, so probing leaves the port as it found it.
    return state;
}

ComPortList ListComPorts(const std::function<ComPortState(int)>& probe)
{
    ComPortList list;
    for (int n = 1; n <= 98; ++n) {
        switch (probe(n)) {
        case ComPortState::Free:
        case ComPortState::InUse:
            list.listed.push_back(n);
            break;
        case ComPortState::NoPermission:
            list.noPermission.push_back(n);
            break;
        case ComPortState::Absent:
            break;
        }
    }
    return list;
}

int ComNumberFromText(const std::string& text)
{
    if (text.size() <= 3)
        return 0;
    // "COM12" gives 12; text of three characters or fewer, or with no number after them, gives 0.
    return clocale::ParseInt(text.substr(3), clocale::Trailing::Allow).value_or(0);
}
