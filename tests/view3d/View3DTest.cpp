/*
 * Drives View3D inside a document with synthetic flight records, and checks default variable
 * choices, the command states behind the menus, slider and wheel handling, and terrain loading.
 * The fixture builds a record set, attaches it to the document, registers and sizes the view and
 * runs its initial update. ScriptedUiServices supplies file choices and message-box answers from
 * queues, consumed in the order the view asks for them, and records each box and open dialog.
 * TerrainLoad also starts GDAL with the services' events log and writes a colour map and candidate
 * height maps. The terrain tests mostly count and compare the recorded boxes.
 */
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "platform/framework/Command.h"
#include "tests/core/RecordSetBuilder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"
#include "tests/view3d/GeoTiff.h"
#include "tests/view3d/TestServices.h"
#include "view3d/View3D.h"
#include "view3d/geo/DataSet.h"
#include "view3d/geo/GdalError.h"
#include "view3d/geo/InitializeGdal.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>


using namespace view3d;
using view3dtest::GeoTiffContents;
using view3dtest::WriteGeoTiff;

namespace {

class View3DTest : public ::testing::Test {
protected:
    // Each record has time i, GLong 50 + i * 1e-4 and GLati 20 + i * 1e-4, and every named
    // variable also holds i.
    void Open(std::initializer_list<const char*> variables, int records = 30)
    {
        auto set = boost::make_shared<logger::RecordSet>();
        for (int i = 0; i < records; ++i) {
            logger::Record r;
            logger::SetRecordValue(r.values, set->AddVariable("Local time", false), i);
            logger::SetRecordValue(r.values, set->AddVariable("GLong", false), 50.0 + i * 1e-4);
            logger::SetRecordValue(r.values, set->AddVariable("GLati", false), 20.0 + i * 1e-4);
            for (const char* name : variables)
                logger::SetRecordValue(r.values, set->AddVariable(name, false), i);
            set->AddRecord(r);
        }
        // The set is attached before the view is added. The view is sized before its initial
        // update.
        document.AttachRecordSet(set);
        document.AddView(&view);
        view.resize(800, 600);
        view.OnInitialUpdate();
    }
    // The view is a member declared after the document, so it is destroyed first. Unregistering it
    // here happens while both still exist.
    ~View3DTest() override { document.RemoveView(&view); }

    platform::CommandUi State(int id) { return platform::QueryCommand(view, id); }

    // Members are built in declaration order, so the Qt application, UI services and application
    // services exist before the document and the view.
    QApplication& qt = testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    view3dtest::TestServices services;
    CQBRGSDoc document;
    View3D view;
};

} // namespace

TEST_F(View3DTest, DefaultVariablesFollowTheirOrderOfPreference)
{
    // Alti is preferred over GAlti for altitude, and Speed over Vario for colour. The path has 60
    // vertices for 30 records, two per record.
    Open({"Vario", "GAlti", "Alti", "Speed"});
    EXPECT_EQ(view.altitudeVariable, view.RecordSet()->GetVariableIndex("Alti"));
    EXPECT_EQ(view.colorVariable, view.RecordSet()->GetVariableIndex("Speed"));
    EXPECT_EQ(view.path.VertexCount(), 60);
}

TEST_F(View3DTest, MenuItemsAreEnabledForTheVariablesThatExistAndCheckTheCurrentChoice)
{
    Open({"GAlti", "Acel.Len"});
    // With only GAlti and Acel.Len present, the speed colours, pneumatic altitude and gyroscope
    // pitch are disabled, and GPS altitude is the checked default colour.
    const struct {
        int id;
        bool enabled;
        bool checked;
    } cases[] = {
        {command::ColorGpsSpeed, false, false},  {command::ColorSpeed, false, false},
        {command::ColorGpsAltitude, true, true}, {command::ColorGFactor, true, false},
        {command::SmoothNone, true, true},       {command::SmoothStrong, true, false},
        {command::PitchHorizontal, true, true},  {command::PitchAccelerometer, true, false},
        {command::PitchGyroscope, false, false}, {command::AltitudeGps, true, true},
        {command::AltitudePneumatic, false, false}, {command::AltitudeNone, true, false},
        {command::LookAtAeroplane, true, false}, {command::LoadTerrain, true, false},
    };
    for (const auto& c : cases) {
        const platform::CommandUi state = State(c.id);
        EXPECT_EQ(state.IsEnabled(), c.enabled) << c.id;
        // A command with no check state counts as unchecked.
        EXPECT_EQ(state.Checked().value_or(false), c.checked) << c.id;
    }
    ASSERT_TRUE(platform::ExecuteCommand(view, command::ColorGFactor));
    EXPECT_TRUE(State(command::ColorGFactor).Checked().value_or(false));
    // value_or(true) makes a missing check state fail here, where value_or(false) would let it
    // pass.
    EXPECT_FALSE(State(command::ColorGpsAltitude).Checked().value_or(true));
    ASSERT_TRUE(platform::ExecuteCommand(view, command::SmoothMedium));
    EXPECT_DOUBLE_EQ(view.RecordSet()->GetSmoothing(), 0.5);
    ASSERT_TRUE(platform::ExecuteCommand(view, command::AltitudeNone));
    EXPECT_EQ(view.altitudeVariable, -1);
    ASSERT_TRUE(platform::ExecuteCommand(view, command::LookAtAeroplane));
    EXPECT_TRUE(view.lookAtAeroplane);
}

