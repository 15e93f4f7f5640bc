/*
 * Rotates points in three dimensions. RotateAboutAxis scales the axis to unit length and applies
 * the Rodrigues rotation matrix, and RotatePointAboutAxis moves the centre to the origin, rotates,
 * and moves back.
 */
#include "core/Rotation.h"

#include <cmath>

void RotateAboutAxis(double angle, const Vector3& axis, Vector3& point)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const double ux = axis.x / length;
    const double uy = axis.y / length;
    const double uz = axis.z / length;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    // The point is copied first because each new coordinate reads all three old ones.
    const Vector3 v = point;
    // Example: a quarter turn (c = 0, s = 1) about (0, 0, 1) takes (1, 0, 0) to (0, 1, 0).
    point.x = (k * ux * ux + c) * v.x + (k * ux * uy - s * uz) * v.y + (k * ux * uz + s * uy) * v.z;
    point.y = (k * ux * uy + s * uz) * v.x + (k * uy * uy + c) * v.y + (k * uy * uz - s * ux) * v.z;
    point.z = (k * ux * uz - s * uy) * v.x + (k * uy * uz + s * ux) * v.y + (k * uz * uz + c) * v.z;
}

void RotatePointAboutAxis(double angle, double cx, double cy, double cz, const Vector3& axis,
                          Vector3& point)
{
    Vector3 relative{point.x - cx, point.y - cy, point.z - cz};
    RotateAboutAxis(angle, axis, relative);
    point = Vector3{relative.x + cx, relative.y + cy, relative.z + cz};
}
