#pragma once

#include <filesystem>

class EventsLog;

// GDAL's start-up: where "GDAL_DATA", "GDAL_DRIVER_PATH" or "PROJ_LIB" is
// empty and the matching folder exists beside the program (gdal-data, gdal/plugins,
// proj/share), the variable points there; a folder that is not there is never named,
// because PROJ pointed at a missing folder loses its EPSG database. Then GDAL's messages
// go to the events log and every driver is registered.
// The handler is installed once per process; a later call only changes the log.
void InitializeGdal(EventsLog& eventsLog, const std::filesystem::path& programFolder);

// GDAL's messages stop going to this log (called before the log is destroyed).
void ReleaseGdalEventsLog(EventsLog& eventsLog);

// The folder of the running program ("" when it cannot be found).
std::filesystem::path ProgramFolder();

// GDAL's error callback: debug messages are dropped, the others become events-log entries
// of source "GDAL" ("Warn# 6 Msg: ..."), information, warning or error by class.
void GdalErrorHandler(int errorClass, int errorNumber, const char* message);

namespace gdal {

// While it lives, GDAL's messages on this thread are dropped instead of logged: for probing
// files that may well be no rasters at all.
class QuietErrors {
public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

} // namespace gdal
