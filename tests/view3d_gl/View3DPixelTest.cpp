// Pixel probes of the 3D view drawn by OpenGL (Mesa llvmpipe under Xvfb). The program
// switches itself to the X11 platform; without a display every test is skipped.

#include "core/RecordSet.h"
#include "document/QBRGSDoc.h"
#include "platform/framework/Command.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"
#include "tests/view3d/GeoTiff.h"
#include "tests/view3d/TestServices.h"
#include "tests/view3d_gl/X11Display.h"
#include "view3d/View3D.h"
#include "view3d/geo/GeodeticToECEF.h"
#include "view3d/geo/InitializeGdal.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <optional>


using namespace view3d;
using view3dtest::GeoTiffContents;
using view3dtest::WriteGeoTiff;
using view3dtest::x11;

namespace {

// Used to turn metres into degrees: 20 m east at 50 N is 20 / (111200 * cos 50°) ≈ 2.8e-4 degrees.
constexpr double metresPerDegree = 111200.0;

// Thresholds leave room for antialiasing and blending in the rendered pixels.
bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body, but the destructor still runs. With opened
        // still false, it only deletes the view.
        if (!x11)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    // The fixture owns the raw view pointer. It removes the view from the document only if Open
    // registered it, and then deletes it.
    ~PixelTest() override
    {
        if (opened)
            document.RemoveView(view);
        delete view;
    }

    // A flight east from 50 N 20 E at 100 m, `records` seconds at 20 m/s, with a speed value
    // that grows (or the GPS speed given, throughout).
    void AddEastFlight(logger::RecordSet& set, int records, std::optional<double> speed = std::nullopt)
    {
        for (int i = 0; i < records; ++i) {
            logger::Record r;
            logger::SetRecordValue(r.values, set.AddVariable("Local time", false), i);
            logger::SetRecordValue(r.values, set.AddVariable("GLong", false), 50.0);
            // The value changes by one 20 m step per record, and record records / 2 sits exactly
            // at 20.0.
            logger::SetRecordValue(r.values, set.AddVariable("GLati", false),
                                   20.0 + (i - records / 2) * 20.0 / (metresPerDegree * std::cos(50.0 * M_PI / 180)));
            logger::SetRecordValue(r.values, set.AddVariable("Alti", false), 100.0);
            // By default the speed rises by 1 per record, from 10.
            logger::SetRecordValue(r.values, set.AddVariable("GSped", false), speed.value_or(10.0 + i));
            set.AddRecord(r);
        }
    }

    void Open(boost::shared_ptr<logger::RecordSet> set)
    {
        document.AttachRecordSet(set);
        document.AddView(view);
        opened = true;
        view->resize(800, 600);
        view->show();
        // The initial update runs only once the window is exposed. The assertion returns early
        // from Open if exposure times out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->OnInitialUpdate();
    }

    QImage Frame(const char* screenshot = nullptr)
    {
        // Invalidating first makes the grab show the current camera and state.
        view->Invalidate();
        QImage image = view->GrabFrame();
        if (screenshot) {
            // Screenshots go to the folder in QBRGS_SCREENSHOTS, or to the system temp folder when
            // it is unset.
            const QString folder = qEnvironmentVariable("QBRGS_SCREENSHOTS", QDir::tempPath());
            image.save(folder + "/" + screenshot);
        }
        return image;
    }

    // The pixel where a local point appears with the view's current camera.
    QPoint Pixel(const Vector3& p) const
    {
        using namespace platform::render;
        const Camera& c = view->GetCamera();
        // The projection is built from fixed numbers: a left-handed look-at with +y up, a 60°
        // field of view, 4:3 aspect, and near and far planes at 1 and 1e6. Probes land on the
        // drawn point only while these agree with the view's projection.
        const Matrix m = Matrix::LookAtLH({float(c.eye.x), float(c.eye.y), float(c.eye.z)},
                                          {float(c.target.x), float(c.target.y), float(c.target.z)}, {0, 1, 0}) *
                         Matrix::PerspectiveFovLH(float(M_PI / 3), 800.0f / 600.0f, 1.0f, 1e6f);
        const Vec4f clip = Transform({float(p.x), float(p.y), float(p.z), 1.0f}, m);
        // NDC is mapped onto the 800 x 600 frame with y flipped, so the camera target (NDC 0, 0)
        // falls on pixel (400, 300).
        return {int((clip.x / clip.w + 1) * 400), int((1 - clip.y / clip.w) * 300)};
    }

