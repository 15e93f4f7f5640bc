/*
 * Turns mouse presses, drags and wheel steps into eye and target changes for the 3D view. A press
 * (LeftDown or RightDown) records the pointer position, the modifier keys and copies of eye and
 * target. Move then works out each drag from those copies rather than from the previous move, so
 * many small moves do not add up rounding error. Move acts only during a left drag, in one of
 * three modes chosen by Shift and Control at the press. When the view follows the aircraft, its
 * position takes the place of the target as the point the camera moves around.
 */
#include "view3d/Camera.h"

#include "view3d/DisplayComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace view3d {

namespace {

constexpr double pi = std::numbers::pi;

Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<Vector3> Normalised(const Vector3& v)
{
    const double length = Length(v);
    // Lengths at or below 1e-12, and NaN (which fails the comparison), count as having no
    // direction, so callers can skip a move instead of dividing by zero.
    if (!(length > 1e-12) || !std::isfinite(length))
        return std::nullopt;
    return Scale(v, 1.0 / length);
}

Vector3 Rotate(Vector3 v, const Vector3& axis, double angle)
{
    RotateAboutAxis(angle, axis, v);
    return v;
}

double AngleBetween(const Vector3& a, const Vector3& b)
{
    // Clamping keeps acos from returning NaN when rounding pushes the dot product of two unit
    // vectors just past 1 or -1.
    return std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
}

} // namespace

void Camera::LeftDown(unsigned flags, int x, int y, const Vector3* aircraft)
{
    x0 = x;
    y0 = y;
    shift = (flags & keyShift) != 0;
    control = (flags & keyControl) != 0;
    leftDrag = true;
    // With an aircraft, the saved target is its position, so the pan directions run from the eye
    // to the aircraft.
    savedTarget = aircraft ? *aircraft : target;
    savedEye = eye;
}

void Camera::RightDown(unsigned flags, int x, int y)
{
    x0 = x;
    y0 = y;
    shift = (flags & keyShift) != 0;
    control = (flags & keyControl) != 0;
    rightDown = true;
    savedTarget = target;
    savedEye = eye;
}

bool Camera::Move(int x, int y, const Vector3* aircraft)
{
    if (!leftDrag)
        return false;
    const double dx = x - x0;
    const double dy = y - y0;
    // One radian per 100 pixels: a 157-pixel drag is about a quarter turn. The vertical angle is
    // held just under pi, so one drag never tilts a full half turn.
    const double a = dx / 100.0;
    const double b = std::clamp(dy / 100.0, -(pi - 0.001), pi - 0.001);

    if (!control && !shift) {
        const auto d = Normalised(Sub(savedTarget, savedEye));
        const auto r = d ? Normalised(Cross(up, *d)) : std::nullopt;
        if (!r)
            return false;
        const auto f = Normalised(Cross(*r, up));
        if (!f)
            return false;
        // Pan moves one metre per pixel along the horizontal right and forward vectors. A 50-pixel
        // drag to the right shifts the eye 50 m along -r, and the target with it unless an
        // aircraft is followed.
        const Vector3 shift3 = Add(Scale(*r, -dx), Scale(*f, dy));
        eye = Add(savedEye, shift3);
        if (!aircraft)
            target = Add(savedTarget, shift3);
        return true;
    }
    // Ctrl-drag keeps the eye fixed and swings the view direction: first it tilts about the
    // horizontal axis k, then it turns about up.
    if (control && !shift) {
        if (aircraft)
            return false;
        const Vector3 d = Sub(savedTarget, savedEye);
        const auto k = Normalised(Cross(up, d));
        const auto nd = Normalised(d);
        if (!k || !nd)
            return false;
        Vector3 d1 = Rotate(d, *k, -b);
        // If the tilt carried d1 past straight up or down, its horizontal part reverses, and
        // Cross(up, d1) then points against k.
        if (Dot(Cross(up, d1), *k) <= 0.0) {
            // Over a pole: stop 0.005 rad short of the up or the down direction.
            const double p = AngleBetween(up, *nd);
            const auto nd1 = Normalised(d1);
            d1 = nd1 && Dot(*nd1, up) > -0.5 ? Rotate(d, *k, 0.005 - p) : Rotate(d, *k, -p - (pi + 0.005));
        }
        const Vector3 d2 = Rotate(d1, up, -a);
        const Vector3 newTarget = Add(savedEye, d2);
        if (!Finite(newTarget))
            return false;
        target = newTarget;
        return true;
    }
    if (shift && !control) {
        const Vector3 m = aircraft ? *aircraft : target;
        const Vector3 o = Sub(savedEye, m);
        // The horizontal part of the orbit turns the eye offset by angle a about the vertical
        // through m.
        const Vector3 oh{o.x * std::cos(a) - o.z * std::sin(a), o.y, o.x * std::sin(a) + o.z * std::cos(a)};
        Vector3 o1 = oh;
        // With the eye straight above or below m there is no tilt axis, so only the horizontal
        // turn applies.
        if (const auto axis = Normalised(Cross(up, oh))) {
            o1 = Rotate(oh, *axis, -b);
            if (Dot(Cross(o1, up), Cross(oh, up)) <= 0.0) {
                const auto noh = Normalised(oh);
                const double p = noh ? AngleBetween(*noh, up) : 0.0;
                const auto no1 = Normalised(o1);
                o1 = no1 && Dot(*no1, up) > -0.5 ? Rotate(oh, *axis, 0.005 - p) : Rotate(oh, *axis, -p - (pi + 0.005));
            }
        }
        const Vector3 newEye = Add(m, o1);
        // An eye on the orbit centre, or straight above it, has no view direction left.
        if (!Finite(newEye) || !Normalised(Cross(up, Sub(m, newEye))))
            return false;
        eye = newEye;
        return true;
    }
    return false;
}

void Camera::Wheel(short delta, const Vector3* aircraft)
{
    const Vector3 m = aircraft ? *aircraft : target;
    const Vector3 d = Sub(m, eye);
    const double g = Length(d);
    if (!(g > 0.0) || !std::isfinite(g))
        return;
    // Each wheel step moves the eye 10 m along the line to m. A delta of zero or less moves it
    // away. A positive delta moves it closer, but only while more than 20 m remain: 25 m becomes
    // 15 m, and 18 m stays.
    if (delta <= 0)
        eye = Sub(eye, Scale(d, 10.0 / g));
    else if (g > 20.0)
        eye = Add(eye, Scale(d, 10.0 / g));
}

void Camera::LeftUp()
{
    leftDrag = control = shift = false;
}

void Camera::RightUp()
{
    rightDown = control = shift = false;
}

void Camera::Cancel()
{
    leftDrag = rightDown = control = false;
}

} // namespace view3d
