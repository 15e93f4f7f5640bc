#include "view3d/GeoReference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace view3d {

void GeoReference::SetOrigin(const Vector3& ecef)
{
    origin = ecef;
    const double length = std::sqrt(ecef.x * ecef.x + ecef.y * ecef.y + ecef.z * ecef.z);
    const Vector3 n = length > 0.0 ? Vector3{ecef.x / length, ecef.y / length, ecef.z / length} : Vector3{};
    axis = {n.z, 0.0, -n.x};
    angle = std::numbers::pi - std::acos(std::clamp(n.y, -1.0, 1.0));
    heading = 0.0;
    // The geocentric north at the origin, seen in the frame so far.
    const double horizontal = std::sqrt(n.x * n.x + n.y * n.y);
    const Vector3 north = horizontal > 0.0 ? Vector3{-n.z * n.x / horizontal, -n.z * n.y / horizontal, horizontal}
                                           : Vector3{-1.0, 0.0, 0.0};
    const Vector3 local = Turn(north);
    heading = std::atan2(local.x, local.z);
    // The whole turn as one matrix: millions of track points go through it.
    const Vector3 columns[3] = {Turn({1, 0, 0}), Turn({0, 1, 0}), Turn({0, 0, 1})};
    for (int c = 0; c < 3; ++c) {
        matrix[0][c] = columns[c].x;
        matrix[1][c] = columns[c].y;
        matrix[2][c] = columns[c].z;
    }
    set = true;
}

Vector3 GeoReference::Local(const Vector3& ecef) const
{
    const double v[3] = {ecef.x - origin.x, ecef.y - origin.y, ecef.z - origin.z};
    return {matrix[0][0] * v[0] + matrix[0][1] * v[1] + matrix[0][2] * v[2],
            matrix[1][0] * v[0] + matrix[1][1] * v[1] + matrix[1][2] * v[2],
            matrix[2][0] * v[0] + matrix[2][1] * v[1] + matrix[2][2] * v[2]};
}

Vector3 GeoReference::Turn(Vector3 v) const
{
    // An origin on the earth's axis has no rotation axis (its vertical is already +-y): only
    // the half turn remains, about any horizontal axis.
    const bool noAxis = axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0;
    RotateAboutAxis(angle, noAxis ? Vector3{1.0, 0.0, 0.0} : axis, v);
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    return {v.x * c - v.z * s, -v.y, v.x * s + v.z * c};
}

} // namespace view3d
