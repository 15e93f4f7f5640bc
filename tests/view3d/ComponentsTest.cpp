/*
 * Tests the 3D view's display components. It covers event dispatch through the component tree and
 * how a dispatcher passes down to children. It also covers Slider and RangeSlider mouse handling
 * and capture, the ground grid's line layout, and ColorScale's labels, gradient and histogram
 * textures. For the aeroplane it checks the orientation maths and mesh loading.
 * RecordingDispatcher stands in for the window and counts repaint requests and capture changes.
 * RecordingDevice keeps every draw so that the render tests can count draws and inspect their
 * state.
 */
#include "platform/render/RecordingDevice.h"
#include "tests/support/QtTestApp.h"
#include "view3d/Aeroplane.h"
#include "view3d/ColorScale.h"
#include "view3d/Dispatcher.h"
#include "view3d/DisplayComponent.h"
#include "view3d/GroundGrid.h"
#include "view3d/Path3D.h"
#include "view3d/RangeSlider.h"
#include "view3d/Slider.h"

#include "core/RecordSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace view3d;

namespace {

// Lets tests see whether a component asked for a repaint or held the mouse capture.
struct RecordingDispatcher : Dispatcher {
    void Invalidate() override { ++invalidations; }
    void SetCapture() override { capturing = true; }
    void ReleaseCapture() override { capturing = false; }
    int invalidations = 0;
    bool capturing = false;
};

// Logs its name on a button press and on 3D rendering, and returns consume from the press to stop
// or continue dispatch.
struct Probe : DisplayComponent {
    explicit Probe(std::string name, std::vector<std::string>& log, bool consume)
        : name(std::move(name))
        , log(log)
        , consume(consume)
    {
    }
    bool LButtonDown(unsigned, int, int) override
    {
        log.push_back(name);
        return consume;
    }
    void Render3D() override { log.push_back(name + "3d"); }
    std::string name;
    std::vector<std::string>& log;
    bool consume;
};

} // namespace

TEST(DisplayComponent, ChildrenFirstAndTheFirstConsumerWins)
{
    std::vector<std::string> log;
    Probe root("root", log, true), a("a", log, false), a1("a1", log, false), b("b", log, true), c("c", log, true);
    root.AddChild(&a);
    a.AddChild(&a1);
    root.AddChild(&b);
    root.AddChild(&c);
    EXPECT_TRUE(root.DispatchLButtonDown(0, 1, 1));
    // Dispatch visits children depth-first before their parent: a1 and a pass it on, and b
    // consumes it, so c and root never see it.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a", "b"}));
    log.clear();
    root.RenderTree3D();
    // Rendering runs parent first, then the children in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"root3d", "a3d", "a13d", "b3d", "c3d"}));
    log.clear();
    Probe leaf("leaf", log, false);
    EXPECT_FALSE(leaf.DispatchLButtonDown(0, 1, 1));
    // A leaf has only its own handler, and its false result passes through.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf"}));
}

TEST(DisplayComponent, AChildKeepsItsOwnDispatcher)
{
    RecordingDispatcher first, second;
    DisplayComponent root, child, grandchild;
    child.SetDispatcher(&first);
    child.AddChild(&grandchild);
    root.AddChild(&child);
    root.SetDispatcher(&second);
    EXPECT_EQ(root.GetDispatcher(), &second);
    // The child set its own dispatcher before root set one, so root's later call does not replace
    // it, and the grandchild takes the child's.
    EXPECT_EQ(child.GetDispatcher(), &first);
    EXPECT_EQ(grandchild.GetDispatcher(), &first);
}

class SliderTest : public ::testing::Test {
protected:
    SliderTest()
    {
        slider.SetDispatcher(&dispatcher);
        range.SetDispatcher(&dispatcher);
        slider.SetRect(20, 10, 120, 26);   // track 100 px wide
        range.SetRect(20, 38, 120, 54);
    }
    RecordingDispatcher dispatcher;
    Slider slider;
    RangeSlider range;
};

TEST_F(SliderTest, DraggingTheHandlePastTheEndsPinsTheValueAndReleasesTheCapture)
{
    const int centre = (slider.Handle().left + slider.Handle().right) / 2;
    // The track runs from 20 to 120, so a centre of 70 means the slider starts at 0.5.
    EXPECT_EQ(centre, 70);
    ASSERT_TRUE(slider.LButtonDown(0, centre, 15));
    EXPECT_TRUE(dispatcher.capturing);
    // Under capture the drag still moves the value when the mouse leaves the slider, and the value
    // clamps to 1.
    EXPECT_TRUE(slider.MouseMove(0, 500, 300));
    EXPECT_DOUBLE_EQ(slider.Value(), 1.0);
    slider.MouseMove(0, -500, 15);
    EXPECT_DOUBLE_EQ(slider.Value(), 0.0);
    slider.MouseMove(0, 45, 15);
    // The handle was grabbed at its centre, so x = 45 gives (45 − 20) / 100 = 0.25.
    EXPECT_DOUBLE_EQ(slider.Value(), 0.25);
    // Releasing anywhere ends the drag, frees the capture and returns the slider to state 0.
    EXPECT_TRUE(slider.LButtonUp(0, 300, 300));
    EXPECT_FALSE(dispatcher.capturing);
    EXPECT_EQ(slider.state, 0);
}

