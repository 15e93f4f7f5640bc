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
    const Vector3 local = Local({origin.x + north.x, origin.y + north.y, origin.z + north.z});
    heading = std::atan2(local.x, local.z);
    set = true;
}

Vector3 GeoReference::Local(const Vector3& ecef) const
{
    Vector3 v{ecef.x - origin.x, ecef.y - origin.y, ecef.z - origin.z};
    // An origin on the earth's axis has no rotation axis (its vertical is already +-y): only
    // the half turn remains, about any horizontal axis.
    const bool noAxis = axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0;
    RotateAboutAxis(angle, noAxis ? Vector3{1.0, 0.0, 0.0} : axis, v);
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    return {v.x * c - v.z * s, -v.y, v.x * s + v.z * c};
}

} // namespace view3d
