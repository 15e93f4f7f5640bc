#pragma once

#include "view3d/DisplayComponent.h"
#include "view3d/TextureDrawer.h"

#include <array>

namespace view3d {

// The one-handle on-screen slider that places the aircraft within the shown range.
// Value 0..1 (initially 0.5); drag the handle, click the track or turn the wheel over it
// for steps of 0.02. Hot skins while hovered or dragged.
class Slider : public DisplayComponent, public TextureDrawer, public StateHelper {
public:
    static constexpr double step = 0.02;

    void SetRect(int left, int top, int right, int bottom) override;
    void Render2D() override;
    void SetDevice(const DevicePtr& device) override;
    bool LButtonDown(unsigned flags, int x, int y) override;
    bool LButtonDblClk(unsigned flags, int x, int y) override;
    bool LButtonUp(unsigned flags, int x, int y) override;
    bool MouseMove(unsigned flags, int x, int y) override;
    bool MouseWheel(unsigned flags, short delta, int x, int y) override;
    bool CancelMode() override;
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();

    void SetValue(double value);
    double Value() const { return value; }
    bool HitTest(int x, int y) const;
    bool Dragging() const { return dragging; }
    const Rect& Track() const { return track; }
    const Rect& Handle() const { return handle; }

    // The handle rectangle of value v on a track.
    static Rect HandleRect(const Rect& track, double v);

private:
    void SetState(int newState);
    void Step(int direction);

    bool dragging = false;
    int dragOffset = 0;
    double value = 0.5;
    Rect track;
    Rect handle;
    // track, track hot, handle, handle hot, left cap, left cap hot, right cap, right cap hot
    std::array<std::shared_ptr<platform::render::Texture>, 8> skins;
};

} // namespace view3d