TEST_F(SliderTest, ClicksAndWheelStepTowardsThePointOnlyOverTheSlider)
{
    EXPECT_TRUE(slider.LButtonDown(0, 110, 15));
    // A click on the track right of the handle steps the value by 0.02 towards the click instead
    // of jumping there; a click on the left steps it back.
    EXPECT_DOUBLE_EQ(slider.Value(), 0.52);
    slider.LButtonUp(0, 110, 15);
    EXPECT_TRUE(slider.LButtonDown(0, 25, 15));
    EXPECT_DOUBLE_EQ(slider.Value(), 0.50);
    EXPECT_TRUE(slider.MouseWheel(0, 120, 30, 15));
    EXPECT_DOUBLE_EQ(slider.Value(), 0.52);
    // Wheel and clicks at y = 200 fall outside the slider, so the slider does not consume them.
    EXPECT_FALSE(slider.MouseWheel(0, 120, 30, 200));
    EXPECT_FALSE(slider.LButtonDown(0, 30, 200));
}

TEST_F(SliderTest, HoverSwitchesSkinsWithoutConsumingTheMove)
{
    const int before = dispatcher.invalidations;
    // Hover sets state 1 and leaving sets 0, and each change requests one repaint; the move stays
    // unconsumed so other components still get it.
    EXPECT_FALSE(slider.MouseMove(0, 50, 15));
    EXPECT_EQ(slider.state, 1);
    EXPECT_FALSE(slider.MouseMove(0, 50, 100));
    EXPECT_EQ(slider.state, 0);
    EXPECT_EQ(dispatcher.invalidations, before + 2);
}

TEST_F(SliderTest, ATrackWithoutWidthIgnoresDrags)
{
    // A client 150 px wide gives the track (20, 10, 20, 26).
    slider.SetRect(20, 10, 20, 26);
    range.SetRect(20, 38, 20, 54);
    // With no track width, a drag must still leave every value a number.
    ASSERT_TRUE(slider.LButtonDown(0, 20, 15));
    EXPECT_TRUE(slider.MouseMove(0, 60, 15));
    EXPECT_FALSE(std::isnan(slider.Value()));
    ASSERT_TRUE(range.LButtonDown(0, 20, 45));
    EXPECT_TRUE(range.MouseMove(0, 60, 45));
    EXPECT_FALSE(std::isnan(range.LowerValue()));
    EXPECT_FALSE(std::isnan(range.UpperValue()));
}

TEST_F(SliderTest, RangeBandDragKeepsItsWidthAndStopsAtTheEnds)
{
    range.SetHandleValue(0.6, RangeSlider::Upper);
    range.SetHandleValue(0.2, RangeSlider::Lower);
    // The band between the handles: x from 45 to 75.
    ASSERT_TRUE(range.LButtonDown(0, 60, 45));
    // Dragging the band 60 px left would move both handles by 0.6; the lower handle stops at 0 and
    // the upper handle keeps the 0.4 gap.
    range.MouseMove(0, 0, 45);
    EXPECT_DOUBLE_EQ(range.LowerValue(), 0.0);
    EXPECT_NEAR(range.UpperValue(), 0.4, 1e-12);
    // At the right end, the upper handle pins at 1 and the lower handle follows at 0.6.
    range.MouseMove(0, 200, 45);
    EXPECT_DOUBLE_EQ(range.UpperValue(), 1.0);
    EXPECT_NEAR(range.LowerValue(), 0.6, 1e-12);
    range.LButtonUp(0, 200, 45);
    EXPECT_FALSE(dispatcher.capturing);
}

