// The properties pane in the main frame's dock: fed by the telemetry of the simulated
// autopilot and by a GPS read, at the refresh period of the settings.

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "config/SettingsTree.h"
#include "link/ModemData.h"
#include "panes/PropertiesWnd.h"
#include "platform/propertygrid/PropertyGrid.h"
#include "tests/app/TestApplication.h"
#include "tests/panes/PropertiesText.h"
#include "tools/autopilot-sim/SimTelemetry.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using panestest::Text;

TEST(CPropertiesWnd, WithTheSimulatorStreamingThePaneAndTheCatalogueShowTheLiveValues)
{
    apptest::Environment env;
    env.StartAutopilot(50);
    auto app = env.StartApp();
    // The period is set after start-up. With zero, the pane keeps its initial texts, as the third
    // test shows.
    SetPropertiesPanelRefreshPeriod(app->settings, 4);
    auto* pane = qobject_cast<CPropertiesWnd*>(app->MainFrame()->PropertiesPane()->widget());
    ASSERT_NE(pane, nullptr);
    const platform::PropertyGrid& grid = pane->Grid();
    // The pane expands a group once it fills it, so this waits for live values in all four groups.
    ASSERT_TRUE(apptest::WaitUntil([&] {
        return grid.IsExpanded(0) && grid.IsExpanded(2) && grid.IsExpanded(1) && grid.IsExpanded(5);
    })) << "GPS, pneumatics, IMU and servo groups refreshed";
    // Stopped before reading, so that no refresh changes a value between the checks.
    app->protocol.Stop();

    // A signed decimal with exactly five places followed by the degree sign, such as 52.50000°.
    const QRegularExpression degrees("^-?\\d+\\.\\d{5}°$");
    EXPECT_TRUE(degrees.match(grid.ValueText(0, 0)).hasMatch()) << grid.ValueText(0, 0).toStdString();
    // chopped(1) drops the degree sign so that the number parses.
    EXPECT_NEAR(grid.ValueText(0, 0).chopped(1).toDouble(), sim::HomeLatitude, 0.01) << "Szerokość: over Warsaw";
    EXPECT_NEAR(grid.ValueText(0, 1).chopped(1).toDouble(), sim::HomeLongitude, 0.01) << "Długość";
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(grid.ValueText(0, 5)).hasMatch());
    // The pane and the readings catalogue must hold the same text for these items.
    EXPECT_EQ(grid.ValueText(0, 0).toStdWString(), app->readings.Find(0)->text);
    EXPECT_EQ(grid.ValueText(0, 7).toStdWString(), app->readings.Find(7)->text);
    // section keeps the number before the first space and drops the unit.
    const double panePressure = grid.ValueText(2, 3).section(' ', 0, 0).toDouble();
    const double catalogue = QString::fromStdWString(app->readings.Find(17)->text).section(' ', 0, 0).toDouble();
    EXPECT_GT(catalogue, 0.0);
    // With a catalogue value of 101.3, the pane must show between 1012.49 and 1013.51.
    EXPECT_NEAR(panePressure, catalogue * 10, 0.51) << "the pane shows the pressure ten times the catalogue's";
    // The first servo item has left its zero initial text.
    EXPECT_NE(grid.ValueText(5, 0), "0 us");

    if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR")) {
        pane->Grid().Select(2, 3);
        app->MainFrame()->resize(1200, 800);
        // A predicate that is never true turns WaitUntil into a 200 ms pause before the grabs.
        apptest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
        app->MainFrame()->grab().save(QString::fromUtf8(folder) + "/main-window-properties.png");
        pane->grab().save(QString::fromUtf8(folder) + "/properties-pane.png");
    }
    app->ExitInstance();
}

TEST(CPropertiesWnd, AGpsReadFillsBothGpsGroups)
{
    apptest::Environment env;
    auto app = env.StartApp();
    auto* pane = qobject_cast<CPropertiesWnd*>(app->MainFrame()->PropertiesPane()->widget());
    ASSERT_NE(pane, nullptr);
    ModemData::GpsReading gps;
    // The reply's first float is the longitude, as in the telemetry.
    gps.latitude = 20.5f;
    gps.longitude = 52.5f;
    gps.byte14 = 5;
    gps.byte15 = 7;
    gps.satellites = 9;
    gps.fix = 128;
    // No autopilot runs here. The reading goes straight through the frame's gpsRead signal.
    emit app->MainFrame()->gpsRead(gps);
    EXPECT_EQ(Text(*pane, 0, 0), "52.50000°");
    EXPECT_EQ(Text(*pane, 0, 1), "20.50000°");
    EXPECT_EQ(app->readings.Find(0)->text, L"52.50000°");
    // byte14 and byte15 become the last two fields of the time, so 5 and 7 show as 00:05:07.
    EXPECT_EQ(Text(*pane, 0, 5), "00:05:07");
    // A fix of 128 shows as True in the pane and as 1 in the catalogue.
    EXPECT_EQ(Text(*pane, 0, 6), "True");
    EXPECT_EQ(app->readings.Find(5)->text, L"00:05:07");
    EXPECT_EQ(app->readings.Find(6)->text, L"1");
    app->ExitInstance();
}

