#pragma once

#include "view3d/DisplayComponent.h"
#include "view3d/TextureDrawer.h"

#include <vector>

namespace view3d {

// What the two on-screen sliders share: the track with its end caps and skins, the hot
// state while hovered or dragged, the mouse capture of a drag, and wheel steps of 0.02.
// The first eight skins are track, track hot, handle, handle hot, left cap, left cap hot,
// right cap, right cap hot.
class SliderBase : public DisplayComponent, public TextureDrawer, public StateHelper {
public:
    static constexpr double step = 0.02;

    void SetDevice(const DevicePtr& device) override;
    bool LButtonUp(unsigned flags, int x, int y) override;
    bool MouseWheel(unsigned flags, short delta, int x, int y) override;
    bool CancelMode() override;
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();

    virtual bool HitTest(int x, int y) const = 0;
    bool Dragging() const { return dragging; }
    const Rect& Track() const { return track; }

    // The handle rectangle of value v on a track.
    static Rect HandleRect(const Rect& track, double v);

protected:
    // The resource numbers of the skins, in the order above.
    explicit SliderBase(std::vector<int> skinIds);

    virtual void Step(int direction) = 0;
    void SetState(int newState);
    // Hot while the pointer is over the slider.
    void Hover(int x, int y) { SetState(HitTest(x, y) ? 1 : 0); }
    void BeginDrag(int offset);
    // Track and end caps in the skins of the current state; false while hidden.
    bool RenderTrack() const;
    const std::shared_ptr<platform::render::Texture>& Skin(int index) const;

    bool dragging = false;
    int dragOffset = 0;
    Rect track;

private:
    void EndDrag();

    std::vector<int> skinIds;
    std::vector<std::shared_ptr<platform::render::Texture>> skins;
};

} // namespace view3d
