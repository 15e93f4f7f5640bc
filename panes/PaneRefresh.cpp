/*
 * Routes the latest decoded telemetry to the two places that show it: for one frame type,
 * RefreshFrameType picks the matching ModemData fields and passes them to the properties pane and
 * to the catalogue, each only when its pointer is not null. Paired frame types share one case.
 * Type 40 reaches only the catalogue, and type 64 only the properties pane. ShowGpsReading does
 * the same for the reply of a GPS read, which has no hour field.
 */
#include "panes/PaneRefresh.h"

#include "panes/PropertiesData.h"
#include "panes/PropertiesWnd.h"

namespace panes {
namespace {

// The rate and angle slots of a PID loop in the telemetry arrays; false for a loop the
// autopilot does not have.
bool PidSlotsOf(std::uint8_t loop, int& rate, int& angle)
{
    // Example: loop 2 uses rate slot 2 and angle slot 6; loop 5 uses rate slot 9 and angle slot
    // 11; loops 6 and up have no slots.
    if (loop <= 3) {
        rate = loop;
        angle = loop + 4;
    } else if (loop <= 5) {
        rate = loop + 4;
        angle = loop + 6;
    } else {
        return false;
    }
    // A loop within range still fails when its angle slot lies past the end of the arrays.
    return angle < ModemData::PidSlots;
}

std::array<float, 5> PidSlot(const ModemData& m, int slot)
{
    // The five values go out as setpoint, P, I, D and output, in that order.
    return {m.pidSetpoint[slot], m.pidP[slot], m.pidI[slot], m.pidD[slot], m.pidOutput[slot]};
}

} // namespace

void RefreshFrameType(int type, const ModemData& m, CPropertiesWnd* properties, readings::PropertiesData* catalogue)
{
    switch (type) {
    case 11:
        // The autopilot sends the longitude first: the decoder's gpsLatitude ("GLati") is the
        // longitude and gpsLongitude ("GLong") the latitude, as the variable catalogue and the
        // flight path read them.
        if (properties)
            properties->UpdateGps(m.gpsLongitude, m.gpsLatitude, m.gpsAltitude, m.gpsSpeed, m.gpsCourse, m.gpsSpare,
                                  m.gpsByte14, m.gpsByte15, m.gpsSatellites, m.gpsFix);
        // The catalogue takes the fix as a bool, so any nonzero fix counts as valid.
        if (catalogue)
            catalogue->UpdateGps(m.gpsLongitude, m.gpsLatitude, m.gpsAltitude, m.gpsSpeed, m.gpsCourse, m.gpsSpare,
                                 m.gpsByte14, m.gpsByte15, m.gpsSatellites, m.gpsFix != 0);
        break;
    case 13:
    case 14: {
        const auto& a = m.acceleration;
        const auto& g = m.gyroRates;
        if (properties)
            properties->UpdateImu(a[0], a[1], a[2], g[0], g[1], g[2]);
        if (catalogue)
            catalogue->UpdateImuMeasurements(a[0], a[1], a[2], g[0], g[1], g[2]);
        break;
    }
    case 15:
    case 16:
        if (properties)
            properties->UpdatePneumatics(m.altitude, m.speed, m.vario, m.pressure);
        if (catalogue)
            catalogue->UpdatePneumatics(m.altitude, m.speed, m.vario, m.pressure);
        break;
    case 17:
    case 18: {
        const std::array<float, 5> t = {m.temperatures[0], m.temperatures[1], m.temperatures[2], m.temperatures[3],
                                        m.temperatures[4]};
        if (properties)
            properties->UpdateTemperatures(t);
        if (catalogue)
            catalogue->UpdateTemperatures(t);
        break;
    }
    case 21:
    case 22: {
        const auto& x = m.magnetometer;
        if (properties)
            properties->UpdateMagnetometer(x[0], x[1], x[2], m.magneticCourse);
        if (catalogue)
            catalogue->UpdateMagnetometer(x[0], x[1], x[2], m.magneticCourse);
        break;
    }
    case 23:
    case 24: {
        // powerChannel selects which entry of the voltage, current and energy arrays is shown;
        // with channel 2, the third of each goes out. An out-of-range channel updates neither
        // pane, not even the rpm and input voltage, which do not depend on it.
        const std::size_t c = m.powerChannel;
        if (c >= m.voltage.size())
            break;
        if (properties)
            properties->UpdatePower(m.voltage[c], m.current[c], m.energy[c], m.rcHealth, m.inputVoltage, m.rpm[0],
                                    m.rpm[1]);
        if (catalogue)
            catalogue->UpdatePower(m.voltage[c], m.current[c], m.energy[c], m.rcHealth, m.inputVoltage, m.rpm[0],
                                   m.rpm[1]);
        break;
    }
    case 26:
        // The properties pane gets only attitude entries 6 to 8, which the catalogue lists as its
        // final phi, theta and psi (items 48 to 50); the catalogue gets all nine.
        if (properties)
            properties->UpdateImuAngles(m.attitude[6], m.attitude[7], m.attitude[8]);
        if (catalogue)
            catalogue->UpdateImuOutputs(m.attitude);
        break;
    case 30:
        if (properties)
            properties->UpdateServoInputs(m.servoInputs);
        if (catalogue)
            catalogue->UpdateServoInputs(m.servoInputs);
        break;
    case 40:
        if (catalogue)
            catalogue->UpdatePneumaticsNoise(m.navAltitude, m.navVario, m.navSpeed);
        break;
    case 62:
    case 63: {
        int rate = 0;
        int angle = 0;
        // The properties pane gets the loop only when PidSlotsOf accepts its index; the catalogue
        // always gets slot 0 and both tuning values, whatever the loop.
        if (properties && PidSlotsOf(m.pidLoopIndex, rate, angle))
            properties->UpdatePidLoop(m.pidLoopIndex, PidSlot(m, rate), PidSlot(m, angle));
        if (catalogue)
            catalogue->UpdatePidTilt(m.pidP[0], m.pidI[0], m.pidD[0], m.pidOutput[0], m.pidSetpoint[0],
                                     m.pidTuning[0], m.pidTuning[1]);
        break;
    }
    case 64:
        // Only the properties pane has a separate tuning update.
        if (properties)
            properties->UpdatePidTune(m.pidTuning[0], m.pidTuning[1]);
        break;
    // Other frame types change nothing.
    default:
        break;
    }
}

void ShowGpsReading(const ModemData::GpsReading& gps, CPropertiesWnd* properties, readings::PropertiesData* catalogue)
{
    // The reply has the telemetry's layout: gps.latitude holds its first float, the longitude.
    if (properties)
        properties->UpdateGps(gps.longitude, gps.latitude, gps.altitude, gps.speed, gps.course, 0, gps.byte14,
                              gps.byte15, gps.satellites, gps.fix);
    // As with frame 11, a nonzero fix counts as valid for the catalogue.
    if (catalogue)
        catalogue->UpdateGps(gps.longitude, gps.latitude, gps.altitude, gps.speed, gps.course, 0, gps.byte14,
                             gps.byte15, gps.satellites, gps.fix != 0);
}

} // namespace panes
