#pragma once

namespace platform {
class View;
}

namespace view {

// The common base of the 2D and the 3D view. Both tell the application which of them the user
// worked in last, so the readings pane can follow it; the base holds no data of its own.
class ActivableView {
public:
    virtual ~ActivableView() = default;

protected:
    // From the view's OnActivateView(true, ...): makes `self` the application's active view
    // unless it already is. Deactivation changes nothing: the last activated view stays active.
    static void ReportActivation(platform::View* self);

    // From the view's destructor: the active view never outlives its window.
    static void ReportDestruction(platform::View* self);
};

} // namespace view
