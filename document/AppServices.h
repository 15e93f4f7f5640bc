#pragma once

#include "document/ObservableValue.h"

class EventsLog;
namespace fftw3 {
class TransformCache;
}
namespace platform {
class View;
}

// The long-lived services of the application object that the document, the views and the panes
// use: the events log, the spectra's FFT plan cache and the view the user worked in last. The
// application object makes one over its own members; the one made last is in use until it goes,
// so nothing below app/ needs to know the application object. The FFT cache is view2d/'s and
// is only named here.
class AppServices {
public:
    AppServices(EventsLog& eventsLog, fftw3::TransformCache& fftCache, ObservableValue<platform::View*>& activeView);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    EventsLog& eventsLog;
    fftw3::TransformCache& fftCache;
    ObservableValue<platform::View*>& activeView;
};

// The services in use; only valid while an application object exists.
AppServices& appServices();
