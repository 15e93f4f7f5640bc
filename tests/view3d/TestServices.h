#pragma once

#include "config/SettingsTree.h"
#include "core/EventsLog.h"
#include "document/AppServices.h"
#include "document/ObservableValue.h"
#include "view2d/TransformCache.h"
#include "view3d/geo/InitializeGdal.h"

namespace view3dtest {

// What the application object gives a 3D view through appServices(), without the application:
// the events log, the FFT cache (which the services name, though a 3D view never uses it) and
// the active view. One at a time, like the application object. GDAL's messages stop going to
// the log before it goes, whether or not the test started GDAL with it.
struct TestServices {
    TestServices() = default;
    ~TestServices() { ReleaseGdalEventsLog(eventsLog); }
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    SettingsTree settings;
    EventsLog eventsLog;
    fftw3::TransformCache fftCache{settings};
    ObservableValue<platform::View*> activeView;
    AppServices services{eventsLog, fftCache, activeView};
};

} // namespace view3dtest
