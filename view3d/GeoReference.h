#pragma once

#include "core/Rotation.h"

namespace view3d {

// The local metric frame of one 3D view, shared by its flight path and its terrain: an
// earth-centred origin, the rotation that turns the origin's geocentric vertical into +y,
// and a turn about that vertical that puts north on +z. Local frames are left-handed
// (x east, y up, z north), in metres. Whichever of path
// and terrain builds first fixes it; it never moves after that.
struct GeoReference {
    bool set = false;
    Vector3 origin;
    Vector3 axis;
    double angle = 0.0;
    // The turn about the vertical (radians) that brings the origin's north onto +z: the
    // rotation alone leaves the map turned by an angle that changes with the longitude.
    double heading = 0.0;

    void SetOrigin(const Vector3& ecef);
    // The local coordinates of an earth-centred point.
    Vector3 Local(const Vector3& ecef) const;

private:
    // Rotation, y negation and heading applied to a vector relative to the origin.
    Vector3 Turn(Vector3 relative) const;
    double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

} // namespace view3d
