/*
 * One-handle slider whose value stays in 0..1; every change moves the handle rectangle and
 * requests a repaint, and a press off the handle or a wheel turn steps 0.02 toward the pointer.
 */
#include "view3d/Slider.h"

#include <algorithm>
#include <cmath>

namespace view3d {

namespace {

int Centre(const Rect& r) { return (r.left + r.right) / 2; }

} // namespace

Slider::Slider() : SliderBase({194, 195, 193, 192, 196, 197, 198, 199}) {}

void Slider::SetRect(int left, int top, int right, int bottom)
{
    track = {left, top, right, bottom};
    // The handle is placed from the track, so a resize keeps the value and moves the handle.
    handle = HandleRect(track, value);
}

void Slider::Render2D()
{
    if (!RenderTrack())
        return;
    Draw(handle.left, handle.top, handle.Width(), handle.Height(), Skin(2 + state));
}

bool Slider::HitTest(int x, int y) const
{
    return track.Contains(x, y) || handle.Contains(x, y);
}

void Slider::SetValue(double v)
{
    if (std::isnan(v))
        return;
    v = std::clamp(v, 0.0, 1.0);
    // A clamped value that is unchanged skips the repaint, as when stepping up at 1.0.
    if (v == value)
        return;
    value = v;
    handle = HandleRect(track, value);
    Invalidate();
}

void Slider::Step(int direction)
{
    SetValue(value + direction * step);
}

bool Slider::LButtonDown(unsigned, int x, int y)
{
    if (!HitTest(x, y))
        return false;
    SetState(1);
    if (handle.Contains(x, y))
        BeginDrag(x - Centre(handle));
    else
        Step(x < Centre(handle) ? -1 : 1);
    return true;
}

bool Slider::LButtonDblClk(unsigned, int x, int y)
{
    if (!HitTest(x, y))
        return false;
    Step(x < Centre(handle) ? -1 : 1);
    SetState(1);
    return true;
}

bool Slider::MouseMove(unsigned, int x, int y)
{
    if (!dragging) {
        Hover(x, y);
        return false;
    }
    // A track of no width (a very narrow window) has no position to drag to.
    if (track.Width() > 0)
        SetValue(double(x - dragOffset - track.left) / double(track.Width()));
    return true;
}

} // namespace view3d
