/*
 * Tests GeoReference's local frame and Path3D's ribbon built from a logger::RecordSet. AddFlight
 * fills the set with a synthetic flight, Path3D::Attach turns it into kept points and a vertex
 * buffer, and the helpers read the raw 16-byte vertices back. The render test records draw calls
 * through a RecordingDevice given by SetDevice. Colours are compared with HsvToArgb at full
 * saturation and value.
 */
#include "core/Color.h"
#include "core/RecordSet.h"
#include "platform/render/RecordingDevice.h"
#include "tests/core/RecordSetBuilder.h"
#include "view3d/GeoReference.h"
#include "view3d/Path3D.h"
#include "view3d/geo/GeodeticToECEF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace view3d;

namespace {

constexpr double metresPerDegree = 111200.0;   // near enough for the tests' small offsets

// A flight east and then north from 50 N 20 E, one record a second, `east` metres east
// per record for the first half and north for the second, with a speed that grows by 1 per
// record or the one given.
void AddFlight(logger::RecordSet& set, int records, double step, double altitude = 100.0,
               std::optional<double> speed = std::nullopt)
{
    for (int i = 0; i < records; ++i) {
        // With 20 records and a step of 10, records 0–9 lie 0–90 m east. Records 10–19 lie 100 m
        // east and 0–90 m north.
        const double east = i < records / 2 ? i * step : (records / 2) * step;
        const double north = i < records / 2 ? 0.0 : (i - records / 2) * step;
        // GLong receives 50 plus the north offset, and GLati receives 20 plus the east offset
        // scaled by cos 50°. The Path3D tests below expect this, with east becoming +x.
        Add(set, {{"Local time", double(i)},
                  {"GLong", 50.0 + north / metresPerDegree},
                  {"GLati", 20.0 + east / (metresPerDegree * std::cos(50.0 * M_PI / 180))},
                  {"Alti", altitude},
                  {"GSped", speed.value_or(double(i))}});
    }
}

float VertexFloat(const platform::render::VertexBuffer& buffer, int vertex, int component)
{
    float value;
    // Each vertex takes 16 bytes: position floats at offsets 0, 4 and 8, and a 32-bit colour at
    // 12. memcpy reads them without assuming the buffer's alignment.
    std::memcpy(&value, buffer.Data() + 16 * vertex + 4 * component, 4);
    return value;
}

std::uint32_t VertexColor(const platform::render::VertexBuffer& buffer, int vertex)
{
    std::uint32_t value;
    std::memcpy(&value, buffer.Data() + 16 * vertex + 12, 4);
    return value;
}

std::uint32_t HsvColor(double hue)
{
    return HsvToArgb(hue, 1.0, 1.0, 255);
}

} // namespace

TEST(GeoReference, OriginVerticalIsUpEastIsPlusXNorthIsPlusZ)
{
    GeoReference frame;
    frame.SetOrigin(GeodeticToECEF(20, 50, 0));
    const Vector3 origin = frame.Local(GeodeticToECEF(20, 50, 0));
    EXPECT_NEAR(origin.x, 0, 1e-6);
    const Vector3 up = frame.Local(GeodeticToECEF(20, 50, 100));
    EXPECT_GT(up.y, 99.0);
    EXPECT_NEAR(up.x, 0, 1.0);
    // 0.01° of longitude at 50° is about 111200·cos 50°·0.01 ≈ 715 m, hence more than 700.
    const Vector3 east = frame.Local(GeodeticToECEF(20.01, 50, 0));
    EXPECT_GT(east.x, 700.0);
    EXPECT_NEAR(east.z, 0, 5.0);
    const Vector3 north = frame.Local(GeodeticToECEF(20, 50.01, 0));
    // 0.01° of latitude is about 1112 m.
    EXPECT_GT(north.z, 1100.0);
    EXPECT_NEAR(north.x, 0, 5.0);
}

TEST(GeoReference, AnOriginOnTheEarthsAxisStillGivesAFrame)
{
    GeoReference frame;
    // On the axis, east and north have no direction given by the position, yet the frame must stay
    // finite.
    frame.SetOrigin(GeodeticToECEF(0, 90, 0));
    const Vector3 up = frame.Local(GeodeticToECEF(0, 90, 100));
    EXPECT_NEAR(up.y, 100, 1e-6);
    EXPECT_FALSE(std::isnan(up.x));
}

