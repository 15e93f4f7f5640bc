/*
 * Tests the GDAL raster layer by writing small rasters with WriteGeoTiff into a temporary folder
 * and reopening them through gdal::DataSet::Open. For each refused file it checks the exact error
 * text, and for opened files it checks the coordinate conversions, the interpretation code chosen
 * for each band set, and the load into a RasterBuffer. Free functions are tested on their own:
 * GeodeticToECEF on known points, SampleBilinear and FillNoDataFromNearest on hand-filled buffers,
 * and CoordTransform over a hand-written OGR transformation that has a hole in it. The last test
 * changes process environment variables and GDAL's error handler through InitializeGdal, then
 * unsets the variables it set.
 */
#include "core/EventsLog.h"
#include "tests/support/TempConfigHome.h"
#include "tests/view3d/GeoTiff.h"
#include "view3d/geo/CoordTransform.h"
#include "view3d/geo/DataSet.h"
#include "view3d/geo/DataSetTransform.h"
#include "view3d/geo/GdalError.h"
#include "view3d/geo/GeodeticToECEF.h"
#include "view3d/geo/InitializeGdal.h"
#include "view3d/geo/RasterBuffer.h"

#include <gtest/gtest.h>

#include <cpl_error.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

using view3dtest::GeoTiffContents;
using view3dtest::WriteGeoTiff;

namespace {

// Returns the message of the gdal::Error thrown by opening, or an empty string when the file
// opens. The path is widened one char at a time, which suits the plain ASCII temp names used here.
std::string OpenError(const std::string& path)
{
    try {
        // The returned data set is discarded, because only whether Open throws matters.
        gdal::DataSet::Open(std::wstring(path.begin(), path.end()));
    } catch (const gdal::Error& e) {
        return e.what();
    }
    return "";
}

std::shared_ptr<gdal::DataSet> Open(const std::filesystem::path& path)
{
    return gdal::DataSet::Open(path.wstring());
}

} // namespace

// The arguments are longitude, latitude, height, as the cases show: (0, 90, 0) is the north pole
// and (90, 0, 100) lies on +y.
TEST(GeodeticToECEF, KnownPoints)
{
    // a and e2 are the WGS84 semi-major axis in metres and the first eccentricity squared.
    const double a = 6378137.0;
    const double e2 = 0.006694379990197585;
    const Vector3 equator = GeodeticToECEF(0, 0, 0);
    EXPECT_DOUBLE_EQ(equator.x, a);
    EXPECT_NEAR(equator.y, 0.0, 1e-9);
    EXPECT_NEAR(equator.z, 0.0, 1e-9);
    const Vector3 pole = GeodeticToECEF(0, 90, 0);
    // At the pole, z is the polar radius a·sqrt(1 − e²), about 6356752.3 m.
    EXPECT_NEAR(pole.z, a * std::sqrt(1 - e2), 1e-6);
    EXPECT_NEAR(pole.x, 0.0, 1e-6);
    const Vector3 east = GeodeticToECEF(90, 0, 100);
    // At 90° east on the equator, the whole radius plus the 100 m height lies along +y.
    EXPECT_NEAR(east.y, a + 100, 1e-6);
}

