#include "app/QBRGSApp.h"
#include "document/ActivableView.h"

namespace view {

void ActivableView::ReportActivation(platform::View* self)
{
    theApp().activeView.Set(self);
}

void ActivableView::ReportDestruction(platform::View* self)
{
    if (theApp().activeView.Get() == self)
        theApp().activeView.Set(nullptr);
}

} // namespace view