TEST(Path3D, BuildsTwoVerticesPerKeptPointFromLongAsLatitude)
{
    logger::RecordSet set;
    AddFlight(set, 20, 10.0);
    // A NaN in GLong marks a record without a fix.
    Add(set, {{"Local time", 20.0}, {"GLong", NAN}, {"GLati", 20.0}});   // no fix: skipped
    auto frame = std::make_shared<GeoReference>();
    Path3D path;
    // The last two arguments are the lower and upper quantiles, as the colour tests show.
    path.Attach(&set, frame, set.GetVariableIndex("GSped"), 0, set.GetVariableIndex("Alti"), 0.05, 0.95);
    // Attach gives the shared frame its origin.
    ASSERT_TRUE(frame->set);
    ASSERT_EQ(path.Points().size(), 20u);
    EXPECT_EQ(path.VertexCount(), 40);
    // First half heads east (+x), the second north (+z), all 100 m up... relative to the origin's height.
    const auto& p = path.Points();
    // Points 0 to 9 span 90 m east.
    EXPECT_GT(p[9].position.x - p[0].position.x, 85.0);
    EXPECT_GT(p[19].position.z - p[10].position.z, 85.0);
    EXPECT_NEAR(p[5].position.y, 0.0, 1.0);
    // Horizontal mode: the ribbon lies flat, 6 m wide across the heading.
    const auto& v = *path.Vertices();
    // Vertices 4 and 5 are the two sides at point 2, on the eastward leg, so they share a height
    // and lie 6 m apart in z.
    EXPECT_NEAR(VertexFloat(v, 4, 1), VertexFloat(v, 5, 1), 0.01);
    EXPECT_NEAR(std::abs(VertexFloat(v, 4, 2) - VertexFloat(v, 5, 2)), 6.0, 0.01);
}

TEST(Path3D, PointsCloserThanAMetreAreDroppedSoOnePointGivesNoRibbon)
{
    logger::RecordSet set;
    // A step of 0 puts every record in one place, within a metre of the first.
    AddFlight(set, 10, 0.0);   // standing still
    Path3D path;
    path.Attach(&set, std::make_shared<GeoReference>(), -1, 0, -1, 0.05, 0.95);
    EXPECT_EQ(path.Points().size(), 1u);
    EXPECT_FALSE(path.Vertices());
    Vector3 position, direction;
    // A single point still gives a position, with +z (north) as the direction.
    ASSERT_TRUE(path.GetPositionAt(0.7, position, direction));
    EXPECT_NEAR(position.x, path.Points()[0].position.x, 1e-9);
    EXPECT_FALSE(std::isnan(direction.x));
    EXPECT_DOUBLE_EQ(direction.z, 1.0);
}

TEST(Path3D, ColoursRunFromTheLowerToTheUpperQuantile)
{
    // ColorOf(value, lower, upper) maps lower to hue 265 and upper to 290, and clamps values
    // outside that range.
    EXPECT_EQ(Path3D::ColorOf(0.0, 0.0, 10.0), HsvColor(265));
    EXPECT_EQ(Path3D::ColorOf(-5.0, 0.0, 10.0), HsvColor(265));
    EXPECT_EQ(Path3D::ColorOf(10.0, 0.0, 10.0), HsvColor(290));
    // Equal quantiles (a constant variable): the middle of the scale, never a NaN hue; values
    // beyond them take the end they lie beyond.
    EXPECT_EQ(Path3D::ColorOf(3.0, 3.0, 3.0), HsvColor(97.5));
    EXPECT_EQ(Path3D::ColorOf(2.0, 3.0, 3.0), HsvColor(265));
    EXPECT_EQ(Path3D::ColorOf(4.0, 3.0, 3.0), HsvColor(290));

    logger::RecordSet set;
    AddFlight(set, 10, 10.0);
    Path3D path;
    // A colour variable of −1 makes every vertex grey.
    path.Attach(&set, std::make_shared<GeoReference>(), -1, 0, -1, 0.05, 0.95);
    for (int i = 0; i < path.VertexCount(); ++i)
        EXPECT_EQ(VertexColor(*path.Vertices(), i), Path3D::grey);
}

TEST(Path3D, TheRibbonIsColouredByTheSpeedsQuantiles)
{
    struct Case {
        std::optional<double> speed;
        double firstHue, lastHue;
    };
    // A growing speed spans the scale; a constant one (a steady 18.5 m/s) takes its middle.
    for (const Case& c : {Case{std::nullopt, 265, 290}, Case{18.5, 97.5, 97.5}}) {
        logger::RecordSet set;
        AddFlight(set, 40, 10.0, 100.0, c.speed);
        Path3D path;
        path.Attach(&set, std::make_shared<GeoReference>(), set.GetVariableIndex("GSped"), 0, -1, 0.05, 0.95);
        // 40 points give 80 vertices.
        ASSERT_EQ(path.VertexCount(), 80);
        const auto& v = *path.Vertices();
        EXPECT_EQ(VertexColor(v, 0), HsvColor(c.firstHue)) << c.speed.value_or(-1);
        EXPECT_EQ(VertexColor(v, 79), HsvColor(c.lastHue)) << c.speed.value_or(-1);
        if (c.speed) {
            for (int i = 0; i < path.VertexCount(); ++i)
                EXPECT_EQ(VertexColor(v, i), HsvColor(97.5)) << i;
        }
    }
}