TEST(GeoRaster, RefusesUnusableFiles)
{
    testsupport::TempFolder folder;
    // Keeps the default 4×4 single-band byte raster and replaces only the EPSG code and the geo
    // transform.
    auto georeferenced = [](int epsg, std::vector<double> geoTransform) {
        GeoTiffContents tiff;
        tiff.epsg = epsg;
        tiff.geoTransform = std::move(geoTransform);
        return tiff;
    };
    // The colour map on which PROJ's inverse Web Mercator never returned.
    GeoTiffContents absurd = georeferenced(3857, {1e74, 1e-262, 2e301, 1e74, 2e301, -1e-262});
    // The three colour bands make this an RGB raster, unlike the other cases, which are
    // single-band.
    absurd.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    // Every corner-check case expects this same message, whichever bound its corners break.
    const std::string corners = "GDAL implausible geo transform: the raster's corners lie outside its reference system";

    // In the singular case the 2×2 part gives 0.001·0.001 − 0.002·0.0005 = 0, so the transform has
    // no inverse. In the plain case the empty geoTransform makes WriteGeoTiff skip
    // SetGeoTransform. In utmfar, −3e7 m per row over 4 rows reaches 1.2e8 m south. In overflow,
    // 1e308 per column times 4 columns overflows to infinity. The latitude and longitude cases
    // start at 92° and −362°.
    const struct {
        std::string file;
        std::optional<GeoTiffContents> contents;
        std::string error;
    } cases[] = {
        {"missing.tif", std::nullopt, "GDALOpen failed"},
        {"nocrs.tif", georeferenced(0, {20, 0.001, 0, 50, 0, -0.001}), "GDAL invalid projection"},
        {"singular.tif", georeferenced(4326, {20, 0.001, 0.002, 50, 0.0005, 0.001}),
         "GDAL unknown reverse geo transform"},
        {"plain.tif", georeferenced(4326, {}), "GDAL missing geo transform"},
        {"absurd.tif", absurd, corners},
        {"beyond1e8m.tif", georeferenced(3857, {1.1e8, 10, 0, 0, 0, -10}), corners},
        {"utmfar.tif", georeferenced(32634, {500000, 10, 0, 5540000, 0, -3e7}), corners},
        {"latitude.tif", georeferenced(4326, {20, 0.001, 0, 92, 0, -0.001}), corners},
        {"longitude.tif", georeferenced(4326, {-362, 0.001, 0, 50, 0, -0.001}), corners},
        {"overflow.tif", georeferenced(4326, {20, 1e308, 0, 50, 0, -0.001}), corners},
        {"rotation.tif", georeferenced(4326, {20, 0.001, 1e300, 50, 1e300, -0.001}), corners},
    };
    for (const auto& c : cases) {
        // Only cases with contents are written, so missing.tif is opened without ever having
        // existed.
        if (c.contents)
            WriteGeoTiff((folder / c.file).string(), *c.contents);
        // The file name is streamed after the check so that a mismatch names its case.
        EXPECT_EQ(OpenError((folder / c.file).string()), c.error) << c.file;
    }
}

TEST(GeoRaster, OpensRastersOfTheCommonReferenceSystemsUpToTheirEdges)
{
    testsupport::TempFolder folder;
    // Each case gives the expected WGS84 longitude and latitude of the raster origin, or NaN to
    // check only that the file opens.
    const struct {
        const char* name;
        int epsg;
        std::vector<double> geoTransform;
        double lon, lat;   // of the north-west corner
    } cases[] = {
        {"geographic", 4326, {20, 0.001, 0, 50, 0, -0.001}, 20, 50},
        {"UTM 34N", 32634, {500000, 10, 0, 5540000, 0, -10}, 21, 50.0123},
        {"Web Mercator", 3857, {2226389.8158654715, 10, 0, 6446275.841017158, 0, -10}, 20, 50},
        {"Web Mercator, the world", 3857, {-20037508.34, 10018754.17, 0, 20037508.34, 0, -10018754.17}, -180,
         85.0511},
        // Cell centres on the antimeridian and the pole: the corner lies half a cell beyond.
        {"grid of 1-degree cell centres", 4326, {-180.5, 1, 0, 90.5, 0, -1}, -180.5, 90.5},
        {"longitudes 0 to 360", 4326, {180, 45, 0, 10, 0, -1}, 180, 10},
        // 2e8 US survey feet are 6.1e7 m.
        {"NY Long Island, feet", 2263, {2e8, 1, 0, 1e6, 0, -1}, NAN, NAN},
    };
    // The 0-to-360 case reaches 180 + 4·45 = 360 on its east edge and must still be accepted.
    for (const auto& c : cases) {
        GeoTiffContents tiff;
        tiff.epsg = c.epsg;
        tiff.geoTransform = c.geoTransform;
        const auto path = folder / (std::string(c.name) + ".tif");
        WriteGeoTiff(path.string(), tiff);
        std::shared_ptr<gdal::DataSet> raster;
        ASSERT_NO_THROW(raster = Open(path)) << c.name;
        // For NaN expectations there is nothing to compare, so the Long Island case only proves
        // that an origin of 6.1e7 m, given in feet, is not refused.
        if (std::isnan(c.lon))
            continue;
        // geoTransform[0] and [3] are the origin x and y in the raster's own CRS, and Transform
        // returns longitude first.
        const auto [lon, lat] = raster->ToWGS84().Transform(c.geoTransform[0], c.geoTransform[3]);
        EXPECT_NEAR(lon, c.lon, 1e-3) << c.name;
        EXPECT_NEAR(lat, c.lat, 1e-3) << c.name;
    }
}

