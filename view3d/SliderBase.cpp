/*
 * Shared slider machinery: skins load as textures when device objects are created and drop on
 * release, the track and end caps draw in the skins of the current state, and a drag holds the
 * mouse capture through the dispatcher from BeginDrag until button up or cancel mode.
 */
#include "view3d/SliderBase.h"

#include "view3d/Dispatcher.h"
#include "view3d/Resources.h"

#include <utility>

namespace view3d {

// skins gets one slot per resource number; Skin indexes it directly, so callers keep to the
// indices these ids give.
SliderBase::SliderBase(std::vector<int> ids) : skinIds(std::move(ids)), skins(skinIds.size()) {}

Rect SliderBase::HandleRect(const Rect& track, double v)
{
    // Handle centre at left + width * v, truncated: track 20..420 with v 0.5 gives centre 220 and
    // a handle 216..224, reaching 3 pixels above the track.
    const int c = track.left + int(track.Width() * v);
    return {c - 4, track.top - 3, c + 4, track.bottom};
}

void SliderBase::SetDevice(const DevicePtr& newDevice)
{
    DisplayComponent::SetDevice(newDevice);
    SetDrawerDevice(newDevice);
}

void SliderBase::CreateDeviceObjects()
{
    CreateVertexBuffer();
    for (std::size_t i = 0; i < skinIds.size(); ++i)
        skins[i] = CreateTextureFromResource(skinIds[i]);
}

void SliderBase::ReleaseDeviceObjects()
{
    ReleaseDrawer();
    for (auto& skin : skins)
        skin.reset();
}

const std::shared_ptr<platform::render::Texture>& SliderBase::Skin(int index) const
{
    return skins[std::size_t(index)];
}

bool SliderBase::RenderTrack() const
{
    // States other than 0 and 1 draw nothing and report false, so the derived slider skips its
    // handles too.
    if (state != 0 && state != 1)
        return false;
    Begin();
    const int hot = state;
    Draw(track.left, track.top, track.Width(), track.Height(), Skin(0 + hot));
    // Caps are 5 pixels wide, just outside each end of the track.
    Draw(track.left - 5, track.top, 5, track.Height(), Skin(4 + hot));
    Draw(track.right, track.top, 5, track.Height(), Skin(6 + hot));
    return true;
}

void SliderBase::SetState(int newState)
{
    if (state == newState)
        return;
    state = newState;
    Invalidate();
}

void SliderBase::BeginDrag(int offset)
{
    dragOffset = offset;
    dragging = true;
    if (dispatcher)
        dispatcher->SetCapture();
}

void SliderBase::EndDrag()
{
    dragging = false;
    if (dispatcher)
        dispatcher->ReleaseCapture();
}

bool SliderBase::MouseWheel(unsigned, short delta, int x, int y)
{
    if (dragging || !HitTest(x, y))
        return false;
    // Any positive delta steps up, zero or negative steps down; a wheel turn during a drag is
    // ignored.
    Step(delta >= 1 ? 1 : -1);
    return true;
}

bool SliderBase::LButtonUp(unsigned, int x, int y)
{
    if (!dragging)
        return false;
    EndDrag();
    // After release the hot state follows whether the pointer is still over the slider.
    Hover(x, y);
    return true;
}

bool SliderBase::CancelMode()
{
    if (!dragging)
        return false;
    EndDrag();
    SetState(0);
    // Reports the cancel as not handled even after ending a drag.
    return false;
}

} // namespace view3d
