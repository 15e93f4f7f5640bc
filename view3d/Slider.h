#pragma once

#include "view3d/SliderBase.h"

namespace view3d {

// The one-handle on-screen slider that places the aircraft within the shown range.
// Value 0..1 (initially 0.5); drag the handle, click the track or turn the wheel over it
// for steps of 0.02. Hot skins while hovered or dragged.
class Slider : public SliderBase {
public:
    Slider();

    void SetRect(int left, int top, int right, int bottom) override;
    void Render2D() override;
    bool LButtonDown(unsigned flags, int x, int y) override;
    bool LButtonDblClk(unsigned flags, int x, int y) override;
    bool MouseMove(unsigned flags, int x, int y) override;

    void SetValue(double value);
    double Value() const { return value; }
    bool HitTest(int x, int y) const override;
    const Rect& Handle() const { return handle; }

private:
    void Step(int direction) override;

    double value = 0.5;
    Rect handle;
};

} // namespace view3d
