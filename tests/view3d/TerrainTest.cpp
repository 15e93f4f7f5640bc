/*
 * Exercises Terrain, which builds renderable sectors from a colour raster and an elevation raster.
 * Each test writes small GeoTIFFs into a temporary folder, reopens them as gdal::DataSet objects
 * and hands both to SetRasters together with a GeoReference that is filled only when a build
 * succeeds. The tests then read back the sectors' grid sizes, textures and vertex positions. Other
 * tests check that a failed build throws gdal::Error and leaves the earlier terrain, its rasters
 * and the passed frame as they were. VertexPosition decodes positions straight from a sector's
 * vertex buffer, so the checks depend on that buffer's layout.
 */
#include "core/EventsLog.h"
#include "tests/support/TempConfigHome.h"
#include "tests/view3d/GeoTiff.h"
#include "view3d/Terrain.h"
#include "view3d/geo/DataSet.h"
#include "view3d/geo/GdalError.h"
#include "view3d/geo/GeodeticToECEF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

using namespace view3d;
using view3dtest::GeoTiffContents;
using view3dtest::WriteGeoTiff;

namespace {

// A colour map of four quadrants (north-west red, north-east green, south-west blue,
// south-east yellow) over 0.01 x 0.01 degrees at 50 N 20 E, and a DEM of the same box
// rising to the east: height = 10 * column.
struct TerrainFiles {
    // The geo transforms start at 20 E, 50.01 N with a negative pixel height, so row 0 is the
    // northern edge. With the default 64 pixels a colour pixel spans 0.01 / 64 = 0.00015625
    // degrees, and a DEM pixel spans four times that.
    TerrainFiles(int colorSize = 64, int demSize = 16)
    {
        GeoTiffContents color;
        color.width = color.height = colorSize;
        color.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
        color.geoTransform = {20.0, 0.01 / colorSize, 0, 50.01, 0, -0.01 / colorSize};
        color.value = [colorSize](int band, int x, int y) {
            // Because rows run south, y < size / 2 is the northern half. The table row is 0 for
            // north or 2 for south, plus 1 for east, which gives red, green, blue and yellow in
            // that quadrant order.
            const bool east = x >= colorSize / 2, north = y < colorSize / 2;
            const int rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
            return double(rgb[(north ? 0 : 2) + (east ? 1 : 0)][band]);
        };
        WriteGeoTiff((folder / "map.tif").string(), color);
        GeoTiffContents dem;
        dem.width = dem.height = demSize;
        dem.type = GDT_Float32;
        dem.geoTransform = {20.0, 0.01 / demSize, 0, 50.01, 0, -0.01 / demSize};
        // Heights depend only on the column, from 0 m at the west edge to 150 m at column 15 of
        // the default 16-pixel DEM.
        dem.value = [](int, int x, int) { return 10.0 * x; };
        WriteGeoTiff((folder / "dem.tif").string(), dem);
    }
    // Each call opens a new data set on the file, so a test can pass the same raster to several
    // Terrain objects.
    std::shared_ptr<gdal::DataSet> Open(const char* name) const
    {
        return gdal::DataSet::Open((folder / name).wstring());
    }
    // Tests also write their own extra rasters into this folder, beside map.tif and dem.tif.
    testsupport::TempFolder folder;
};

// Each vertex is taken to be 20 bytes long, with its position in the first three floats. The
// memcpy avoids reading floats through a possibly misaligned byte pointer.
Vector3 VertexPosition(const platform::render::VertexBuffer& buffer, int vertex)
{
    float xyz[3];
    std::memcpy(xyz, buffer.Data() + 20 * vertex, 12);
    return {xyz[0], xyz[1], xyz[2]};
}

} // namespace

// 5000 x 3000 splits into 3 columns at x = 0, 2048 and 4096, of widths 2048, 2048 and 904 (5000 -
// 4096). It also splits into 2 rows at y = 0 and 2048, of heights 2048 and 952. That gives 6 tiles
// in row-major order: index 2 ends the first row and indices 3 to 5 form the second.
TEST(Terrain, TilesOfAtMost2048Pixels)
{
    const auto tiles = Terrain::Tiles(5000, 3000);
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[2].x, 4096);
    EXPECT_EQ(tiles[2].width, 904);
    EXPECT_EQ(tiles[3].y, 2048);
    EXPECT_EQ(tiles[5].height, 952);
    EXPECT_EQ(tiles[4].width, 2048);
}