TEST(CPropertiesWnd, WithRefreshPeriodZeroThePaneKeepsItsInitialTexts)
{
    apptest::Environment env;
    env.StartAutopilot(50);
    auto app = env.StartApp();
    SetPropertiesPanelRefreshPeriod(app->settings, 0);
    auto* pane = qobject_cast<CPropertiesWnd*>(app->MainFrame()->PropertiesPane()->widget());
    ASSERT_NE(pane, nullptr);
    // A non-zero satellite count shows that telemetry is arriving. The 300 ms pause then gives any
    // refresh time to happen.
    ASSERT_TRUE(apptest::WaitUntil([&] { return app->modemData.gpsSatellites != 0; })) << "telemetry arrives";
    apptest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    app->protocol.Stop();
    // The initial texts remain, group 0 was never expanded, and catalogue item 7 stays empty.
    EXPECT_EQ(Text(*pane, 0, 7), "0");
    EXPECT_EQ(Text(*pane, 2, 3), "0,00 hPa");
    EXPECT_FALSE(pane->Grid().IsExpanded(0));
    EXPECT_TRUE(app->readings.Find(7)->text.empty());
    app->ExitInstance();
}

TEST(CPropertiesWnd, AtItsFirstWidthThePaneShowsTheLongestValuesWhole)
{
    apptest::Environment env;
    env.StartAutopilot(50);
    auto app = env.StartApp();
    SetPropertiesPanelRefreshPeriod(app->settings, 4);
    app->MainFrame()->resize(1600, 1000);
    auto* pane = qobject_cast<CPropertiesWnd*>(app->MainFrame()->PropertiesPane()->widget());
    ASSERT_NE(pane, nullptr);
    const platform::PropertyGrid& grid = pane->Grid();
    // Expanded groups 2 and 3 mean that live values arrived, and the first screenshot keeps them.
    ASSERT_TRUE(apptest::WaitUntil([&] { return grid.IsExpanded(2) && grid.IsExpanded(3); })) << "live values";
    app->protocol.Stop();
    apptest::KeepScreenshot(app->MainFrame()->grab().toImage(), "properties-first-width-live");

    // What the autopilot sends at the far ends of its ranges: the integers at the ends of their
    // types, the measurements at the ends of their sensors' ranges, all negative where they can be.
    pane->UpdateGps(-89.99999f, -179.99999f, 6553.5f, 655.35f, 655.35f, 255, 255, 255, 127, 128);
    pane->UpdateImu(-16.0f, -16.0f, -16.0f, -2000.0f, -2000.0f, -2000.0f);
    pane->UpdatePneumatics(-9999.99f, -99.99f, -99.9999f, 110.0f);
    pane->UpdatePower(-99.99f, -999.9f, 99999.0f, 65535.0f, -99.99f, 65535, 65535);
    pane->UpdateTemperatures({-273.15f, -273.15f, -273.15f, -273.15f, -273.15f});
    pane->UpdateServoInputs({-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768});
    pane->UpdateMagnetometer(-9.999f, -9.999f, -9.999f, -359.999f);
    pane->UpdateImuAngles(-179.99f, -179.99f, -179.99f);
    pane->UpdatePidTune(-999.999f, -999.999f);
    // Every PID loop gets the widest pair of values.
    for (std::uint8_t loop = 0; loop < CPropertiesWnd::pidLoops; ++loop)
        pane->UpdatePidLoop(loop, {-9999.99f, -9999.99f, -9999.99f, -9999.99f, -9999.99f},
                            {-9999.99f, -9999.99f, -9999.99f, -9999.99f, -9999.99f});
    // Processing events lets the updates reach the tree before the second screenshot and the
    // measurements.
    QCoreApplication::processEvents();
    apptest::KeepScreenshot(app->MainFrame()->grab().toImage(), "properties-first-width-longest");

    const QTreeWidget& tree = grid.Tree();
    // For example, a value column that starts at 150 and is 200 wide, in a viewport 300 wide,
    // gives shown = min(350, 300) - 150 = 150 pixels.
    const int valueLeft = tree.header()->sectionViewportPosition(1);
    const int shown = std::min(valueLeft + tree.header()->sectionSize(1), tree.viewport()->width()) - valueLeft;
    const QFontMetrics metrics(tree.font());
    // The delegate's own margins around a text: the style's focus frame margin and one pixel, each side.
    const int margins = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
    // Every value of every group, measured in the tree's font and with the margins added, must fit
    // in the visible part of the value column.
    for (int group = 0; group < grid.GroupCount(); ++group)
        for (int item = 0; item < grid.ItemCount(group); ++item) {
            const QString text = grid.ValueText(group, item);
            EXPECT_LE(metrics.horizontalAdvance(text) + margins, shown)
                << grid.ItemName(group, item).toStdString() << ": " << text.toStdString();
        }
    app->ExitInstance();
}