TEST(GeoRaster, InterpretationsByBandSet)
{
    testsupport::TempFolder folder;
    const struct {
        std::vector<GDALColorInterp> bands;
        GDALDataType type;
        int interpretation;
        // The GTiff default is used unless a case names the HFA driver.
        const char* driver = "GTiff";
    } cases[] = {
        {{GCI_RedBand, GCI_GreenBand, GCI_BlueBand}, GDT_Byte, 1},
        {{GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand}, GDT_Byte, 1},
        {{GCI_PaletteIndex}, GDT_Byte, 2},
        {{GCI_GrayIndex}, GDT_Byte, 3},
        {{GCI_GrayIndex}, GDT_Int16, 4},
        {{GCI_GrayIndex}, GDT_Float32, 4},
        {{GCI_GrayIndex, GCI_GrayIndex}, GDT_Byte, 0},
        // Erdas Imagine leaves a single band's interpretation undefined, as SRTM .hgt does.
        {{GCI_Undefined}, GDT_Int16, 4, "HFA"},
        {{GCI_Undefined}, GDT_Float32, 4, "HFA"},
        {{GCI_Undefined}, GDT_Byte, 0, "HFA"},
        {{GCI_Undefined, GCI_Undefined}, GDT_Int16, 0, "HFA"},
    };
    // n numbers the file names so that each case writes a fresh file.
    int n = 0;
    for (const auto& c : cases) {
        GeoTiffContents tiff;
        tiff.driver = c.driver;
        tiff.bands = c.bands;
        tiff.type = c.type;
        // The palette is set for every case, but WriteGeoTiff attaches it only to a palette band.
        tiff.palette = {{1, 2, 3, 255}};
        // HFA rasters take the .img extension and the others .tif.
        const auto path = folder / ("i" + std::to_string(n++) + (c.driver == std::string("HFA") ? ".img" : ".tif"));
        WriteGeoTiff(path.string(), tiff);
        const auto raster = Open(path);
        // ASSERT ends the case before Bands()[0] could be read from a raster with too few bands.
        ASSERT_EQ(raster->Bands().size(), c.bands.size()) << path;
        // The first band's interpretation comes back as written, including GCI_Undefined for the
        // HFA files.
        EXPECT_EQ(raster->Bands()[0].interpretation, c.bands[0]) << path;
        // A single grey band maps by type: Byte gives 3, while Int16 and Float32 give 4. Two
        // bands, or one undefined Byte band, give 0.
        EXPECT_EQ(raster->GetInterpretation(), c.interpretation) << path;
    }
}

TEST(GeoRaster, PixelToGeoAndWgs84AreLongitudeFirst)
{
    testsupport::TempFolder folder;
    // The default contents are EPSG 4326 with origin (20, 50) and pixels of 0.001°.
    WriteGeoTiff((folder / "a.tif").string(), GeoTiffContents{});
    const auto raster = Open(folder / "a.tif");
    // 20 + 4·0.001 = 20.004 and 50 − 4·0.001 = 49.996, with x first.
    const auto [gx, gy] = raster->PixelToGeo(4, 4);
    EXPECT_DOUBLE_EQ(gx, 20.004);
    EXPECT_DOUBLE_EQ(gy, 49.996);
    const auto [px, py] = raster->GeoToPixel(gx, gy);
    EXPECT_NEAR(px, 4.0, 1e-9);
    EXPECT_NEAR(py, 4.0, 1e-9);
    // On a WGS84 raster ToWGS84 leaves the point unchanged, which shows the pair stays (longitude,
    // latitude) and is not swapped.
    const auto [lon, lat] = raster->ToWGS84().Transform(20.5, 50.25);
    EXPECT_NEAR(lon, 20.5, 1e-9);
    EXPECT_NEAR(lat, 50.25, 1e-9);
}

TEST(GeoRaster, TransformsBetweenProjectedAndGeographicRasters)
{
    testsupport::TempFolder folder;
    GeoTiffContents utm;
    utm.epsg = 32634;   // UTM 34N: 21 degrees east is its central meridian
    utm.geoTransform = {500000.0, 10.0, 0.0, 5540000.0, 0.0, -10.0};
    WriteGeoTiff((folder / "utm.tif").string(), utm);
    WriteGeoTiff((folder / "geo.tif").string(), GeoTiffContents{});
    const auto projected = Open(folder / "utm.tif");
    // Easting 500000 is the zone's false easting, so the point lies on the central meridian. The
    // latitude gets a loose 0.1 tolerance because northing 5540000 is only near 50°.
    const auto [lon, lat] = projected->ToWGS84().Transform(500000.0, 5540000.0);
    EXPECT_NEAR(lon, 21.0, 1e-6);
    EXPECT_NEAR(lat, 50.0, 0.1);
    // The second data set is the geographic default raster, so FirstToSecond must agree with the
    // first raster's ToWGS84.
    gdal::DataSetTransform joined(projected, Open(folder / "geo.tif"));
    const auto [x, y] = joined.FirstToSecond().Transform(500000.0, 5540000.0);
    EXPECT_NEAR(x, lon, 1e-9);
    EXPECT_NEAR(y, lat, 1e-9);
}

