/*
 * Maps times between the data span, the visible window, plot pixels and the scroll bar, and moves
 * the window for scrolling, wheel, zoom and data growth. Each window change passes through
 * Snapped, so ends within a rounding error of the data's ends land exactly on them.
 * UpdateDataRange relies on that exact equality to recognise a window that shows all data.
 */
#include "view2d/ViewState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view2d {

namespace {

// A window within this fraction of the data width from an end of the data is at that end:
// zoom arithmetic otherwise leaves it one ulp short, and a window that no longer equals the
// data span stops growing with live data.
constexpr double snapFraction = 1e-9;

} // namespace

Range<double> ViewState::Snapped(Range<double> window) const
{
    // The tolerance scales with the data: a 1000 s span snaps ends within 1e-6 s.
    const double snap = DataWidth() * snapFraction;
    if (std::abs(window.start - dataSpan.start) <= snap)
        window.start = dataSpan.start;
    if (std::abs(dataSpan.stop - window.stop) <= snap)
        window.stop = dataSpan.stop;
    return window;
}

void ViewState::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
}

double ViewState::SecondsPerPixel() const
{
    const int w = PlotWidth();
    return w > 0 ? WindowWidth() / w : 0.0;
}

double ViewState::PixelOfTime(double t) const
{
    const double s = SecondsPerPixel();
    if (!(s > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // Times before the window give x left of leftMargin; nothing here clamps x to the plot.
    return (t - timeWindow.start) / s + leftMargin;
}

double ViewState::TimeOfPixel(double x) const
{
    return timeWindow.start + SecondsPerPixel() * (x - leftMargin);
}

ViewState::ScrollBarState ViewState::ScrollBar() const
{
    const double dataWidth = DataWidth();
    if (!(dataWidth > 0))
        return {scrollRange, 0};
    // Data 0 to 100 with window 25 to 50 gives page 4194304 and pos 4194304, a quarter of 2^24
    // each.
    const double f = std::clamp(WindowWidth() / dataWidth, 0.0, 1.0);
    const double pos = std::clamp((timeWindow.start - dataSpan.start) / dataWidth, 0.0, 1.0);
    return {static_cast<int>(f * scrollRange), static_cast<int>(pos * scrollRange)};
}

void ViewState::ApplyScrollPosition(int pos, int page)
{
    const double w = WindowWidth();
    // The sum is formed in 64 bits. A page that reaches the end pins the window to the data's end,
    // so truncated positions cannot leave it short.
    if (static_cast<long long>(pos) + page >= scrollRange) {
        timeWindow = Snapped({dataSpan.stop - w, dataSpan.stop});
        return;
    }
    const double begin = dataSpan.start + DataWidth() * pos / scrollRange;
    timeWindow = Snapped({begin, begin + w});
}

bool ViewState::ScrollByFraction(double f)
{
    const double w = WindowWidth();
    const double d = w * f;
    double begin;
    if (d < 0)
        begin = std::max(timeWindow.start + d, dataSpan.start);
    else
        begin = std::min(timeWindow.stop + d, dataSpan.stop) - w;
    const Range<double> moved = Snapped({begin, begin + w});
    if (moved == timeWindow)
        return false;
    timeWindow = moved;
    return true;
}

bool ViewState::Zoom(bool zoomIn)
{
    const double dataWidth = DataWidth();
    const double w = WindowWidth();
    if (!(dataWidth > 0))
        return false;
    // Data 100 wide: a window of 1.6 (62.5x) may still zoom in to 1.2, but at 1.2 (83x) zooming in
    // is refused.
    if (zoomIn && dataWidth / w >= maxMagnification)
        return false;
    const double k = zoomIn ? 0.75 : 1.25;
    const double c = (timeWindow.start + timeWindow.stop) / 2;
    const double h = w * k / 2;
    Range<double> zoomed{c - h, c + h};
    // The shifts keep the width and move the window back inside the data. Zooming out of 0 to 90
    // within data 0 to 100 gives -11.25 to 101.25, then 0 to 112.5, then -12.5 to 100, and the
    // clamp below leaves 0 to 100.
    if (zoomed.start < dataSpan.start) {
        const double shift = dataSpan.start - zoomed.start;
        zoomed = {zoomed.start + shift, zoomed.stop + shift};
    }
    if (zoomed.stop > dataSpan.stop) {
        const double shift = zoomed.stop - dataSpan.stop;
        zoomed = {zoomed.start - shift, zoomed.stop - shift};
    }
    // Clamps only when the zoomed window is wider than the data.
    zoomed.start = std::max(zoomed.start, dataSpan.start);
    zoomed.stop = std::min(zoomed.stop, dataSpan.stop);
    zoomed = Snapped(zoomed);
    if (zoomed == timeWindow)
        return false;
    timeWindow = zoomed;
    return true;
}

int ViewState::HitTest(double x, double cursor1, double cursor2) const
{
    if (!CanPlaceCursors())
        return 0;
    const double d1 = std::abs(PixelOfTime(cursor1) - x);
    const double d2 = std::abs(PixelOfTime(cursor2) - x);
    // The strict d1 < d2 sends equal distances to cursor 2.
    if (d1 <= hitDistance && (d2 > hitDistance || d1 < d2))
        return 1;
    if (d2 <= hitDistance)
        return 2;
    return 0;
}

double ViewState::DragTime(double startValue, int dx) const
{
    const double t = startValue + SecondsPerPixel() * dx;
    // The upper bound never falls below dataSpan.start, which std::clamp requires even for an
    // inverted span.
    return std::clamp(t, dataSpan.start, std::max(dataSpan.start, dataSpan.stop));
}

bool ViewState::UpdateDataRange(double first, double end, bool follow)
{
    const Range<double> span{first, end};
    if (span == dataSpan)
        return false;
    // Taken before dataSpan is replaced, since afterwards it would compare against the new span.
    const bool wasWhole = timeWindow == dataSpan;
    const bool slide = follow && !wasWhole;
    const double w = WindowWidth();
    dataSpan = span;
    // An empty window takes the whole new span.
    if (w == 0)
        timeWindow = dataSpan;
    else if (slide)
        timeWindow = {end - w, end};
    else if (wasWhole)
        timeWindow = dataSpan;
    return true;
}

} // namespace view2d
