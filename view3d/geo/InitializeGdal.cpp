/*
 * Points GDAL's data folders at the program's own folders where the environment leaves them unset,
 * and sends GDAL's non-debug messages to an events log held in an atomic pointer. InitializeGdal
 * stores the log and installs the callback once per process. ReleaseGdalEventsLog clears the
 * pointer only while it still holds the given log. QuietErrors pushes a silent handler for its
 * lifetime.
 */
#include "view3d/geo/InitializeGdal.h"

#include "core/EventsLog.h"
#include "core/StringConv.h"

#include <cpl_error.h>
#include <gdal.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

std::atomic<EventsLog*> gdalLog{nullptr};

void CPL_STDCALL ErrorCallback(CPLErr errorClass, CPLErrorNum errorNumber, const char* message)
{
    GdalErrorHandler(int(errorClass), int(errorNumber), message);
}

void DefaultFolder(const char* variable, const std::filesystem::path& folder)
{
    const char* value = std::getenv(variable);
    // A value already set in the environment wins; only an unset or empty variable is filled.
    if (value && *value)
        return;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        setenv(variable, folder.string().c_str(), 1);
}

} // namespace

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    // On failure the empty path makes the folders below relative to the working directory, and
    // DefaultFolder names one only if it exists there.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

void InitializeGdal(EventsLog& eventsLog, const std::filesystem::path& programFolder)
{
    DefaultFolder("GDAL_DATA", programFolder / "gdal-data");
    DefaultFolder("GDAL_DRIVER_PATH", programFolder / "gdal" / "plugins");
    DefaultFolder("PROJ_LIB", programFolder / "proj" / "share");
    gdalLog = &eventsLog;
    // The static initialiser pushes the handler once, so repeated calls do not stack handlers; a
    // later call only replaces the log pointer.
    static const bool installed = [] {
        CPLPushErrorHandler(ErrorCallback);
        return true;
    }();
    (void)installed;
    GDALAllRegister();
}

void ReleaseGdalEventsLog(EventsLog& eventsLog)
{
    EventsLog* expected = &eventsLog;
    // The compare-exchange leaves in place a log that a later InitializeGdal installed.
    gdalLog.compare_exchange_strong(expected, nullptr);
}

void GdalErrorHandler(int errorClass, int errorNumber, const char* message)
{
    if (errorClass == CE_Debug)
        return;
    EventsLog* log = gdalLog.load();
    if (!log)
        return;
    const char* prefix = "Unspecified# ";
    int level = EventsLogEntry::error;
    switch (errorClass) {
    case CE_None: prefix = "Info# "; level = EventsLogEntry::information; break;
    case CE_Warning: prefix = "Warn# "; level = EventsLogEntry::warning; break;
    case CE_Failure: prefix = "Failure# "; break;
    case CE_Fatal: prefix = "Fatal# "; break;
    default: break;
    }
    const std::string text = prefix + std::to_string(errorNumber) + " Msg: " + (message ? message : "");
    log->Add(EventsLogEntry(level, L"GDAL", StringToWString(text)));
}

namespace gdal {

QuietErrors::QuietErrors()
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

QuietErrors::~QuietErrors()
{
    CPLPopErrorHandler();
}

} // namespace gdal
