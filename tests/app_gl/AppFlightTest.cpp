// End to end: the application opens a generated ".log" flight, command 32847 opens it in a
// 3D window, and a terrain made with GDAL loads under it; the window shows its picture again
// after another document's tab was active. Writes screenshots of the results.

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "core/CLocale.h"
#include "core/RecordSet.h"
#include "document/Resource.h"
#include "platform/framework/Command.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"
#include "tests/support/WaitUntil.h"
#include "tests/view3d/GeoTiff.h"
#include "tests/view3d_gl/X11Display.h"
#include "view3d/View3D.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <fstream>


using view3dtest::GeoTiffContents;
using view3dtest::WriteGeoTiff;
using view3dtest::x11;

namespace {

// The origin of the local metre grid that the flight and the terrain share. metresPerDegree turns
// metres north into degrees of latitude, and, divided by cos(lat0), turns metres east into degrees
// of longitude.
constexpr double lat0 = 50.0, lon0 = 20.0;
constexpr double metresPerDegree = 111200.0;

// A round hill 180 m high, centred 150 m east and 250 m north of the origin, with a 220 m spread.
// At 220 m from the centre it is 180·e^-0.5, about 109 m. The colour image and the elevation model
// both use it, so the shading matches the heights.
double HillHeight(double east, double north)
{
    return 180.0 * std::exp(-((east - 150) * (east - 150) + (north - 250) * (north - 250)) / (2 * 220.0 * 220.0));
}

// A take-off, a climbing circuit of 400 m radius around the hill and a descent: 2 records
// a second with GPS position, altitudes, speed and accelerometer.
void WriteFlightLog(const std::filesystem::path& path)
{
    std::ofstream log(path);
    // The two header lines start with ';': the first names the columns and the second gives their
    // units. Each row ends in a tab, as these lines do.
    log << ";Local time\tGLong\tGLati\tGAlti\tAlti\tGSped\tSpeed\tVario\tAcelX\tAcelY\tAcelZ\t\n";
    log << ";HH:MM_SS.hs\tdeg\tdeg\tm\tm\tkm/h\tkm/h\tm/s\tgF\tgF\tgF\t\n";
    // A degree of longitude shrinks with latitude. At 50° the cosine is about 0.643, so 1 m east
    // is 1/(111200·0.643) of a degree.
    const double cosLat = std::cos(lat0 * M_PI / 180);
    // 720 records half a second apart give six minutes of flight.
    for (int i = 0; i < 720; ++i) {
        const double t = i * 0.5;
        // The flight makes one and a half turns in 360 s. For example, at t = 120 the angle is π,
        // half a turn.
        const double angle = t / 360.0 * 2 * M_PI * 1.5;
        // The radius widens from 150 m at t = 0 to 400 m at t = 60 s and then stays at 400 m.
        const double radius = 150 + 250 * std::min(1.0, t / 60.0);
        const double east = 150 + radius * std::cos(angle);
        const double north = 250 + radius * std::sin(angle);
        // A 200 m arch over a 120 m base peaks at t = 150 (320 m) and is back to 120 m at t = 300,
        // after which the min keeps the sine at zero. On top of that rides a ±15 m wobble.
        const double altitude = 120 + 200 * std::sin(std::min(1.0, t / 300.0) * M_PI) + 15 * std::sin(t / 7);
        // The speed stays between 35 and 75 km/h.
        const double speed = 55 + 20 * std::sin(t / 23);
        // The clock starts at 12:30:00. Whole seconds come from t, and the hundredths (0 or 50)
        // come from its fractional part.
        const int seconds = 12 * 3600 + 30 * 60 + int(t);
        // GAlti is 2 m above Alti, and Speed is 97% of GSped. Vario, 15·cos(t/7)/7, is the rate of
        // change of the altitude wobble.
        log << clocale::Format("%02d:%02d:%02d.%02d\t%.7f\t%.7f\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\t%.3f\t%.3f\t%.3f\t\n",
                               seconds / 3600, seconds / 60 % 60, seconds % 60, int((t - int(t)) * 100),
                               lat0 + north / metresPerDegree, lon0 + east / (metresPerDegree * cosLat),
                               altitude + 2, altitude, speed, speed * 0.97, 15 * std::cos(t / 7) / 7,
                               -0.3 * std::sin(angle), 1.0, 0.1);
    }
}

// A shaded hill with fields, a lake and a road, and its elevation model.
void WriteTerrain(const std::filesystem::path& folder)
{
    const double size = 2000.0;   // metres a side, centred at the circuit
    const double cosLat = std::cos(lat0 * M_PI / 180);
    // The west and north edges of the square, in degrees. The square is centred on the circuit at
    // (150, 250) m, so it runs from 850 m west of that centre to 1250 m north of the origin.
    const double west = lon0 + (150 - size / 2) / (metresPerDegree * cosLat);
    const double north = lat0 + (250 + size / 2) / metresPerDegree;
    const double dLon = size / (metresPerDegree * cosLat), dLat = size / metresPerDegree;
    GeoTiffContents color;
    color.width = color.height = 512;
    color.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    // The GDAL geotransform starts at the north-west corner. The pixel height is negative because
    // rows run southward.
    color.geoTransform = {west, dLon / 512, 0, north, 0, -dLat / 512};
    color.value = [=](int band, int x, int y) {
        // Pixel to metres: x = 0 gives e = -850, x = 512 gives e = 1150, and y = 0 gives n = 1250.
        const double e = 150 - size / 2 + size * x / 512.0, n = 250 + size / 2 - size * y / 512.0;
        const double h = HillHeight(e, n);
        // The slope is positive where the ground rises toward the north-east, which darkens it. A
        // rise of 3 m gives 1 - 0.5 = 0.5, clamped to 0.6; a fall of 1.2 m gives 1.2.
        const double slope = HillHeight(e + 10, n + 10) - h;   // light from the north-east
        double r = 95, g = 140, b = 60;
        // Stripes of 180 m east by 140 m north, where every third band-sum becomes a field. Adding
        // 2000 keeps the values positive, so int truncation does not merge the two cells either
        // side of zero.
        if ((int(e + 2000) / 180 + int(n + 2000) / 140) % 3 == 0) {
            r = 170, g = 160, b = 80;   // fields
        }
        // Each later test overwrites the earlier colour, so the road wins over the lake, the lake
        // over the rocky top, and the top over the fields.
        if (h > 120) {
            r = 110, g = 95, b = 70;    // rocky top
        }
        if (std::hypot(e + 450, n - 650) < 120) {
            r = 50, g = 90, b = 170;    // lake
        }
        // The road is the line n = 0.4·e - 150, 12 m wide measured north–south.
        if (std::abs(n - 0.4 * e + 150) < 6) {
            r = g = b = 90;             // road
        }
        const double shade = std::clamp(1.0 - slope / 6.0, 0.6, 1.3);
        // Band 0 is red, band 1 green, and any other band blue. The shaded value is clamped to
        // 0..255.
        return std::clamp((band == 0 ? r : band == 1 ? g : b) * shade, 0.0, 255.0);
    };
    WriteGeoTiff((folder / "terrain.tif").string(), color);
    // The DEM copies the colour image's settings, then changes its size, band, type and transform,
    // so 64 pixels cover the same square.
    GeoTiffContents dem = color;
    dem.width = dem.height = 64;
    dem.bands = {GCI_GrayIndex};
    dem.type = GDT_Float32;
    dem.geoTransform = {west, dLon / 64, 0, north, 0, -dLat / 64};
    dem.value = [=](int, int x, int y) {
        // Heights are sampled at pixel centres, hence x + 0.5 and y + 0.5.
        return HillHeight(150 - size / 2 + size * (x + 0.5) / 64.0, 250 + size / 2 - size * (y + 0.5) / 64.0);
    };
    WriteGeoTiff((folder / "terrain-dem.tif").string(), dem);
}

// What the X server shows of a widget, as the user sees it (grabbing the widget itself would
// paint it afresh).
QImage OnScreen(const QWidget& widget)
{
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    // Window 0 is the root window, so the grab shows what the X server has composed, not a fresh
    // repaint.
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget.width(), widget.height()).toImage();
}

