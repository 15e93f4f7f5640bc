/*
 * Checks the renderer's row-vector matrix helpers. Each test transforms a few points with
 * Transform(vector, matrix) and compares them with worked coordinates. Project adds the
 * perspective divide that projection matrices need.
 */
#include "platform/render/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::render::Matrix;
using platform::render::Transform;
using platform::render::Vec4f;

namespace {

// Dividing by w turns clip coordinates into normalised device coordinates. w stays 1 after affine
// matrices, but after the perspective matrix it is the view depth.
Vec4f Project(const Vec4f& v, const Matrix& m)
{
    const Vec4f r = Transform(v, m);
    return {r.x / r.w, r.y / r.w, r.z / r.w, 1.0f};
}

} // namespace

TEST(Matrix, LookAtIsLeftHandedWithTheTargetOnPlusZ)
{
    const Matrix view = Matrix::LookAtLH({0, 100, -300}, {0, 0, 0}, {0, 1, 0});
    const Vec4f eye = Transform({0, 100, -300, 1}, view);
    EXPECT_NEAR(eye.x, 0, 1e-4);
    EXPECT_NEAR(eye.y, 0, 1e-4);
    EXPECT_NEAR(eye.z, 0, 1e-4);
    const Vec4f target = Transform({0, 0, 0, 1}, view);
    // The target lies sqrt(100² + 300²) ≈ 316.23 ahead along +z.
    EXPECT_NEAR(target.z, std::sqrt(100.0f * 100 + 300 * 300), 1e-2);
    // Left-handed: looking along +z with y up, +x is on the right.
    const Vec4f right = Transform({10, 0, 0, 1}, view);
    EXPECT_GT(right.x, 0);
}

TEST(Matrix, PerspectiveMapsNearAndFarToZeroAndOne)
{
    // A vertical field of view of π/3 (60°), a width twice the height, a near plane at 1 and a far
    // plane at 1000.
    const Matrix p = Matrix::PerspectiveFovLH(float(std::numbers::pi / 3), 2.0f, 1.0f, 1000.0f);
    EXPECT_NEAR(Project({0, 0, 1, 1}, p).z, 0.0f, 1e-6);
    EXPECT_NEAR(Project({0, 0, 1000, 1}, p).z, 1.0f, 1e-5);
    // The top of the field of view at distance d is d tan(30 degrees).
    EXPECT_NEAR(Project({0, float(10 * std::tan(std::numbers::pi / 6)), 10, 1}, p).y, 1.0f, 1e-5);
    // With aspect 2, the horizontal half-extent at distance 10 is 20·tan 30°, so this point lands
    // on x = 1.
    EXPECT_NEAR(Project({float(20 * std::tan(std::numbers::pi / 6)), 0, 10, 1}, p).x, 1.0f, 1e-5);
}

TEST(Matrix, OverlayProjectionUsesClientPixelsWithYDown)
{
    // Top 0 and bottom 600 map y = 0 to +1, so client y grows downward.
    const Matrix o = Matrix::OrthoOffCenterLH(0, 800, 600, 0, 0, 1);
    const Vec4f topLeft = Transform({0, 0, 0, 1}, o);
    const Vec4f bottomRight = Transform({800, 600, 0, 1}, o);
    EXPECT_FLOAT_EQ(topLeft.x, -1);
    EXPECT_FLOAT_EQ(topLeft.y, 1);
    EXPECT_FLOAT_EQ(bottomRight.x, 1);
    EXPECT_FLOAT_EQ(bottomRight.y, -1);
}

TEST(Matrix, RowVectorProductsApplyTheLeftFactorFirst)
{
    // Scale, then move: (1, 0, 0) -> (2, 0, 0) -> (2, 5, 0).
    const Vec4f p = Transform({1, 0, 0, 1}, Matrix::Scaling(2, 2, 2) * Matrix::Translation(0, 5, 0));
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 5);
    // A quarter turn about y takes +z to +x, and RotationX below takes +y to +z.
    const Vec4f z = Transform({0, 0, 1, 1}, Matrix::RotationY(float(std::numbers::pi / 2)));
    EXPECT_NEAR(z.x, 1, 1e-6);
    EXPECT_NEAR(z.z, 0, 1e-6);
    const Vec4f y = Transform({0, 1, 0, 1}, Matrix::RotationX(float(std::numbers::pi / 2)));
    EXPECT_NEAR(y.z, 1, 1e-6);
}
