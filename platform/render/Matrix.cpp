/*
 * Builds row-vector, left-handed transforms: translations sit in the fourth row, and products and
 * Transform put the row vector on the left, so A * B applies A before B.
 */
#include "platform/render/Matrix.h"

#include <cmath>

namespace platform::render {

namespace {

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f Cross(const Vec3f& a, const Vec3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f Normalised(const Vec3f& v)
{
    const float length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

Matrix Matrix::Scaling(float sx, float sy, float sz)
{
    Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Matrix Matrix::Translation(float x, float y, float z)
{
    Matrix r;
    // Translation lives in the bottom row because points are row vectors (x, y, z, 1).
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix Matrix::RotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix Matrix::RotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix Matrix::LookAtLH(const Vec3f& eye, const Vec3f& at, const Vec3f& up)
{
    // zAxis points from eye to at; the axes fill the columns, so a world point times this matrix
    // gives its coordinate along each axis, and the fourth row subtracts the eye's coordinates on
    // them.
    const Vec3f zAxis = Normalised(Sub(at, eye));
    const Vec3f xAxis = Normalised(Cross(up, zAxis));
    const Vec3f yAxis = Cross(zAxis, xAxis);
    Matrix r;
    r.m[0][0] = xAxis.x; r.m[0][1] = yAxis.x; r.m[0][2] = zAxis.x;
    r.m[1][0] = xAxis.y; r.m[1][1] = yAxis.y; r.m[1][2] = zAxis.y;
    r.m[2][0] = xAxis.z; r.m[2][1] = yAxis.z; r.m[2][2] = zAxis.z;
    r.m[3][0] = -Dot(xAxis, eye);
    r.m[3][1] = -Dot(yAxis, eye);
    r.m[3][2] = -Dot(zAxis, eye);
    return r;
}

Matrix Matrix::PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    Matrix r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    // View depth z becomes z*f/(f-n) - n*f/(f-n) with w = z, so z = n gives 0 and z = f gives f,
    // that is 1 after the divide; with n = 1 and f = 101 the two terms are 1.01 and -1.01.
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}

Matrix Matrix::OrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix r;
    // x from left to right maps to -1..1, y from bottom to top to -1..1, and z from zNear to zFar
    // to 0..1.
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix r;
    // r[i][j] is row i of this matrix times column j of other.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[i][k] * other.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Vec4f Transform(const Vec4f& v, const Matrix& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    // out is v times m: the row vector dotted with each column.
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    return {out[0], out[1], out[2], out[3]};
}

} // namespace platform::render
