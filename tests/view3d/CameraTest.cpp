#include "view3d/Camera.h"
#include "view3d/DisplayComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace view3d;

namespace {

double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The angle between the view direction and the up vector.
double AngleFromUp(const Vector3& eye, const Vector3& target)
{
    const Vector3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    return std::acos(d.y / Length(d));
}

} // namespace

TEST(Camera, PanMovesEyeAndTargetOneUnitPerPixel)
{
    Camera camera;
    camera.LeftDown(0, 100, 100, nullptr);
    ASSERT_TRUE(camera.Move(110, 100, nullptr));
    // Looking along +z from (0, 100, -300): right is +x, so a drag to the right moves left.
    EXPECT_NEAR(camera.eye.x, -10, 1e-9);
    EXPECT_NEAR(camera.target.x, -10, 1e-9);
    camera.Move(100, 90, nullptr);   // measured from the press, not accumulated
    EXPECT_NEAR(camera.eye.x, 0, 1e-9);
    EXPECT_NEAR(camera.target.z, -10, 1e-9);
    camera.LeftUp();
    EXPECT_FALSE(camera.Move(0, 0, nullptr));
}

TEST(Camera, VerticalDragsNeverFlipOverThePoles)
{
    for (unsigned keys : {keyControl, keyShift})
        for (int dy : {-400, 400, -5000, 5000}) {
            Camera camera;
            camera.LeftDown(keys, 0, 0, nullptr);
            camera.Move(0, dy, nullptr);
            const double angle = AngleFromUp(camera.eye, camera.target);
            EXPECT_TRUE(Finite(camera.eye) && Finite(camera.target));
            EXPECT_GE(angle, 0.0049) << keys << " " << dy;
            EXPECT_LE(angle, M_PI - 0.0049) << keys << " " << dy;
        }
}

TEST(Camera, ShiftOrbitKeepsTheDistanceToTheTarget)
{
    Camera camera;
    const double before = Length(camera.eye);
    camera.LeftDown(keyShift, 0, 0, nullptr);
    camera.Move(157, 30, nullptr);
    EXPECT_NEAR(Length(camera.eye), before, 1e-6);
    EXPECT_DOUBLE_EQ(camera.target.x, 0.0);
}

TEST(Camera, WheelStopsTwentyUnitsShortAndNeverMakesNaN)
{
    Camera camera;
    for (int i = 0; i < 100; ++i)
        camera.Wheel(120, nullptr);
    EXPECT_GT(Length(camera.eye), 10.0);
    EXPECT_LE(Length(camera.eye), 20.0 + 1e-9);
    camera.Wheel(-120, nullptr);
    EXPECT_GT(Length(camera.eye), 20.0);

    // Eye on the target: neither the wheel nor a pan may produce a NaN camera.
    Camera stuck;
    stuck.eye = stuck.target;
    stuck.Wheel(-120, nullptr);
    stuck.LeftDown(0, 0, 0, nullptr);
    stuck.Move(10, 10, nullptr);
    EXPECT_TRUE(Finite(stuck.eye) && Finite(stuck.target));
    // Looking straight down: a pan along up has no right vector.
    Camera down;
    down.eye = {0, 100, 0};
    down.LeftDown(0, 0, 0, nullptr);
    down.Move(10, 10, nullptr);
    EXPECT_TRUE(Finite(down.eye) && Finite(down.target));
}

TEST(Camera, LookingAtTheAircraftCtrlDoesNothingAndPanMovesOnlyTheEye)
{
    const Vector3 aircraft{50, 20, 0};
    Camera camera;
    camera.LeftDown(keyControl, 0, 0, &aircraft);
    EXPECT_FALSE(camera.Move(30, 30, &aircraft));
    camera.LeftUp();
    camera.LeftDown(0, 0, 0, &aircraft);
    ASSERT_TRUE(camera.Move(30, 0, &aircraft));
    EXPECT_DOUBLE_EQ(camera.target.x, 0.0);
    EXPECT_NE(camera.eye.x, 0.0);
}
