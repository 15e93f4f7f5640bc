/*
 * Checks that RotateAboutAxis turns a vector in place by a right-handed angle about an axis of any
 * nonzero length, and that RotatePointAboutAxis turns a point about an axis through a given
 * centre.
 */
#include "core/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

} // namespace

// Axis lengths 2, 5 and 0.5 give the same quarter turns, so only the axis direction counts.
TEST(Rotation, PositiveAnglesTurnRightHandedAboutAnyAxisLength)
{
    constexpr double quarter = std::numbers::pi / 2;
    struct Case {
        Vector3 axis, point, expected;
    };
    const Case cases[] = {
        {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}},
        {{5, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0.5, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector3 p = c.point;
        RotateAboutAxis(quarter, c.axis, p);
        ExpectNear(p, c.expected);
    }
    // A third of a turn about the diagonal cycles the unit vectors.
    Vector3 p{1, 0, 0};
    RotateAboutAxis(2 * std::numbers::pi / 3, {1, 1, 1}, p);
    ExpectNear(p, {0, 1, 0});
}

TEST(Rotation, PointRotatesAboutTheGivenCentre)
{
    Vector3 p{2, 1, 0};
    // (2,1,0) lies at (1,0,0) from the centre (1,1,0). A half turn about z makes that (-1,0,0),
    // and adding the centre back gives (0,1,0).
    RotatePointAboutAxis(std::numbers::pi, 1, 1, 0, {0, 0, 1}, p);
    ExpectNear(p, {0, 1, 0});

    Vector3 q{3, 4, 5};
    // A point at the centre stays put whatever the angle or axis.
    RotatePointAboutAxis(0.7, 3, 4, 5, {0.3, -1, 2}, q);
    ExpectNear(q, {3, 4, 5});
}
