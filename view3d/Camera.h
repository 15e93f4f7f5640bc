#pragma once

#include "core/Rotation.h"

namespace view3d {

// The 3D view's camera and its mouse controls, in local metres: left drag pans, Ctrl-drag
// turns the view about the eye, Shift-drag orbits the target (or the aircraft), the wheel
// moves the eye towards or away from it. Every drag is measured from the state saved at
// the press. A move that would give a NaN camera (eye on the target, a direction along
// the up vector) is skipped, so the camera always stays usable.
class Camera {
public:
    Vector3 eye{0.0, 100.0, -300.0};
    Vector3 target{0.0, 0.0, 0.0};
    Vector3 savedTarget;
    Vector3 savedEye;
    const Vector3 up{0.0, 1.0, 0.0};

    bool leftDrag = false;
    bool rightDown = false;
    bool control = false;
    bool shift = false;
    int x0 = 0;
    int y0 = 0;

    // `aircraft` is the aircraft position when the view looks at it, else null.
    void LeftDown(unsigned flags, int x, int y, const Vector3* aircraft);
    void RightDown(unsigned flags, int x, int y);
    // True when the camera moved (the window needs a repaint).
    bool Move(int x, int y, const Vector3* aircraft);
    void Wheel(short delta, const Vector3* aircraft);
    void LeftUp();
    void RightUp();
    void Cancel();
};

} // namespace view3d
