/*
 * Open clears the closed flag and sends telemetry off only under OffAtOpenOnAtClose. Close then
 * sends it on once per Open, unless the policy is None.
 */
#include "dialogs/TelemetrySession.h"

#include "link/ModemData.h"

namespace dialogs {

LinkStatus TelemetrySession::Open()
{
    closed = false;
    if (policy != Policy::OffAtOpenOnAtClose)
        return 0;
    return modem.SetTelemetryMode(0);
}

LinkStatus TelemetrySession::Close()
{
    if (closed || policy == Policy::None)
        return 0;
    closed = true;
    return modem.SetTelemetryMode(1);
}

} // namespace dialogs