TEST(Path3D, ShownRangeSelectsTheStripAndEqualEndsDrawNothing)
{
    logger::RecordSet set;
    AddFlight(set, 51, 10.0);   // 51 points, 102 vertices
    auto device = std::make_shared<platform::render::RecordingDevice>();
    Path3D path;
    path.SetDevice(device);
    path.Attach(&set, std::make_shared<GeoReference>(), -1, 0, -1, 0.05, 0.95);
    path.Render3D();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].start, 0);
    // A strip over 102 vertices forms 100 triangles, so count is in triangles.
    EXPECT_EQ(device->draws[0].count, 100);
    EXPECT_EQ(device->draws[0].state.ambientSource, platform::render::ColorSource::VertexColor);
    path.SetShownRange(0.25, 0.5);
    path.Render3D();
    // 0.25 to 0.5 of the 100 triangles starts at triangle 25 and spans 25.
    EXPECT_EQ(device->draws[1].start, 25);
    EXPECT_EQ(device->draws[1].count, 25);
    path.SetShownRange(0.4, 0.4);
    path.Render3D();
    // Equal ends add no draw call at all.
    EXPECT_EQ(device->draws.size(), 2u);
}

TEST(Path3D, PositionAtTheEndsAndTheDirectionAlongThePath)
{
    logger::RecordSet set;
    AddFlight(set, 20, 10.0);
    Path3D path;
    path.Attach(&set, std::make_shared<GeoReference>(), -1, 0, -1, 0.05, 0.95);
    Vector3 position, direction;
    ASSERT_TRUE(path.GetPositionAt(0.0, position, direction));
    EXPECT_DOUBLE_EQ(position.x, path.Points().front().position.x);
    // At 0.0 the path starts on its eastward leg, so the direction is about +x.
    EXPECT_GT(direction.x, 0.99);
    ASSERT_TRUE(path.GetPositionAt(1.0, position, direction));
    EXPECT_DOUBLE_EQ(position.z, path.Points().back().position.z);
    EXPECT_GT(direction.z, 0.99);
    // Even a NaN fraction yields a finite position.
    ASSERT_TRUE(path.GetPositionAt(NAN, position, direction));
    EXPECT_FALSE(std::isnan(position.x));
}

TEST(Path3D, VerticalModeStandsUpAndDegenerateSidesNeverGiveNaN)
{
    logger::RecordSet set;
    AddFlight(set, 10, 10.0);
    // A climb straight up at the end: a vertical segment, and a zero accelerometer vector.
    const double lat = 50.0, lon = 20.0 + 40.0 / (metresPerDegree * std::cos(50.0 * M_PI / 180));
    // These two records share one horizontal position and climb from 150 to 300 m, giving a
    // vertical segment whose accelerometer vector is zero.
    Add(set, {{"Local time", 10.0}, {"GLong", lat + 50.0 / metresPerDegree}, {"GLati", lon}, {"Alti", 150.0},
              {"AcelX", 0.0}, {"AcelY", 0.0}, {"AcelZ", 0.0}, {"Acel.Len", 0.0}});
    Add(set, {{"Local time", 11.0}, {"GLong", lat + 50.0 / metresPerDegree}, {"GLati", lon}, {"Alti", 300.0},
              {"AcelX", 0.0}, {"AcelY", 0.0}, {"AcelZ", 0.0}});
    for (int mode : {0, 1, 2}) {
        Path3D path;
        // Each mode gets the altitude as its height variable, and no mode may produce NaN
        // coordinates.
        path.Attach(&set, std::make_shared<GeoReference>(), -1, mode, set.GetVariableIndex("Alti"), 0.05, 0.95);
        ASSERT_TRUE(path.Vertices()) << mode;
        for (int i = 0; i < path.VertexCount(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_FALSE(std::isnan(VertexFloat(*path.Vertices(), i, c))) << mode << " " << i;
        // In mode 1, vertices 2 and 3 on the eastward leg differ by the 6 m width in height.
        if (mode == 1) {
            // Level flight east: the side is vertical.
            EXPECT_NEAR(std::abs(VertexFloat(*path.Vertices(), 2, 1) - VertexFloat(*path.Vertices(), 3, 1)), 6.0,
                        0.05);
        }
    }
}
