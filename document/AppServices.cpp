/*
 * Each constructed AppServices becomes the current one; destroying it clears the pointer only if
 * no later instance took its place.
 */
#include "document/AppServices.h"

namespace {

AppServices* current = nullptr;

} // namespace

AppServices::AppServices(EventsLog& eventsLog, fftw3::TransformCache& fftCache,
                         ObservableValue<platform::View*>& activeView)
    : eventsLog(eventsLog)
    , fftCache(fftCache)
    , activeView(activeView)
{
    current = this;
}

AppServices::~AppServices()
{
    if (current == this)
        current = nullptr;
}

AppServices& appServices()
{
    return *current;
}