TEST(GeoRaster, LoadsPaletteAndGreyMapsAsRgbWithoutOverrun)
{
    testsupport::TempFolder folder;
    GeoTiffContents palette;
    palette.width = 5;
    palette.height = 3;
    palette.bands = {GCI_PaletteIndex};
    palette.palette = {{10, 20, 30, 255}, {200, 100, 50, 255}};
    // Cells alternate between palette entries 0 and 1.
    palette.value = [](int, int x, int y) { return (x + y) % 2; };
    WriteGeoTiff((folder / "p.tif").string(), palette);
    GeoTiffContents grey = palette;
    grey.bands = {GCI_GrayIndex};
    // Each grey value is 10x + y, so pixel (4, 2) holds 42.
    grey.value = [](int, int x, int y) { return 10 * x + y; };
    WriteGeoTiff((folder / "g.tif").string(), grey);

    for (const char* name : {"p.tif", "g.tif"}) {
        const auto raster = Open(folder / name);
        RasterBuffer<std::uint8_t> buffer;
        // 5×3 pixels with three bytes each make 45 bytes.
        buffer.Allocate(5, 3, 3);
        raster->load(buffer.samples.data(), buffer.ByteSize(), 5, 3, gdal::PixelByte, gdal::RgbColor, 15);
        // Points to the first byte of the last pixel (4, 2): (2·5 + 4)·3 = 42. Its channels show
        // whether the load filled the buffer to its end.
        const std::uint8_t* last = &buffer.samples[(2 * 5 + 4) * 3];
        if (std::string(name) == "p.tif") {
            EXPECT_EQ(buffer.samples[0], 10);
            // samples[5] is the blue byte of pixel (1, 0), where (1 + 0) % 2 = 1 selects entry
            // {200, 100, 50}.
            EXPECT_EQ(buffer.samples[3 + 2], 50);
            EXPECT_EQ(last[0], 10);   // (4 + 2) % 2 == 0
        } else {
            // A grey value is repeated in all three channels.
            EXPECT_EQ(last[0], 42);
            EXPECT_EQ(last[1], 42);
            EXPECT_EQ(last[2], 42);
        }
    }
}

TEST(GeoRaster, LoadRefusesABufferTooSmallOrAWrongBandSet)
{
    testsupport::TempFolder folder;
    GeoTiffContents rgb;
    rgb.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    WriteGeoTiff((folder / "rgb.tif").string(), rgb);
    const auto raster = Open(folder / "rgb.tif");
    // 4×4 RGB bytes need 48, and this buffer holds 47.
    std::vector<std::uint8_t> small(4 * 4 * 3 - 1);
    EXPECT_THROW(raster->load(small.data(), small.size(), 4, 4, gdal::PixelByte, gdal::RgbColor, 12), gdal::Error);
    std::vector<float> heights(16);
    try {
        // The size is given in bytes, four per float. A three-band RGB raster cannot be read as a
        // height map.
        raster->load(heights.data(), heights.size() * 4, 4, 4, gdal::PixelFloat32, gdal::HeightMap, 16);
        FAIL();
    } catch (const gdal::Error& e) {
        EXPECT_STREQ(e.what(), "GDAL, load, incorrect raster size for HEIGHTMAP interpretation");
    }
    // A pixel-type argument of 7, which is not one of the named gdal constants, also throws.
    EXPECT_THROW(raster->load(small.data(), small.size(), 4, 4, 7, gdal::RgbColor, 12), gdal::Error);
}

TEST(RasterBuffer, RefusesHugeRastersWithAMessage)
{
    RasterBuffer<std::uint8_t> buffer;
    // 50000 x 50000 x 3 overflows an int and exceeds the cap.
    try {
        // 50000·50000·3 = 7.5e9, above INT_MAX of 2147483647.
        buffer.Allocate(50000, 50000, 3);
        FAIL();
    } catch (const gdal::Error& e) {
        EXPECT_STREQ(e.what(), "GDAL, load, raster too large");
    }
    // The failed Allocate leaves no samples behind.
    EXPECT_TRUE(buffer.samples.empty());
}

