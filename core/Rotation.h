#pragma once

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Right-handed rotation of point about the axis through the origin (Rodrigues); positive
// angles turn counter-clockwise looking against the axis. The axis must not have length 0.
void RotateAboutAxis(double angle, const Vector3& axis, Vector3& point);

// The same about the axis through (cx, cy, cz).
void RotatePointAboutAxis(double angle, double cx, double cy, double cz, const Vector3& axis,
                          Vector3& point);
