/*
 * Keeps the application's active view pointing at the view last activated, and clears it when that
 * view is destroyed.
 */
#include "document/ActivableView.h"

#include "document/AppServices.h"

namespace view {

void ActivableView::ReportActivation(platform::View* self)
{
    appServices().activeView.Set(self);
}

void ActivableView::ReportDestruction(platform::View* self)
{
    if (appServices().activeView.Get() == self)
        appServices().activeView.Set(nullptr);
}

} // namespace view