TEST_F(SliderTest, HandlesCannotCrossAndTrackClicksMoveTheLastGrabbedHandle)
{
    // Neither handle can pass the other: an upper value of 0.3 pins to the lower 0.5, and a lower
    // value of 0.9 pins to the upper 0.8.
    range.SetHandleValue(0.5, RangeSlider::Lower);
    range.SetHandleValue(0.3, RangeSlider::Upper);
    EXPECT_DOUBLE_EQ(range.UpperValue(), 0.5);
    range.SetHandleValue(0.8, RangeSlider::Upper);
    range.SetHandleValue(0.9, RangeSlider::Lower);
    EXPECT_DOUBLE_EQ(range.LowerValue(), 0.8);

    range.SetHandleValue(0.2, RangeSlider::Lower);
    // The lower handle is active at first: a click right of it on the track steps it.
    ASSERT_TRUE(range.LButtonDown(0, 110, 45));
    EXPECT_DOUBLE_EQ(range.LowerValue(), 0.22);
    EXPECT_DOUBLE_EQ(range.UpperValue(), 0.8);
    // Grab the upper handle (centre 100) and release; a click right of it now moves it.
    ASSERT_TRUE(range.LButtonDown(0, 100, 45));
    range.LButtonUp(0, 100, 45);
    ASSERT_TRUE(range.LButtonDown(0, 110, 45));
    EXPECT_DOUBLE_EQ(range.UpperValue(), 0.82);
    EXPECT_DOUBLE_EQ(range.LowerValue(), 0.22);
}

TEST(GroundGrid, TwoLevelsSkipSharedPositions)
{
    GroundGrid grid;
    grid.halfExtent = 600;
    // Level spacings of 200 and 50 over ±600.
    grid.levels = {{200, 0xFF101010}, {50, 0xFF606060}};
    grid.Build();
    // Spacing 200 gives 7 lines per axis, 14 in all. Spacing 50 gives 25 per axis, minus the 7
    // already drawn, so 36. The indices mark where each level starts, and the 50 lines need 100
    // vertices.
    EXPECT_EQ(grid.LineIndices(), (std::vector<int>{0, 14, 50}));
    EXPECT_EQ(grid.Vertices()->VertexCount(), 100);
}

TEST(ColorScale, LabelsReadMaxAtTheTopWithOneDecimal)
{
    const auto labels = ColorScale::LabelTexts(0.0, 100.0);
    // Six labels step from max down to min in fifths of the range, each with one decimal.
    EXPECT_EQ(labels, (std::array<std::string, 6>{"100.0", "80.0", "60.0", "40.0", "20.0", "0.0"}));
}

TEST(ColorScale, GradientTopIsTheRibbonsHighestColourAndHistogramRowsFillByCount)
{
    const auto gradient = ColorScale::MakeGradient();
    // The gradient's alpha is 200. Row 0 has the colour of the highest value and row 255 the
    // colour of 1/256 of it, so row r shows (256 − r)/256 of the maximum.
    EXPECT_EQ(gradient->Texel(0, 0) >> 24, 200u);
    EXPECT_EQ(gradient->Texel(0, 0) & 0xFFFFFF, Path3D::ColorOf(10.0, 0.0, 10.0) & 0xFFFFFF);
    EXPECT_EQ(gradient->Texel(0, 255) & 0xFFFFFF, Path3D::ColorOf(10.0 / 256, 0.0, 10.0) & 0xFFFFFF);

    // Bin b is drawn in row 253 − b, so bin 252 lands in row 1 and bin 0 in row 253. Rows 0 and
    // 254 are borders.
    std::array<double, 253> counts{};
    counts[252] = 1.0;   // the highest-value bin: row 1
    counts[126] = 0.5;   // row 127: 16 black columns
    const auto histogram = ColorScale::MakeHistogram(counts);
    constexpr std::uint32_t black = 0xC8000000, white = 0xC8FFFFFF;
    for (int c = 0; c < 33; ++c) {
        EXPECT_EQ(histogram->Texel(c, 0), black);
        EXPECT_EQ(histogram->Texel(c, 254), black);
    }
    for (int c = 0; c <= 30; ++c) {
        EXPECT_EQ(histogram->Texel(c, 1), black) << c;
        // The bar length scales with the bin's count: count 1 fills the whole row from column 0 to
        // 30, half the count fills 16 columns, and an empty bin stays white.
        EXPECT_EQ(histogram->Texel(c, 127), c < 16 ? black : white) << c;
        EXPECT_EQ(histogram->Texel(c, 253), white) << c;
    }
    // Column 31 is black in every row checked here.
    EXPECT_EQ(histogram->Texel(31, 100), black);
}