TEST(RasterBuffer, SampleBilinearKeepsTheFarEdges)
{
    RasterBuffer<float> b;
    // A 3×2 grid whose rows are 0, 10, 20 and 100, 110, 120.
    b.Allocate(3, 2);
    b.samples = {0, 10, 20, 100, 110, 120};
    // (1.5, 0.5) mixes 15 from the top row with 115 from the bottom to give 65, and (2, 0.5) on
    // the last column gives 70. Points beyond the grid, such as (5, 5) or (−1, −1), take the
    // nearest corner's value.
    const struct {
        double x, y;
        float expected;
    } cases[] = {
        {0, 0, 0},      {1, 0, 10},     {0.5, 0, 5},  {2, 0, 20},     {2, 1, 120}, {5, 5, 120},
        {-1, -1, 0},    {1.5, 0.5, 65}, {2, 0.5, 70}, {1.5, 1, 115},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SampleBilinear(b, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(RasterBuffer, NoDataCellsTakeTheValueOfTheNearestValidCell)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN is no height whatever the no-data value: nanPerHundred of the holes hold one.
    const struct {
        int width, height;
        std::optional<float> noData;
        int holesPerHundred;
        int nanPerHundred = 0;
    } cases[] = {{1, 1, -32768.0f, 0}, {7, 5, -32768.0f, 30}, {23, 17, -3.4e38f, 33}, {31, 9, nan, 90},
                 {40, 1, -1.0f, 80},   {1, 40, -1.0f, 80},     {12, 12, 0.0f, 99},    {19, 13, -32768.0f, 40, 50},
                 {13, 11, std::nullopt, 60, 100}};
    // A fixed seed makes the hole pattern, and so any failure, reproducible.
    std::srand(17);
    for (const auto& c : cases) {
        RasterBuffer<float> b;
        b.Allocate(c.width, c.height);
        for (std::size_t i = 0; i < b.samples.size(); ++i) {
            // Valid cells get distinct values 1, 2, 3, …, so a filled cell's value shows which
            // cell it was copied from.
            b.samples[i] = float(1 + i);
            // When nanPerHundred is 100, every hole becomes a NaN, so the nullopt case never
            // dereferences noData.
            if (std::rand() % 100 < c.holesPerHundred)
                b.samples[i] = c.nanPerHundred > 0 && std::rand() % 100 < c.nanPerHundred ? nan : *c.noData;
        }
        b.samples[std::size_t(std::rand()) % b.samples.size()] = 5000.0f;   // at least one valid cell
        // This copy keeps the original values, which tell valid cells from holes after the fill.
        const RasterBuffer<float> before = b;
        ASSERT_TRUE(FillNoDataFromNearest(b, c.noData));
        auto valid = [&](int x, int y) {
            const float v = before.samples[std::size_t(y * c.width + x)];
            // A NaN is never valid. Comparing a value with an empty optional is always unequal, so
            // without a noData value only NaN marks a hole.
            return !std::isnan(v) && v != c.noData;
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const float got = b.samples[std::size_t(y * c.width + x)];
                if (valid(x, y)) {
                    EXPECT_EQ(got, before.samples[std::size_t(y * c.width + x)]);
                    continue;
                }
                // Every valid cell at the smallest distance is a right answer.
                int best = INT_MAX;
                // Brute force over all cells finds the smallest squared distance to any valid
                // cell.
                for (int j = 0; j < c.height; ++j)
                    for (int i = 0; i < c.width; ++i)
                        if (valid(i, j))
                            best = std::min(best, (i - x) * (i - x) + (j - y) * (j - y));
                bool nearest = false;
                // The filled value is accepted if any valid cell at that distance holds it, since
                // ties may be broken either way.
                for (int j = 0; j < c.height; ++j)
                    for (int i = 0; i < c.width; ++i)
                        nearest |= valid(i, j) && (i - x) * (i - x) + (j - y) * (j - y) == best &&
                                   before.samples[std::size_t(j * c.width + i)] == got;
                EXPECT_TRUE(nearest) << c.width << "x" << c.height << " at " << x << ", " << y << ": " << got;
            }
    }
    // Without any valid cell nothing changes.
    RasterBuffer<float> voids;
    voids.Allocate(4, 3);
    voids.samples.assign(12, -32768.0f);
    // Every cell is no-data, so the call reports false and the buffer keeps its values.
    EXPECT_FALSE(FillNoDataFromNearest(voids, -32768.0f));
    EXPECT_EQ(voids.samples, std::vector<float>(12, -32768.0f));
    voids.samples.assign(12, nan);
    voids.samples[5] = -32768.0f;
    // NaN holes plus one cell equal to noData still leave no valid cell.
    EXPECT_FALSE(FillNoDataFromNearest(voids, -32768.0f));
    EXPECT_TRUE(std::isnan(voids.samples[0]));
}

namespace {

// Doubles coordinates, but refuses every point closer than 0.3 to (10, 10).
class HoleTransformation : public OGRCoordinateTransformation {
public:
    OGRSpatialReference* GetSourceCS() override { return nullptr; }
    OGRSpatialReference* GetTargetCS() override { return nullptr; }
    // Returns 1 when at least one point was transformed. Refused points, meaning points in the
    // hole or every point when refuseAll is set, keep their input values and get 0 in success if
    // that array is given.
    int Transform(int count, double* x, double* y, double*, double*, int* success) override
    {
        int any = 0;
        for (int i = 0; i < count; ++i) {
            const bool ok = refuseAll ? false : std::hypot(x[i] - 10, y[i] - 10) >= 0.3;
            if (success)
                success[i] = ok;
            if (ok) {
                x[i] *= 2;
                y[i] *= 2;
                any = 1;
            }
        }
        return any;
    }
    // The copy carries refuseAll along with the rest of the object.
    OGRCoordinateTransformation* Clone() const override { return new HoleTransformation(*this); }
    OGRCoordinateTransformation* GetInverse() const override { return nullptr; }
    bool refuseAll = false;
};

} // namespace

TEST(CoordTransform, FallsBackToTheMidpointOfANeighbourPair)
{
    auto hole = std::make_shared<HoleTransformation>();
    // The transformation is shared, so setting refuseAll later also affects this transform.
    gdal::CoordTransform transform(hole, 0.5);
    // (10, 10) lies inside the hole. The expected (20, 20) is the midpoint of doubled neighbours
    // such as (9.5, 10) and (10.5, 10), which are 0.5 from the centre and so outside the 0.3
    // radius.
    const auto [x, y] = transform.Transform(10, 10);
    EXPECT_DOUBLE_EQ(x, 20.0);
    EXPECT_DOUBLE_EQ(y, 20.0);
    // (3, 4) is about 9.2 from (10, 10), so it is doubled directly.
    EXPECT_DOUBLE_EQ(transform.Transform(3, 4).first, 6.0);
    // When every point is refused no neighbour pair can help, and Transform throws.
    hole->refuseAll = true;
    try {
        transform.Transform(1, 1);
        FAIL();
    } catch (const gdal::Error& e) {
        EXPECT_STREQ(e.what(), "GDAL geoToWGS84 failed");
    }
}

TEST(InitializeGdal, SetsOnlyEmptyVariablesToFoldersThatExistAndLogsGdalMessages)
{
    testsupport::TempFolder program;
    // Only gdal-data exists, so GDAL_DATA is the only variable this folder can supply.
    std::filesystem::create_directories(program / "gdal-data");
    unsetenv("GDAL_DATA");
    unsetenv("PROJ_LIB");
    // A variable that is already set and not empty must be kept.
    setenv("GDAL_DRIVER_PATH", "/preset", 1);
    EventsLog log;
    InitializeGdal(log, program.path());
    EXPECT_EQ(std::string(std::getenv("GDAL_DATA")), (program / "gdal-data").string());
    EXPECT_EQ(std::string(std::getenv("GDAL_DRIVER_PATH")), "/preset");
    EXPECT_EQ(std::getenv("PROJ_LIB"), nullptr);   // proj/share is not there
    unsetenv("GDAL_DATA");
    unsetenv("GDAL_DRIVER_PATH");

    // After InitializeGdal, GDAL warnings reach the log with source GDAL and a "Warn# <number>
    // Msg:" prefix.
    CPLError(CE_Warning, CPLE_AppDefined, "careful");
    CPLDebug("GDAL", "not logged");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, L"GDAL");
    EXPECT_EQ(entries[0].level, EventsLogEntry::warning);
    EXPECT_EQ(entries[0].text, L"Warn# 1 Msg: careful");
    // After the release, later GDAL messages no longer reach this log.
    ReleaseGdalEventsLog(log);
    CPLError(CE_Warning, CPLE_AppDefined, "after the log");
    EXPECT_EQ(log.Entries().size(), 1u);
}
