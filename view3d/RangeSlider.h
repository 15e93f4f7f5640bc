#pragma once

#include "view3d/SliderBase.h"

namespace view3d {

// The two-handle on-screen slider that selects the shown part of the path, 0 <= lower <=
// upper <= 1. Drag a handle, drag the band between them (the range keeps its width), click
// the track or turn the wheel to step the handle last grabbed.
class RangeSlider : public SliderBase {
public:
    enum Handle : bool { Lower = false, Upper = true };

    RangeSlider();

    void SetRect(int left, int top, int right, int bottom) override;
    void Render2D() override;
    bool LButtonDown(unsigned flags, int x, int y) override;
    bool LButtonDblClk(unsigned flags, int x, int y) override;
    bool MouseMove(unsigned flags, int x, int y) override;

    void SetHandleValue(double v, Handle which);
    void Step(int direction) override;
    void MoveRange(double delta);
    double LowerValue() const { return lower; }
    double UpperValue() const { return upper; }
    bool HitTest(int x, int y) const override;
    const Rect& LowerHandle() const { return lowerHandle; }
    const Rect& UpperHandle() const { return upperHandle; }

private:
    void UpdateHandles();
    int ActiveCentre() const;

    bool handleDrag = false;
    Handle active = Lower;
    double savedLower = 0.0;
    double savedUpper = 1.0;
    double lower = 0.0;
    double upper = 1.0;
    Rect lowerHandle;
    Rect upperHandle;
};

} // namespace view3d
