/*
 * Two-handle slider over SliderBase: lower and upper stay within 0..1 with lower <= upper, and
 * every change recomputes both handle rectangles and requests a repaint. A press picks one of
 * three gestures: on a handle it drags that handle, between the handles it drags the whole band
 * from the values saved at the press, and elsewhere on the track it steps the handle last grabbed.
 * MouseMove then turns the pointer's x into a fraction of the track width for the drag in
 * progress.
 */
#include "view3d/RangeSlider.h"

#include <algorithm>
#include <cmath>

namespace view3d {

namespace {

// Integer midpoint of a rectangle's horizontal span, used as a handle's position.
int Centre(const Rect& r) { return (r.left + r.right) / 2; }

} // namespace

// The slider's eight skins, then range fill and range fill hot.
RangeSlider::RangeSlider() : SliderBase({194, 195, 193, 192, 196, 197, 198, 199, 200, 201}) {}

void RangeSlider::SetRect(int left, int top, int right, int bottom)
{
    track = {left, top, right, bottom};
    // Handles are placed from the track, so a resize must rebuild both of them.
    UpdateHandles();
}

void RangeSlider::UpdateHandles()
{
    lowerHandle = HandleRect(track, lower);
    upperHandle = HandleRect(track, upper);
}

void RangeSlider::Render2D()
{
    if (!RenderTrack())
        return;
    const int hot = state;
    const int from = Centre(lowerHandle);
    // The fill runs from the centre of the lower handle to the centre of the upper one, in skin 8
    // or 9 by hot state.
    Draw(from, track.top, Centre(upperHandle) - from, track.Height(), Skin(8 + hot));
    Draw(lowerHandle.left, lowerHandle.top, lowerHandle.Width(), lowerHandle.Height(), Skin(2 + hot));
    Draw(upperHandle.left, upperHandle.top, upperHandle.Width(), upperHandle.Height(), Skin(2 + hot));
}

bool RangeSlider::HitTest(int x, int y) const
{
    return track.Contains(x, y) || lowerHandle.Contains(x, y) || upperHandle.Contains(x, y);
}

void RangeSlider::SetHandleValue(double v, Handle which)
{
    if (std::isnan(v))
        return;
    v = std::clamp(v, 0.0, 1.0);
    // Each handle is clamped against the other, so dragging the lower one past the upper stops at
    // the upper's value.
    if (which == Upper)
        v = std::max(v, lower);
    else
        v = std::min(v, upper);
    double& target = which == Upper ? upper : lower;
    // An unchanged value skips the handle update and the repaint.
    if (v == target)
        return;
    target = v;
    UpdateHandles();
    Invalidate();
}

void RangeSlider::Step(int direction)
{
    const double current = active == Upper ? upper : lower;
    SetHandleValue(std::clamp(current + direction * step, 0.0, 1.0), active);
}

void RangeSlider::MoveRange(double delta)
{
    if (std::isnan(delta))
        return;
    // The band keeps the width it had at the press; reaching an end pins that end and puts the
    // other one width away. Example: saved 0.7..0.9 with delta 0.2 gives upper 1.1, so upper
    // becomes 1.0 and lower 0.8.
    const double width = savedUpper - savedLower;
    double newLower = savedLower + delta;
    double newUpper;
    if (newLower < 0.0) {
        newLower = 0.0;
        newUpper = width;
    } else {
        newUpper = savedUpper + delta;
        if (newUpper > 1.0) {
            newUpper = 1.0;
            newLower = 1.0 - width;
        }
    }
    if (newLower == lower && newUpper == upper)
        return;
    lower = newLower;
    upper = newUpper;
    UpdateHandles();
    Invalidate();
}

int RangeSlider::ActiveCentre() const
{
    return Centre(active == Upper ? upperHandle : lowerHandle);
}

bool RangeSlider::LButtonDown(unsigned, int x, int y)
{
    if (!HitTest(x, y))
        return false;
    SetState(1);
    // Strip between the inner edges of the two handles, at handle height.
    const Rect band{lowerHandle.right, lowerHandle.top, upperHandle.left, upperHandle.bottom};
    if (lowerHandle.Contains(x, y) || upperHandle.Contains(x, y)) {
        // Overlapping handles: the lower one is taken.
        active = lowerHandle.Contains(x, y) ? Lower : Upper;
        handleDrag = true;
        // The offset from the handle centre keeps the handle from jumping to the pointer when the
        // drag starts.
        BeginDrag(x - ActiveCentre());
    } else if (band.Contains(x, y)) {
        savedLower = lower;
        savedUpper = upper;
        handleDrag = false;
        // For a band drag the offset is the press x itself, so MouseMove's x - dragOffset is the
        // distance moved since the press.
        BeginDrag(x);
    } else {
        // Outside the handles and the band, the handle last grabbed steps toward the side of its
        // own centre that was clicked.
        Step(x < ActiveCentre() ? -1 : 1);
    }
    return true;
}

bool RangeSlider::LButtonDblClk(unsigned, int x, int y)
{
    if (!HitTest(x, y))
        return false;
    SetState(1);
    Step(x < ActiveCentre() ? -1 : 1);
    return true;
}

bool RangeSlider::MouseMove(unsigned, int x, int y)
{
    if (!dragging) {
        Hover(x, y);
        return false;
    }
    const int width = track.Width();
    // A track of no width (a very narrow window) has no position to drag to.
    if (width <= 0)
        return true;
    if (handleDrag)
        SetHandleValue(std::clamp(double(x - dragOffset - track.left) / width, 0.0, 1.0), active);
    else
        MoveRange(double(x - dragOffset) / width);
    return true;
}

} // namespace view3d