TEST_F(View3DTest, WithoutRecordsOrColourVariablesTheViewStaysQuiet)
{
    // With no records, no colour variable is chosen, look-at-aeroplane is disabled and the path is
    // empty.
    Open({}, 0);
    EXPECT_EQ(view.colorVariable, -1);
    EXPECT_FALSE(State(command::LookAtAeroplane).IsEnabled());
    EXPECT_EQ(view.path.VertexCount(), 0);
}

TEST_F(View3DTest, APressOnASliderNeverMovesTheCamera)
{
    Open({"GSped"});
    const Vector3 eye = view.GetCamera().eye;
    // A press at (345, 15) lands on the slider's handle. The view captures the mouse until the
    // release, and dragging to x = 500 raises the value above 0.5 while the camera eye stays put.
    EXPECT_TRUE(view.DispatchLButtonDown(0, 345, 15));   // on the slider's handle
    EXPECT_TRUE(view.Capturing());
    view.DispatchMouseMove(0, 500, 15);
    view.DispatchLButtonUp(0, 500, 15);
    EXPECT_DOUBLE_EQ(view.GetCamera().eye.x, eye.x);
    EXPECT_FALSE(view.Capturing());
    EXPECT_GT(view.slider.Value(), 0.5);
    // The wheel over a slider steps it; elsewhere it moves the camera.
    const double value = view.slider.Value();
    // One wheel notch down (-120) over the slider at (30, 15) lowers it by exactly 0.02. The same
    // notch at (400, 400) moves the camera instead.
    view.DispatchMouseWheel(0, -120, 30, 15);
    EXPECT_DOUBLE_EQ(view.slider.Value(), value - 0.02);
    view.DispatchMouseWheel(0, -120, 400, 400);
    EXPECT_NE(view.GetCamera().eye.z, eye.z);
}

class TerrainLoad : public View3DTest {
protected:
    // All rasters cover the map's 0.01-degree box at 20 E unless shifted. dem.dat is a one-band
    // Int16 GeoTIFF under another extension. elsewhere.tif starts at 30 E and overlaps nothing.
    // touching.tif starts at 20.01 E, exactly the map's east edge.
    TerrainLoad()
    {
        InitializeGdal(services.eventsLog, {});
        GeoTiffContents color;
        color.width = color.height = 32;
        color.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
        color.geoTransform = {20.0, 0.01 / 32, 0, 50.01, 0, -0.01 / 32};
        WriteGeoTiff((folder / "map.tif").string(), color);
        GeoTiffContents dem = color;
        dem.bands = {GCI_GrayIndex};
        dem.type = GDT_Int16;
        WriteGeoTiff((folder / "dem.dat").string(), dem);
        GeoTiffContents elsewhere = dem;
        elsewhere.geoTransform = {30.0, 0.01 / 32, 0, 50.01, 0, -0.01 / 32};
        WriteGeoTiff((folder / "elsewhere.tif").string(), elsewhere);
        GeoTiffContents touching = dem;   // shares only the east border of the map
        touching.geoTransform = {20.01, 0.01 / 32, 0, 50.01, 0, -0.01 / 32};
        WriteGeoTiff((folder / "touching.tif").string(), touching);
        Open({"GSped"});
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    testsupport::TempFolder folder;
};

TEST_F(TerrainLoad, FindsATouchingHeightmapOfTheSameExtensionFirst)
{
    auto color = gdal::DataSet::Open((folder / "map.tif").wstring());
    // Both touching.tif and dem.dat match, and the .tif one is returned.
    auto found = view.FindMatchingHeightmap(*color);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetPath(), (folder / "touching.tif").wstring());
    EXPECT_FALSE(view.IsMatchingHeightmap(*color, (folder / "elsewhere.tif").wstring()));
    // A raster never matches as its own height map.
    EXPECT_FALSE(view.IsMatchingHeightmap(*color, (folder / "map.tif").wstring()));
    EXPECT_TRUE(view.IsMatchingHeightmap(*color, (folder / "dem.dat").wstring()));
}