    QApplication& qt = testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    view3dtest::TestServices services;
    CQBRGSDoc document;
    // The view is built here but only registered with the document by Open.
    View3D* view = new View3D;
    bool opened = false;
};

} // namespace

TEST_F(PixelTest, WhiteBackgroundAndTheRedTargetMarkerAtTheCentre)
{
    Open(boost::make_shared<logger::RecordSet>());
    const QImage image = Frame("view3d-empty.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(IsWhite(image.pixel(100, 500)));
    EXPECT_TRUE(IsWhite(image.pixel(700, 300)));
    // With no records, the corners stay white and the centre pixel shows the red target marker.
    EXPECT_TRUE(IsRed(image.pixel(400, 300))) << std::hex << image.pixel(400, 300);
}

TEST_F(PixelTest, LegendGradientRunsFromMagentaAtTheTopToBlueVioletAtTheBottom)
{
    auto set = boost::make_shared<logger::RecordSet>();
    AddEastFlight(*set, 60);
    Open(set);
    const QImage image = Frame("view3d-flight.png");
    // The gradient fills (720, 20)-(760, 180); alpha 200 over white.
    const QColor top = image.pixelColor(740, 22);
    const QColor bottom = image.pixelColor(740, 177);
    EXPECT_NEAR(top.hue(), 290, 12) << top.name().toStdString();
    EXPECT_NEAR(bottom.hue(), 265, 12) << bottom.name().toStdString();
    // The sliders' tracks are drawn (not white) at their middle rows.
    EXPECT_FALSE(IsWhite(image.pixel(200, 18)));
    EXPECT_FALSE(IsWhite(image.pixel(200, 46)));
}

TEST_F(PixelTest, ASteadySpeedColoursTheRibbonWithTheMiddleOfTheLegend)
{
    auto set = boost::make_shared<logger::RecordSet>();
    AddEastFlight(*set, 60, 18.5);
    Open(set);
    ASSERT_TRUE(platform::ExecuteCommand(*view, command::PitchVertical));
    // Point 27 must project outside the top 60 rows of sliders and the legend column from x = 700,
    // so the probe hits the ribbon alone.
    const QPoint at = Pixel(view->path.Points()[27].position);
    ASSERT_TRUE(QRect(0, 60, 700, 540).contains(at)) << at.x() << "," << at.y();
    const QImage image = Frame("view3d-steady-speed.png");
    // Hue 97.5, the legend's middle row (alpha 200 over white there).
    const QColor ribbon = image.pixelColor(at);
    const QColor middle = image.pixelColor(740, 100);
    EXPECT_NEAR(ribbon.hue(), 97, 5) << ribbon.name().toStdString();
    EXPECT_NEAR(middle.hue(), ribbon.hue(), 8) << middle.name().toStdString();
    // A constant speed gives a colour scale of zero width at 18.5, which maps to the legend's
    // middle hue.
    EXPECT_EQ(view->colorScale.Min(), 18.5);
    EXPECT_EQ(view->colorScale.Max(), 18.5);
}

TEST_F(PixelTest, AnEmptyShownRangeHidesTheRibbon)
{
    auto set = boost::make_shared<logger::RecordSet>();
    AddEastFlight(*set, 60);
    Open(set);
    ASSERT_TRUE(platform::ExecuteCommand(*view, command::PitchVertical));   // an upright ribbon shows well
    const Vector3 probe = view->path.Points()[27].position;
    const QPoint at = Pixel(probe);
    ASSERT_TRUE(QRect(0, 60, 700, 540).contains(at)) << at.x() << "," << at.y();
    EXPECT_FALSE(IsWhite(Frame().pixel(at))) << "the ribbon before";
    // Once both handles sit at 0.9, the shown range is empty and the ribbon's pixel turns white.
    view->rangeSlider.SetHandleValue(0.9, RangeSlider::Upper);
    view->rangeSlider.SetHandleValue(0.9, RangeSlider::Lower);
    ASSERT_EQ(view->rangeSlider.LowerValue(), view->rangeSlider.UpperValue());
    EXPECT_TRUE(IsWhite(Frame().pixel(at))) << "no ribbon";
}

TEST_F(PixelTest, TheAircraftNoseFollowsThePath)
{
    for (bool reversed : {false, true}) {
        auto set = boost::make_shared<logger::RecordSet>();
        AddEastFlight(*set, 60);
        if (reversed) {
            // The same track flown west.
            auto back = boost::make_shared<logger::RecordSet>();
            // The same records are added in reverse, and time is rewritten to 59 - i so the first
            // record added starts at 0. Variables are added to back in the same order as in set,
            // so the copied values keep their indices.
            const auto& records = set->Filtered();
            for (int i = int(records.size()) - 1; i >= 0; --i) {
                logger::Record r = records[std::size_t(i)];
                logger::SetRecordValue(r.values, set->GetTimeIndex(), 59 - i);
                back->AddVariable("Local time", false);
                back->AddVariable("GLong", false);
                back->AddVariable("GLati", false);
                back->AddVariable("Alti", false);
                back->AddVariable("GSped", false);
                back->AddRecord(r);
            }
            set = back;
        }
        // The second pass needs a fresh view, because Open attaches and registers again.
        if (opened) {
            document.RemoveView(view);
            delete view;
            view = new View3D;
            opened = false;
        }
        Open(set);
        Frame();   // places the aircraft
        const Vector3 p = view->aeroplane.Position();
        const Vector3 d = view->aeroplane.Direction();
        EXPECT_NEAR(std::abs(d.x), 1.0, 0.01);
        view->GetCamera().target = p;
        // The camera sits 70 above and 50 south of the aircraft and looks at it. Test points are
        // then offset along the flight direction d.
        view->GetCamera().eye = {p.x, p.y + 70, p.z - 50};
        const QImage image = Frame(reversed ? "view3d-aircraft-west.png" : "view3d-aircraft-east.png");
        const QPoint nose = Pixel({p.x + 25 * 0.95 * d.x, p.y, p.z + 25 * 0.95 * d.z});
        // On the top of the rear fuselage, beside its stripe.
        const QPoint tail = Pixel({p.x - 25 * 0.7 * d.x - 25 * 0.06 * d.z, p.y + 25 * 0.09, p.z - 25 * 0.7 * d.z + 25 * 0.06 * d.x});
        const QColor n = image.pixelColor(nose), t = image.pixelColor(tail);
        // The nose is painted dark blue, the rear fuselage white (lit by the ambient light).
        EXPECT_TRUE(n.blue() > n.red() + 40 && n.value() < 160) << reversed << " " << n.name().toStdString();
        EXPECT_TRUE(t.red() > 200 && t.green() > 200 && t.blue() > 200) << reversed << " " << t.name().toStdString();
    }
}

TEST_F(PixelTest, AFourColourTerrainShowsEastOnTheRightAndNorthFartherAway)
{
    InitializeGdal(services.eventsLog, {});
    Open(boost::make_shared<logger::RecordSet>());
    // A flat DEM, then the same with a third of its cells no-data at -3.4e38, which must not
    // turn into heights.
    for (const bool voids : {false, true}) {
        testsupport::TempFolder folder;
        GeoTiffContents color;
        color.width = color.height = 64;
        color.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
        // The map is centred on 20 E, 50 N, from 19.995 to 20.005 and 49.995 to 50.005, with a
        // darker green so that pure green and yellow are told apart by the red channel.
        color.geoTransform = {19.995, 0.01 / 64, 0, 50.005, 0, -0.01 / 64};
        color.value = [](int band, int x, int y) {
            const int rgb[4][3] = {{255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {255, 255, 0}};
            return double(rgb[(y < 32 ? 0 : 2) + (x >= 32 ? 1 : 0)][band]);
        };
        WriteGeoTiff((folder / "map.tif").string(), color);
        GeoTiffContents dem = color;
        dem.width = dem.height = 8;
        dem.bands = {GCI_GrayIndex};
        dem.type = GDT_Float32;
        dem.geoTransform = {19.995, 0.01 / 8, 0, 50.005, 0, -0.01 / 8};
        if (voids)
            dem.noData = -3.4e38;
        // (x + 2 y) % 3 == 0 marks a third of the 64 cells as no-data in the second pass.
        dem.value = [voids](int, int x, int y) { return voids && (x + 2 * y) % 3 == 0 ? -3.4e38 : 0.0; };
        WriteGeoTiff((folder / "dem.tif").string(), dem);

        // Only the map is chosen: dem.tif beside it is found without a prompt, which the empty box
        // list confirms.
        ui.chooseNextFile((folder / "map.tif").string());
        view->OnLoadTerrain();
        EXPECT_TRUE(ui.boxes.empty());
        ASSERT_EQ(view->terrain.Sectors().size(), 1u);
        const QImage image = Frame(voids ? "view3d-terrain-no-data.png" : "view3d-terrain.png");
        auto colour = [&](int x, int y) { return image.pixelColor(x, y); };
        // The probes lie left and right of the centre and above and below it, matching east on the
        // right and north farther away.
        const QColor northWest = colour(240, 210), northEast = colour(560, 210);
        const QColor southWest = colour(240, 500), southEast = colour(560, 500);
        EXPECT_TRUE(northWest.red() > 200 && northWest.green() < 60) << voids << northWest.name().toStdString();
        EXPECT_TRUE(northEast.green() > 150 && northEast.red() < 60) << voids << northEast.name().toStdString();
        EXPECT_TRUE(southWest.blue() > 200 && southWest.red() < 60) << voids << southWest.name().toStdString();
        EXPECT_TRUE(southEast.red() > 200 && southEast.green() > 200 && southEast.blue() < 60)
            << voids << southEast.name().toStdString();
    }
}

TEST_F(PixelTest, ContextMenuOpensAtThePressPointWithItsChecks)
{
    auto set = boost::make_shared<logger::RecordSet>();
    AddEastFlight(*set, 60);
    Open(set);
    QMenu* shown = nullptr;
    QPoint shownAt;
    bool speedChecked = false, horizontalChecked = false, gyroscopeDisabled = false;
    // The timers are armed before the clicks. The checks right after DispatchRButtonUp expect them
    // to have fired, so the menu runs while that call is in progress, and the inner timer's close
    // lets the call return.
    QTimer::singleShot(300, [&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown)
            return;
        shownAt = shown->geometry().topLeft();
        // Only entries of submenus are inspected, and commands are told apart by their id.
        for (QAction* item : shown->actions())
            if (QMenu* sub = item->menu())
                for (QAction* entry : sub->actions()) {
                    const int id = platform::CommandOf(*entry);
                    speedChecked |= id == command::ColorGpsSpeed && entry->isChecked();
                    horizontalChecked |= id == command::PitchHorizontal && entry->isChecked();
                    gyroscopeDisabled |= id == command::PitchGyroscope && !entry->isEnabled();
                }
        shown->setActiveAction(shown->actions().first());
        QTimer::singleShot(500, [&] {
            const QString folder = qEnvironmentVariable("QBRGS_SCREENSHOTS", QDir::tempPath());
            QGuiApplication::primaryScreen()->grabWindow(0).copy(view->window()->frameGeometry().adjusted(0, 0, 300, 0))
                .save(folder + "/view3d-context-menu.png");
            shown->close();
        });
    });
    view->DispatchRButtonDown(0, 300, 200);
    // The release is 20 and 40 pixels away from the press, yet the menu must open at the press
    // point.
    view->DispatchRButtonUp(0, 320, 240);   // moved before the release: the menu still opens at the press
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shownAt, view->mapToGlobal(QPoint(300, 200)));
    EXPECT_TRUE(speedChecked);
    EXPECT_TRUE(horizontalChecked);
    EXPECT_TRUE(gyroscopeDisabled);
}

TEST_F(PixelTest, ANewContextUploadsEverythingAgain)
{
    auto set = boost::make_shared<logger::RecordSet>();
    AddEastFlight(*set, 60);
    Open(set);
    ASSERT_TRUE(platform::ExecuteCommand(*view, command::PitchVertical));
    const QPoint at = Pixel(view->path.Points()[27].position);
    const QRgb before = Frame().pixel(at);
    ASSERT_FALSE(IsWhite(before));
    // Moving a GL widget into another window gives it a new context.
    QWidget other;
    other.resize(800, 600);
    view->setParent(&other);
    view->move(0, 0);
    other.show();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QImage after = Frame("view3d-new-context.png");
    EXPECT_EQ(after.pixel(at), before);
    EXPECT_TRUE(IsRed(after.pixel(400, 300)));
    // Unparenting the view before `other` goes out of scope keeps `other` from deleting its child,
    // because the fixture deletes the view itself.
    view->setParent(nullptr);
}
