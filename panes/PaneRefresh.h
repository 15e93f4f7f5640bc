#pragma once

#include "link/ModemData.h"

class CPropertiesWnd;

namespace readings {
class PropertiesData;
}

namespace panes {

// One refresh of the data of telemetry frame type: the latest values of modem go to the
// properties pane's and the catalogue's updaters of that type (either may be null). Types
// without updaters, a power channel or PID loop out of range change nothing. The GPS frame's
// second float ("GLong") is shown as the latitude, its first ("GLati") as the longitude.
void RefreshFrameType(int type, const ModemData& modem, CPropertiesWnd* properties,
                      readings::PropertiesData* catalogue);

// The reply of a GPS read into both GPS groups: hour 0, minute and second from bytes 14 and 15.
void ShowGpsReading(const ModemData::GpsReading& gps, CPropertiesWnd* properties,
                    readings::PropertiesData* catalogue);

} // namespace panes