TEST_F(TerrainLoad, LoadsTheChosenMapAndItsHeightmap)
{
    // Only the colour map is chosen: the height map is found beside it without a prompt, so no box
    // appears.
    ui.chooseNextFile(Path("map.tif"));
    view.OnLoadTerrain();
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(view.terrain.Sectors().size(), 1u);
    EXPECT_EQ(ui.openDialogs.at(0).defaultSuffix, "tif");
}

TEST_F(TerrainLoad, MessagesForFilesThatAreNoTerrain)
{
    // With both matching height maps gone, loading map.tif has to fall back to the prompt.
    std::filesystem::remove(folder / "touching.tif");
    std::filesystem::remove(folder / "dem.dat");
    {
        std::ofstream(folder / "text.tif") << "not a raster";
    }
    ui.chooseNextFile(Path("text.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "File " + Path("text.tif") +
                                    " is an unrecognized GIS file, additional error info:\nGDALOpen failed");

    // elsewhere.tif has one band, so as a colour map it is rejected with the message below.
    ui.chooseNextFile(Path("elsewhere.tif"));   // a height map is not a colour map
    ui.answerNextBox(platform::BoxAnswer::Ok);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "The file is not color or grayscale GIS file.");

    // No heightmap beside the map: the prompt; each wrong pick says why and the prompt comes
    // again; cancel.
    const std::string prompt =
        "Cannot found corresponding heightmap GIS file, press OK to find matching file or CANCEL to cancel";
    const struct {
        const char* file;
        const char* why;
    } picks[] = {
        {"elsewhere.tif", "It does not cover any part of the colour map."},
        {"text.tif", "GDALOpen failed"},
        {"map.tif", "It is the colour map itself."},
        {"grey.tif", "It is no height map: a height map has one band of elevations."},
    };
    GeoTiffContents grey;
    grey.geoTransform = {20.0, 0.01 / 32, 0, 50.01, 0, -0.01 / 32};
    WriteGeoTiff(Path("grey.tif"), grey);
    // Queued answers follow each round of the dialogue: Ok to the prompt, then a file pick, then
    // Ok to the box giving the reason. The final Cancel ends it, which gives 2 + 2 * 4 + 1 = 11
    // boxes.
    ui.chooseNextFile(Path("map.tif"));
    for (const auto& pick : picks) {
        ui.answerNextBox(platform::BoxAnswer::Ok);
        ui.chooseNextFile(Path(pick.file));
        ui.answerNextBox(platform::BoxAnswer::Ok);
    }
    ui.answerNextBox(platform::BoxAnswer::Cancel);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 2u + 2 * std::size(picks) + 1);
    for (std::size_t i = 0; i < std::size(picks); ++i) {
        // Boxes 0 and 1 come from the two earlier loads. From index 2 on, prompt and reason
        // alternate, and a last prompt follows the final pick.
        EXPECT_EQ(ui.boxes[2 + 2 * i].text, prompt);
        EXPECT_EQ(ui.boxes[3 + 2 * i].text,
                  "File " + Path(picks[i].file) + " cannot be used as the height map:\n" + picks[i].why);
    }
    EXPECT_EQ(ui.boxes.back().text, prompt);
    // After a cancel, no terrain is built, because none had been loaded before.
    EXPECT_TRUE(view.terrain.Sectors().empty());
}