TEST(ColorScale, AConstantVariableReadsItsValueAtEveryLabelWithAnEmptyHistogram)
{
    testsupport::QtTestApp();
    logger::RecordSet set;
    // Fifty records all hold 18.5, so min and max are equal.
    const int v = set.AddVariable("GSped", false);
    for (int i = 0; i < 50; ++i) {
        logger::Record r;
        logger::SetRecordValue(r.values, v, 18.5);
        set.AddRecord(r);
    }
    ColorScale scale;
    scale.recordSet = &set;
    scale.colorVariable = v;
    scale.CreateDeviceObjects();
    EXPECT_EQ(scale.Min(), 18.5);
    EXPECT_EQ(scale.Max(), 18.5);
    EXPECT_EQ(ColorScale::LabelTexts(scale.Min(), scale.Max()),
              (std::array<std::string, 6>{"18.5", "18.5", "18.5", "18.5", "18.5", "18.5"}));
    // Every bin's bar is empty at column 0, so the histogram appears blank even though every
    // record has the same value.
    ASSERT_TRUE(scale.Histogram());
    for (int r = 1; r <= 253; ++r)
        ASSERT_EQ(scale.Histogram()->Texel(0, r), 0xC8FFFFFFu) << r;
}

TEST(ColorScale, DrawsNothingWithoutAColourVariable)
{
    testsupport::QtTestApp();
    logger::RecordSet set;
    auto device = std::make_shared<platform::render::RecordingDevice>();
    ColorScale scale;
    scale.SetDevice(device);
    scale.recordSet = &set;
    scale.CreateDeviceObjects();
    // No colour variable is set yet, so Render2D issues no draws.
    scale.Render2D();
    EXPECT_TRUE(device->draws.empty());

    const int v = set.AddVariable("GSped", false);
    for (int i = 0; i <= 100; ++i) {
        logger::Record r;
        logger::SetRecordValue(r.values, v, i);
        set.AddRecord(r);
    }
    scale.colorVariable = v;
    scale.SetRect(720, 20, 760, 180);
    // Device objects are rebuilt so that the scale picks up the new variable and its 101 values.
    scale.CreateDeviceObjects();
    scale.Render2D();
    // gradient, histogram and six labels
    ASSERT_EQ(device->draws.size(), 8u);
    // The gradient draw is scaled to the 40 px rect width, and the histogram draw is placed at the
    // rect's right edge, x = 760.
    EXPECT_FLOAT_EQ(device->draws[0].state.view.m[0][0], 40.0f);
    EXPECT_FLOAT_EQ(device->draws[1].state.view.m[3][0], 760.0f);
}

TEST(Aeroplane, PitchAndHeadingOfADirection)
{
    const struct {
        Vector3 direction;
        double pitch, heading;
    } cases[] = {
        {{0, 1, 1}, std::numbers::pi / 4, 3.14159265},
        {{1, 0, 0}, 0.0, std::numbers::pi / 2 + 3.14159265},
    };
    for (const auto& c : cases) {
        double pitch = 0, heading = 0;
        // Pitch is the angle above the horizontal: (0, 1, 1) rises 1 per unit of horizontal
        // travel, giving π/4. The heading of +x is π/2 more than that of +z.
        Aeroplane::Angles(c.direction, pitch, heading);
        EXPECT_NEAR(pitch, c.pitch, 1e-12);
        EXPECT_NEAR(heading, c.heading, 1e-12);
    }
}

TEST(Aeroplane, TheNoseOfTheMeshPointsAlongTheDirection)
{
    // Two directions are not unit length, so the test also checks that WorldOf normalises them.
    const Vector3 directions[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, -1}, {0.5, 0.5, 0}};
    for (const Vector3& d : directions) {
        const auto m = Aeroplane::WorldOf(d, {100, 0, 0});
        // The nose is model point (0, 0, −1); WorldOf puts it 25 units from the position along the
        // direction.
        const auto nose = platform::render::Transform({0, 0, -1, 1}, m);
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR((nose.x - 100) / 25, d.x / length, 1e-5);
        EXPECT_NEAR(nose.y / 25, d.y / length, 1e-5);
        EXPECT_NEAR(nose.z / 25, d.z / length, 1e-5);
    }
}

TEST(Aeroplane, LoadsItsMeshAndTextureFromTheResources)
{
    testsupport::QtTestApp();
    auto device = std::make_shared<platform::render::RecordingDevice>();
    Aeroplane plane;
    plane.SetDevice(device);
    // The mesh and texture come from the application resources.
    plane.LoadMesh();
    ASSERT_TRUE(plane.HasMesh());
    plane.Render3D();
    // One draw, textured at 256 px wide and lit.
    ASSERT_EQ(device->draws.size(), 1u);
    ASSERT_TRUE(device->draws[0].state.texture);
    EXPECT_EQ(device->draws[0].state.texture->Width(), 256);
    EXPECT_TRUE(device->draws[0].state.lighting);
    plane.visible = false;
    plane.Render3D();
    // Hiding the plane adds no draw.
    EXPECT_EQ(device->draws.size(), 1u);
}
