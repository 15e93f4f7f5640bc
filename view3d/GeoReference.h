#pragma once

#include "core/Rotation.h"

namespace view3d {

// The local metric frame of one 3D view, shared by its flight path and its terrain: an
// earth-centred origin and the rotation that turns the origin's geocentric vertical into +y.
// Local frames are left-handed (x east-ish, y up, z north-ish), in metres. Whichever of path
// and terrain builds first fixes it; it never moves after that.
struct GeoReference {
    bool set = false;
    Vector3 origin;
    Vector3 axis;
    double angle = 0.0;

    void SetOrigin(const Vector3& ecef);
    // The local coordinates of an earth-centred point.
    Vector3 Local(const Vector3& ecef) const;
};

} // namespace view3d