TEST_F(TerrainLoad, AnErdasHeightmapWithAnUndefinedBandIsTakenWhenPicked)
{
    std::filesystem::remove(folder / "touching.tif");
    std::filesystem::remove(folder / "dem.dat");
    // The Erdas file sits in a different folder, so only an explicit pick can reach it.
    testsupport::TempFolder elsewhere;
    GeoTiffContents dem;
    dem.driver = "HFA";
    dem.bands = {GCI_Undefined};
    dem.type = GDT_Int16;
    dem.width = dem.height = 16;
    dem.geoTransform = {20.0, 0.01 / 16, 0, 50.01, 0, -0.01 / 16};
    dem.value = [](int, int x, int) { return 10.0 * x; };
    const std::string img = (elsewhere / "dem.img").string();
    WriteGeoTiff(img, dem);
    ui.chooseNextFile(Path("map.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    ui.chooseNextFile(img);
    view.OnLoadTerrain();
    // The only box is the prompt answered with Ok, and the picked .img file becomes the elevation
    // raster.
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text;
    ASSERT_EQ(view.terrain.Sectors().size(), 1u);
    EXPECT_EQ(view.terrain.Elevation()->GetPath(), StringToWString(img));
}

TEST_F(TerrainLoad, TheSearchProbesTheFilesBesideTheMapQuietly)
{
    std::filesystem::remove(folder / "touching.tif");
    std::filesystem::remove(folder / "dem.dat");
    {
        std::ofstream(folder / "notes.txt") << "flight notes";
        std::ofstream(folder / "broken.tif") << "no raster";
    }
    // A bool adds 0 or 1, so this counts the entries whose source is GDAL.
    auto gdalEntries = [this] {
        std::size_t n = 0;
        for (const auto& entry : services.eventsLog.Entries())
            n += entry.source == L"GDAL";
        return n;
    };
    const std::size_t before = gdalEntries();
    auto color = gdal::DataSet::Open((folder / "map.tif").wstring());
    // Neither the text file nor the broken .tif beside the map adds a GDAL entry while the search
    // probes them.
    EXPECT_FALSE(view.FindMatchingHeightmap(*color));
    EXPECT_EQ(gdalEntries(), before);
    // A file the user picks still has GDAL say what it found.
    EXPECT_FALSE(view.IsMatchingHeightmap(*color, (folder / "notes.txt").wstring()));
    EXPECT_GT(gdalEntries(), before);
}

TEST_F(TerrainLoad, ADemOfNothingButNoDataIsRefusedWithAMessage)
{
    std::filesystem::remove(folder / "touching.tif");
    std::filesystem::remove(folder / "dem.dat");
    GeoTiffContents voids;
    voids.width = voids.height = 32;
    voids.type = GDT_Float32;
    voids.geoTransform = {20.0, 0.01 / 32, 0, 50.01, 0, -0.01 / 32};
    voids.noData = -3.4e38;
    // Every cell equals the band's no-data value, so the DEM has no height at all.
    voids.value = [](int, int, int) { return -3.4e38; };
    WriteGeoTiff(Path("voids.tif"), voids);
    ui.chooseNextFile(Path("map.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The build error is wrapped in a box that names the colour map, and no sectors remain.
    EXPECT_EQ(ui.boxes[0].text, "The terrain from " + Path("map.tif") +
                                    " could not be built:\nHeight map without any height: every cell holds its "
                                    "no-data value");
    EXPECT_TRUE(view.terrain.Sectors().empty());
}

TEST_F(TerrainLoad, RastersWithCornersNoSystemHoldsAreRefusedBeforeAnyTransformation)
{
    // The colour map on which PROJ's inverse Web Mercator never returned, and a height map
    // of the same kind that the search beside a good map comes upon before the good one
    // (same extension first).
    std::filesystem::remove(folder / "touching.tif");
    GeoTiffContents absurd;
    // The extreme geo transform puts the corners outside the Web Mercator system. absurd.tif is a
    // one-band Int16 candidate height map, and absurdmap.tif is an RGB Byte colour map.
    absurd.epsg = 3857;
    absurd.geoTransform = {1e74, 1e-262, 2e301, 1e74, 2e301, -1e-262};
    absurd.type = GDT_Int16;
    WriteGeoTiff(Path("absurd.tif"), absurd);
    absurd.type = GDT_Byte;
    absurd.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    WriteGeoTiff(Path("absurdmap.tif"), absurd);
    const std::string refusal =
        "GDAL implausible geo transform: the raster's corners lie outside its reference system";
    // Past this point a raster that opens would be transformed, and the test would hang.
    for (const char* name : {"absurd.tif", "absurdmap.tif"})
        try {
            // Both files must be refused inside DataSet::Open itself, with exactly this message.
            gdal::DataSet::Open(StringToWString(Path(name)));
            FAIL() << name << " opened";
        } catch (const gdal::Error& e) {
            ASSERT_EQ(e.what(), refusal) << name;
        }

    // The search meets absurd.tif before dem.dat and passes over it quietly: no box appears, and
    // dem.dat becomes the elevation.
    ui.chooseNextFile(Path("map.tif"));
    view.OnLoadTerrain();
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(view.terrain.Sectors().size(), 1u);
    EXPECT_EQ(view.terrain.Elevation()->GetPath(), StringToWString(Path("dem.dat")));

    ui.chooseNextFile(Path("absurdmap.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "File " + Path("absurdmap.tif") + " is an unrecognized GIS file, additional error info:\n" + refusal);

    // With dem.dat gone, the prompt comes, absurd.tif is picked and refused, and Cancel ends it.
    // Those 3 boxes plus the earlier one make 4, and the terrain built from dem.dat stays.
    std::filesystem::remove(folder / "dem.dat");
    ui.chooseNextFile(Path("map.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    ui.chooseNextFile(Path("absurd.tif"));
    ui.answerNextBox(platform::BoxAnswer::Ok);
    ui.answerNextBox(platform::BoxAnswer::Cancel);
    view.OnLoadTerrain();
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[2].text, "File " + Path("absurd.tif") + " cannot be used as the height map:\n" + refusal);
    EXPECT_EQ(view.terrain.Elevation()->GetPath(), StringToWString(Path("dem.dat")));
}
