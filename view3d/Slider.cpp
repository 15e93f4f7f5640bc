#include "view3d/Slider.h"

#include "view3d/Dispatcher.h"
#include "view3d/Resources.h"

#include <algorithm>
#include <cmath>

namespace view3d {

namespace {

int Centre(const Rect& r) { return (r.left + r.right) / 2; }

} // namespace

Rect Slider::HandleRect(const Rect& track, double v)
{
    const int c = track.left + int(track.Width() * v);
    return {c - 4, track.top - 3, c + 4, track.bottom};
}

void Slider::SetRect(int left, int top, int right, int bottom)
{
    track = {left, top, right, bottom};
    handle = HandleRect(track, value);
}

void Slider::SetDevice(const DevicePtr& newDevice)
{
    DisplayComponent::SetDevice(newDevice);
    SetDrawerDevice(newDevice);
}

void Slider::CreateDeviceObjects()
{
    CreateVertexBuffer();
    // Resource numbers in the order of the skins array.
    const int ids[8] = {194, 195, 193, 192, 196, 197, 198, 199};
    for (int i = 0; i < 8; ++i)
        skins[std::size_t(i)] = CreateTextureFromResource(ids[i]);
}

void Slider::ReleaseDeviceObjects()
{
    ReleaseDrawer();
    skins = {};
}

void Slider::Render2D()
{
    if (state != 0 && state != 1)
        return;
    Begin();
    const int hot = state;
    Draw(track.left, track.top, track.Width(), track.Height(), skins[std::size_t(0 + hot)]);
    Draw(track.left - 5, track.top, 5, track.Height(), skins[std::size_t(4 + hot)]);
    Draw(track.right, track.top, 5, track.Height(), skins[std::size_t(6 + hot)]);
    Draw(handle.left, handle.top, handle.Width(), handle.Height(), skins[std::size_t(2 + hot)]);
}

bool Slider::HitTest(int x, int y) const
{
    return track.Contains(x, y) || handle.Contains(x, y);
}

void Slider::SetState(int newState)
{
    if (state == newState)
        return;
    state = newState;
    Invalidate();
}

void Slider::SetValue(double v)
{
    if (std::isnan(v))
        return;
    v = std::clamp(v, 0.0, 1.0);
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
    if (handle.Contains(x, y)) {
        dragOffset = x - Centre(handle);
        dragging = true;
        if (dispatcher)
            dispatcher->SetCapture();
    } else {
        Step(x < Centre(handle) ? -1 : 1);
    }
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
        SetState(HitTest(x, y) ? 1 : 0);
        return false;
    }
    // A track of no width (a very narrow window) has no position to drag to.
    if (track.Width() > 0)
        SetValue(double(x - dragOffset - track.left) / double(track.Width()));
    return true;
}

bool Slider::MouseWheel(unsigned, short delta, int x, int y)
{
    if (dragging || !HitTest(x, y))
        return false;
    Step(delta >= 1 ? 1 : -1);
    return true;
}

bool Slider::LButtonUp(unsigned, int x, int y)
{
    if (!dragging)
        return false;
    dragging = false;
    if (dispatcher)
        dispatcher->ReleaseCapture();
    SetState(HitTest(x, y) ? 1 : 0);
    return true;
}

bool Slider::CancelMode()
{
    if (!dragging)
        return false;
    dragging = false;
    if (dispatcher)
        dispatcher->ReleaseCapture();
    SetState(0);
    return false;
}

} // namespace view3d
