#pragma once

#include "link/LinkStatus.h"

class ModemData;

namespace dialogs {

// What a configuration dialog does with the autopilot's telemetry around its requests, so
// replies are not crowded out by the stream: off at opening and on at closing, on at closing
// only (the dialog never switched it off but leaves it on), or nothing.
class TelemetrySession {
public:
    enum class Policy { OffAtOpenOnAtClose, OnAtCloseOnly, None };

    TelemetrySession(ModemData& modem, Policy policy)
        : modem(modem)
        , policy(policy)
    {
    }

    // Switches telemetry off when the policy says so: the box answer (0, Aborted, Ignored),
    // 0 when nothing is sent.
    LinkStatus Open();
    // Switches telemetry on when the policy says so, once; later calls send nothing.
    LinkStatus Close();

private:
    ModemData& modem;
    Policy policy;
    bool closed = false;
};

} // namespace dialogs