// The application's files and ports in folders of their own, its boxes and file choosers
// scripted.
class AppFlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an X display, both tests are skipped rather than failed.
        if (!x11)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        setenv("QBRGS_SERIAL_DIR", ports.path().c_str(), 1);
    }

    // Declared first, so the QApplication is initialised before the other members.
    QApplication& qt = testsupport::QtTestApp();
    // files holds the generated logs and terrain. ports becomes the serial-port folder through
    // QBRGS_SERIAL_DIR.
    testsupport::TempFolder files, ports;
    testsupport::ScriptedUiServices ui;
};

} // namespace

TEST_F(AppFlight, AFlightLogOpensIn3DWithTerrainUnderIt)
{
    WriteFlightLog(files / "circuit.log");
    WriteTerrain(files.path());

    CQBRGSApp app;
    // The log passed as a command-line argument is opened as the first document.
    ASSERT_TRUE(app.InitInstance({QString::fromStdString((files / "circuit.log").string())}));
    ASSERT_TRUE(app.Template3D()) << "OpenGL 3.3 is there under Xvfb";
    bool gdalStarted = false;
    // Any entry with exactly this text sets the flag; the flag is never cleared once set.
    for (const auto& entry : app.eventsLog.Entries())
        gdalStarted = gdalStarted || entry.text == L"GDAL started";
    EXPECT_TRUE(gdalStarted);

    ASSERT_TRUE(platform::ExecuteCommand(*app.MainFrame(), commandid::New3DView));
    auto* view = app.MainFrame()->findChild<view3d::View3D*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // More than 600 of the 720 records must become points of the path.
    EXPECT_GT(view->path.Points().size(), 600u);
    // By default, the path is coloured by the GPS speed column.
    EXPECT_EQ(view->colorVariable, view->RecordSet()->GetVariableIndex("GSped"));

    // The scripted chooser answers the next file dialog with terrain.tif. An empty boxes list
    // afterwards means no message box appeared.
    ui.chooseNextFile((files / "terrain.tif").string());
    view->OnLoadTerrain();
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(view->terrain.Sectors().size(), 1u);

    app.MainFrame()->resize(1100, 800);
    view->slider.SetValue(0.3);
    view->GetCamera().eye = {-700, 650, -900};
    view->GetCamera().target = {0, 50, 100};
    // Pending events run before the forced repaint and the frame grab.
    QTest::qWait(50);
    view->Invalidate();
    const QImage image = view->GrabFrame();
    // Screenshots go to QBRGS_SCREENSHOTS, or to the temp folder when it is unset.
    const QString folder = qEnvironmentVariable("QBRGS_SCREENSHOTS", QDir::tempPath());
    image.save(folder + "/view3d-circuit-over-terrain.png");
    app.MainFrame()->grab().save(folder + "/view3d-main-window.png");
    // Terrain all round the middle of the picture: nothing of the white background there.
    const QColor middle = image.pixelColor(image.width() / 3, image.height() * 2 / 3);
    // A pixel counts as background only if all three channels exceed 245.
    EXPECT_FALSE(middle.red() > 245 && middle.green() > 245 && middle.blue() > 245);
    app.ExitInstance();
}