TEST(Terrain, BuildsEastOnPlusXNorthOnPlusZWithHeightsUpToTheFarEdge)
{
    TerrainFiles files;
    EventsLog log;
    Terrain terrain;
    terrain.eventsLog = &log;
    auto frame = std::make_shared<GeoReference>();
    terrain.SetRasters(files.Open("map.tif"), files.Open("dem.tif"), frame);
    ASSERT_TRUE(frame->set);
    ASSERT_EQ(terrain.Sectors().size(), 1u);
    const TerrainSector& sector = terrain.Sectors()[0];
    // 16 elevation pixels over 64 colour pixels: 4 colour pixels per sample, 16 vertices a side.
    EXPECT_NEAR(terrain.StepX(), 4.0, 0.01);
    EXPECT_EQ(sector.nx, 16);
    EXPECT_EQ(sector.ny, 16);
    // The vertices form triangle-strip bands between neighbouring rows: 15 bands of 16 columns
    // with two vertices each, 480 in all.
    EXPECT_EQ(sector.vertices->VertexCount(), 15 * 16 * 2);
    // Texels read as opaque ARGB: the north-west corner is red and the south-east corner is
    // yellow, which matches the colour map's quadrants.
    EXPECT_EQ(sector.texture->Texel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(sector.texture->Texel(63, 63), 0xFFFFFF00u);

    // Band 0: vertex (i, 0) at 2 i, (i, 1) at 2 i + 1. Column 0 is west, row 0 north.
    const Vector3 northWest = VertexPosition(*sector.vertices, 0);
    // Index 2 * 15 is column 15 in the top row of band 0, the north-east corner. The south-west
    // vertex is the second-row vertex of column 0 in band 14, at (14 * 16) * 2 + 1 = 449.
    const Vector3 northEast = VertexPosition(*sector.vertices, 2 * 15);
    const Vector3 southWest = VertexPosition(*sector.vertices, (14 * 16 + 0) * 2 + 1);
    // The box is about 715 m wide (0.01 degree of longitude at 50 N) and about 1112 m tall, so the
    // bounds of 600 m and 1000 m allow for some shortfall in the vertex span.
    EXPECT_GT(northEast.x - northWest.x, 600.0);
    EXPECT_GT(northWest.z - southWest.z, 1000.0);
    // The east edge keeps its height (150 m) instead of dropping to 0 there.
    EXPECT_GT(northEast.y - northWest.y, 140.0);

    // Because eventsLog was set, the build writes exactly one combined entry, which names both the
    // colour map load and the texture count.
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, L"Terrain 3D");
    EXPECT_NE(entries[0].text.find(L"Loading color map "), std::wstring::npos);
    EXPECT_NE(entries[0].text.find(L"Creating 1 texture(s)"), std::wstring::npos);
}

TEST(Terrain, VertexDensityFollowsTheElevationResolutionWithinThreeAndNinetySix)
{
    // A 256-pixel DEM would call for more vertices and is capped at 96. A 2-pixel DEM is raised to
    // the minimum of 3. This test sets no events log, and the builds still run.
    const struct {
        int color, dem, expected;
    } cases[] = {{64, 256, 96}, {64, 2, 3}};
    for (const auto& c : cases) {
        TerrainFiles files(c.color, c.dem);
        Terrain terrain;
        terrain.SetRasters(files.Open("map.tif"), files.Open("dem.tif"), std::make_shared<GeoReference>());
        EXPECT_EQ(terrain.Sectors()[0].nx, c.expected) << c.dem;
    }
}

TEST(Terrain, AGreyMapBuildsAndAFailedBuildKeepsTheTerrainShownBefore)
{
    TerrainFiles files;
    GeoTiffContents grey;
    grey.width = grey.height = 8;
    grey.geoTransform = {20.0, 0.01 / 8, 0, 50.01, 0, -0.01 / 8};
    // Column 7 holds 30 * 7 = 210 = 0xD2, which shows up in all three channels of the texel at (7,
    // 0).
    grey.value = [](int, int x, int) { return 30.0 * x; };
    WriteGeoTiff((files.folder / "grey.tif").string(), grey);
    // Two Float32 grey bands are not a usable height map, so passing this file as the elevation
    // raster must fail.
    GeoTiffContents twoBands = grey;
    twoBands.type = GDT_Float32;
    twoBands.bands = {GCI_GrayIndex, GCI_GrayIndex};
    WriteGeoTiff((files.folder / "two.tif").string(), twoBands);

    Terrain terrain;
    auto frame = std::make_shared<GeoReference>();
    terrain.SetRasters(files.Open("grey.tif"), files.Open("dem.tif"), frame);
    ASSERT_EQ(terrain.Sectors().size(), 1u);
    EXPECT_EQ(terrain.Sectors()[0].texture->Texel(7, 0), 0xFFD2D2D2u);
    // The frame is copied by value so that its origin can be compared after the failed build.
    const GeoReference before = *frame;

    auto unset = std::make_shared<GeoReference>();
    // The failed call must leave the grey-map sector, the colour path, the new frame (still unset)
    // and the earlier frame's origin as they were.
    EXPECT_THROW(terrain.SetRasters(files.Open("map.tif"), files.Open("two.tif"), unset), gdal::Error);
    ASSERT_EQ(terrain.Sectors().size(), 1u);
    EXPECT_EQ(terrain.Color()->GetPath(), (files.folder / "grey.tif").wstring());
    EXPECT_FALSE(unset->set);
    EXPECT_EQ(frame->origin.x, before.origin.x);
}

