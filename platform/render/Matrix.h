#pragma once

// Matrices with the conventions of the program's original 3D code: row vectors (a point is
// transformed as p * M, so A * B applies A first), left-handed frames, clip z from 0 to 1.
// The GL device converts the clip depth with z' = 2z - w when it draws; nothing else here
// knows about OpenGL. Never mix these with QMatrix4x4::lookAt/perspective (right-handed).

namespace platform::render {

struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix Identity() { return {}; }
    static Matrix Scaling(float sx, float sy, float sz);
    static Matrix Translation(float x, float y, float z);
    static Matrix RotationX(float angle);
    static Matrix RotationY(float angle);
    // The camera at eye looking at `at`; +z of the view space points from eye to at.
    // A degenerate input (eye == at, or up along the view direction) gives a matrix with
    // NaNs, as the original does; callers keep their camera away from those states.
    static Matrix LookAtLH(const Vec3f& eye, const Vec3f& at, const Vec3f& up);
    static Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
    static Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);

    Matrix operator*(const Matrix& other) const;
};

Vec4f Transform(const Vec4f& v, const Matrix& m);

} // namespace platform::render