TEST_F(AppFlight, A3DWindowShowsItsPictureAgainAfterAnotherDocumentsTab)
{
    WriteFlightLog(files / "circuit.log");
    // A second log, opened later as another document so that its tab becomes active.
    WriteFlightLog(files / "other.log");

    CQBRGSApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromStdString((files / "circuit.log").string())}));
    ASSERT_TRUE(platform::ExecuteCommand(*app.MainFrame(), commandid::New3DView));
    auto* view = app.MainFrame()->findChild<view3d::View3D*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));

    // The white background, the red target marker at the centre, a slider's track and the
    // top of the legend.
    const std::vector<QPoint> probes{{30, view->height() - 30}, {view->width() / 2, view->height() / 2},
                                     {200, 18}, {view->width() - 60, 22}};
    // The pixel at each probe, in probe order.
    auto colours = [&](const QImage& image) {
        std::vector<QRgb> c;
        for (const QPoint& p : probes)
            c.push_back(image.pixel(p));
        return c;
    };
    QImage first;
    // Polls the screen until the background probe is white, which shows the first paint has
    // arrived.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        first = OnScreen(*view);
        return first.pixel(probes[0]) == qRgb(255, 255, 255);
    })) << "the first paint reaches the screen";
    const std::vector<QRgb> painted = colours(first);
    // The centre must be pure red, and the slider and legend must not be background white.
    EXPECT_EQ(painted[1], qRgb(255, 0, 0));
    EXPECT_NE(painted[2], qRgb(255, 255, 255));
    EXPECT_NE(painted[3], qRgb(255, 255, 255));

    // Opening the second log makes its window current; the next assertion checks that.
    ASSERT_TRUE(app.DocManager().OpenDocumentFile(QString::fromStdString((files / "other.log").string())));
    QMdiArea* area = app.MainFrame()->MdiArea();
    QMdiSubWindow* window = view->GetParentFrame()->SubWindow();
    ASSERT_NE(area->currentSubWindow(), window);
    QTest::qWait(100);
    auto* tabs = area->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // The tab index is taken as the sub-window's position in subWindowList. It is -1 if the window
    // is absent, which the next assertion catches.
    const int tab = int(area->subWindowList().indexOf(window));
    ASSERT_GE(tab, 0);
    // Clicks the middle of the 3D window's tab, as a user would.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    ASSERT_EQ(area->currentSubWindow(), window);

    QImage again;
    // Waits up to 2 s for the probes to match again. The result is not asserted, because the
    // per-probe checks below report which probe differs.
    testsupport::WaitUntil([&] {
        again = OnScreen(*view);
        return colours(again) == painted;
    }, std::chrono::milliseconds(2000));
    const QString folder = qEnvironmentVariable("QBRGS_SCREENSHOTS", QDir::tempPath());
    // Both pictures are saved before any check can stop the test.
    first.save(folder + "/view3d-tab-first.png");
    again.save(folder + "/view3d-tab-again.png");
    const std::vector<QRgb> shown = colours(again);
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(shown[i], painted[i]) << "probe " << i << ": " << std::hex << shown[i] << " for " << painted[i];
    app.ExitInstance();
}