TEST(Terrain, NoDataCellsTakeTheNearestHeightAndADemOfNothingElseIsRefused)
{
    // A 15 x 15 DEM over the map's box, height 10 * column + row, with whole columns of
    // no-data: each void's nearest valid cell lies in its own row, so the filled DEM is known.
    // A NaN is a void too, whether or not the band has a no-data value; nanRow puts one into
    // the last void column, beside its nearest height.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        GDALDataType type;
        std::optional<double> noData;
        int firstVoid, lastVoid;
        // nanRow stays -1 in cases that put no NaN into the voids.
        int nanRow = -1;
    } cases[] = {{"Int16 voids", GDT_Int16, -32768, 7, 8},
                 {"Float32, a third", GDT_Float32, -3.4e38, 0, 4},
                 {"Float32 voids and a NaN", GDT_Float32, -32768, 7, 8, 5},
                 {"Float32 NaN voids, no no-data value", GDT_Float32, std::nullopt, 10, 11}};
    TerrainFiles files;
    for (const auto& c : cases) {
        auto isVoid = [&](int x) { return x >= c.firstVoid && x <= c.lastVoid; };
        // A strict < keeps the lower column on a tie. With voids at columns 7 and 8, column 7
        // takes column 6 and column 8 takes column 9. With voids at columns 0 to 4, every void
        // takes column 5.
        auto source = [&](int x) {   // the nearest column with heights
            int nearest = -1;
            for (int q = 0; q < 15; ++q)
                if (!isVoid(q) && (nearest < 0 || std::abs(q - x) < std::abs(nearest - x)))
                    nearest = q;
            return nearest;
        };
        GeoTiffContents dem;
        dem.width = dem.height = 15;
        dem.type = c.type;
        dem.geoTransform = {20.0, 0.01 / 15, 0, 50.01, 0, -0.01 / 15};
        dem.noData = c.noData;
        dem.value = [&](int, int x, int y) {
            if (!isVoid(x))
                return 10.0 * x + y;
            // A void cell is NaN when it is the chosen NaN cell, or whenever the band has no
            // no-data value. Otherwise it holds that value.
            return (x == c.lastVoid && y == c.nanRow) || !c.noData ? nan : *c.noData;
        };
        WriteGeoTiff((files.folder / "voids.tif").string(), dem);
        // The reference DEM keeps the same no-data setting, but every cell holds the height its
        // void should be filled with.
        GeoTiffContents filled = dem;
        filled.value = [&](int, int x, int y) { return 10.0 * source(x) + y; };
        WriteGeoTiff((files.folder / "filled.tif").string(), filled);

        Terrain withVoids, withHeights;
        withVoids.SetRasters(files.Open("map.tif"), files.Open("voids.tif"), std::make_shared<GeoReference>());
        withHeights.SetRasters(files.Open("map.tif"), files.Open("filled.tif"), std::make_shared<GeoReference>());
        const platform::render::VertexBuffer& got = *withVoids.Sectors().at(0).vertices;
        const platform::render::VertexBuffer& expected = *withHeights.Sectors().at(0).vertices;
        ASSERT_EQ(got.VertexCount(), expected.VertexCount()) << c.name;
        // Vertex positions must match exactly. A non-finite position is reported first so that a
        // leaked no-data value or NaN shows up as such, and the loop stops at the first failure to
        // keep the output short.
        for (int v = 0; v < got.VertexCount(); ++v) {
            const Vector3 a = VertexPosition(got, v), b = VertexPosition(expected, v);
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) {
                ADD_FAILURE() << c.name << ", vertex " << v << ": " << a.x << ", " << a.y << ", " << a.z;
                break;
            }
            if (a.x != b.x || a.y != b.y || a.z != b.z) {
                ADD_FAILURE() << c.name << ", vertex " << v << ": height " << a.y << " for " << b.y;
                break;
            }
        }
    }

    // Nothing but no-data (or NaN): refused with a message, the terrain shown before stays.
    const struct {
        GDALDataType type;
        std::optional<double> noData;
        double value;
    } nothing[] = {{GDT_Int16, -32768, -32768}, {GDT_Float32, std::nullopt, nan}};
    for (const auto& n : nothing) {
        GeoTiffContents voids;
        voids.width = voids.height = 6;
        voids.type = n.type;
        voids.geoTransform = {20.0, 0.01 / 6, 0, 50.01, 0, -0.01 / 6};
        voids.noData = n.noData;
        voids.value = [&](int, int, int) { return n.value; };
        WriteGeoTiff((files.folder / "nothing.tif").string(), voids);
        Terrain terrain;
        // A good build comes first so the test can check that the refused DEM leaves it in place.
        terrain.SetRasters(files.Open("map.tif"), files.Open("dem.tif"), std::make_shared<GeoReference>());
        auto unset = std::make_shared<GeoReference>();
        try {
            terrain.SetRasters(files.Open("map.tif"), files.Open("nothing.tif"), unset);
            ADD_FAILURE() << "a DEM without heights was taken: " << n.value;
        } catch (const gdal::Error& e) {
            EXPECT_STREQ(e.what(), "Height map without any height: every cell holds its no-data value");
        }
        EXPECT_EQ(terrain.Elevation()->GetPath(), (files.folder / "dem.tif").wstring());
        EXPECT_FALSE(unset->set);
    }
}
