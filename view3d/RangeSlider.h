#pragma once

#include "view3d/DisplayComponent.h"
#include "view3d/TextureDrawer.h"

#include <array>

namespace view3d {

// The two-handle on-screen slider that selects the shown part of the path, 0 <= lower <=
// upper <= 1. Drag a handle, drag the band between them (the range keeps its width), click
// the track or turn the wheel to step the handle last grabbed.
class RangeSlider : public DisplayComponent, public TextureDrawer, public StateHelper {
public:
    static constexpr double step = 0.02;
    enum Handle : bool { Lower = false, Upper = true };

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

    void SetHandleValue(double v, Handle which);
    void Step(int direction);
    void MoveRange(double delta);
    double LowerValue() const { return lower; }
    double UpperValue() const { return upper; }
    bool HitTest(int x, int y) const;
    bool Dragging() const { return dragging; }
    const Rect& Track() const { return track; }
    const Rect& LowerHandle() const { return lowerHandle; }
    const Rect& UpperHandle() const { return upperHandle; }

private:
    void SetState(int newState);
    void UpdateHandles();
    int ActiveCentre() const;

    bool dragging = false;
    bool handleDrag = false;
    int dragOffset = 0;
    Handle active = Lower;
    double savedLower = 0.0;
    double savedUpper = 1.0;
    double lower = 0.0;
    double upper = 1.0;
    Rect track;
    Rect lowerHandle;
    Rect upperHandle;
    // the slider's eight, then range fill and range fill hot
    std::array<std::shared_ptr<platform::render::Texture>, 10> skins;
};

} // namespace view3d
