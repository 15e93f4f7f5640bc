#pragma once

#include <functional>
#include <string>
#include <vector>

// What the COM-port dialog learns of each port it probes, without configuring or keeping it.
enum class ComPortState {
    Absent,        // no device, or not a tty: not listed
    Free,
    InUse,         // held by another program (EBUSY, or its lock is taken): listed
    NoPermission   // exists but the user may not open it (EACCES): reported, not listed
};

// Opens COM n's device (platform::ComDevicePath) with O_NONBLOCK|O_NOCTTY, tries its lock and
// closes it again.
ComPortState ProbeComPort(int comNumber);

struct ComPortList {
    std::vector<int> listed;          // Free and InUse ports, in probing order
    std::vector<int> noPermission;
};

// Probes COM1..COM98 in order.
ComPortList ListComPorts(const std::function<ComPortState(int)>& probe = ProbeComPort);

// "COM n" numbers taken from a list entry text: the digits after its first three characters.
int ComNumberFromText(const std::string& text);
