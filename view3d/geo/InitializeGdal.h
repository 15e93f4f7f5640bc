#pragma once

#include <filesystem>

class EventsLog;

// GDAL's start-up, once per run: where "GDAL_DATA", "GDAL_DRIVER_PATH" or "PROJ_LIB" is
// empty and the matching folder exists beside the program (gdal-data, gdal/plugins,
// proj/share), the variable points there; a folder that is not there is never named,
// because PROJ pointed at a missing folder loses its EPSG database. Then GDAL's messages
// go to the events log and every driver is registered.
void InitializeGdal(EventsLog& eventsLog, const std::filesystem::path& programFolder);

// The folder of the running program ("" when it cannot be found).
std::filesystem::path ProgramFolder();

// GDAL's error callback: debug messages are dropped, the others become events-log entries
// of source "GDAL" ("Warn# 6 Msg: ..."), information, warning or error by class.
void GdalErrorHandler(int errorClass, int errorNumber, const char* message);
