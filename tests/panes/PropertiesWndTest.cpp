/*
 * Drives the properties pane through panes::RefreshFrameType, using either hand-set ModemData
 * fields or a frame decoded from the simulator's GPS payload. It then reads back the grid's group
 * and item texts, which groups are expanded, and the readings::PropertiesData catalogue. A refresh
 * takes a frame type, the data model, the pane and a catalogue that may be null, and it writes
 * only the groups that type reaches. Each test first calls testsupport::QtTestApp so Qt widgets
 * can be built. The editing test shows the pane on screen and types into the grid with QTest.
 */
#include "core/VariableCatalogue.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "panes/PaneRefresh.h"
#include "panes/PropertiesData.h"
#include "panes/PropertiesWnd.h"
#include "platform/propertygrid/PropertyGrid.h"
#include "tests/panes/PropertiesText.h"
#include "tests/support/QtTestApp.h"
#include "tools/autopilot-sim/SimTelemetry.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using panestest::Text;

namespace {

// A data model that never talks to anything: the updaters only read its latest values.
struct Modem {
    RS232 port;
    // Members are built in declaration order, so port exists before protocol takes it and protocol
    // exists before data takes protocol; reordering them would hand an unbuilt object to a
    // constructor.
    Protocol protocol{port};
    ModemData data{protocol};
};

} // namespace

// Checks the state before any refresh: fifteen groups, all collapsed. The sampled initial texts
// use a comma as the decimal separator, unlike the refreshed texts checked in the next test.
TEST(CPropertiesWnd, StartsWithFifteenCollapsedGroupsOfInitialTexts)
{
    testsupport::QtTestApp();
    CPropertiesWnd pane;
    const platform::PropertyGrid& grid = pane.Grid();
    ASSERT_EQ(grid.GroupCount(), 15);
    for (int group = 0; group < 15; ++group)
        EXPECT_FALSE(grid.IsExpanded(group)) << group;
    struct Case {
        int group;
        int item;
        const char* name;
        const char* text;
    } cases[] = {
        {0, 0, "Szerokość", "0,0000E"}, {0, 6, "Dane ważne", "False"},    {0, 7, "Satelity", "0"},
        {1, 3, "Pręd.kąt P ", "0,00 °/s"}, {2, 3, "Ciśnienie", "0,00 hPa"}, {5, 7, "Kanał 8", "0 us"},
        {9, 0, "PID rate SP", "0,00"},   {12, 5, "PID alti SP", "0,00"},   {14, 9, "PID pos out", "0,00 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.ItemName(c.group, c.item).toStdString(), c.name);
        EXPECT_EQ(Text(pane, c.group, c.item), c.text) << c.name;
    }
    // Group 13 has ten items, so item 9 used in the next test is its last.
    EXPECT_EQ(grid.GroupName(13).toStdString(), "PID X Szerokości geograf.");
    EXPECT_EQ(grid.ItemCount(13), 10);
    EXPECT_EQ(pane.Combo().currentText(), "GPS status");
    EXPECT_EQ(pane.Combo().itemText(1), "SD Card");
    EXPECT_EQ(pane.Grid().objectName(), "2");
}

// Each refresh writes its values and expands the group it wrote. The refreshes run under the
// Polish locale when it is installed; the refreshed texts must still use a dot, while untouched
// items keep their initial comma texts.
TEST(CPropertiesWnd, RefreshesShowTheLatestValuesInTheCLocaleAndOpenTheirGroup)
{
    testsupport::QtTestApp();
    Modem modem;
    ModemData& m = modem.data;
    m.gpsLongitude = 50.12345f;
    m.gpsSpare = 0;
    m.gpsByte14 = 5;
    m.gpsByte15 = 7;
    m.gpsSatellites = 9;
    m.gpsFix = 128;
    m.pressure = 101.3f;
    m.servoInputs = {-1, 1500, 0, 0, 0, 0, 0, 0};
    m.rpm = {65535, 0};
    m.powerChannel = 1;
    m.voltage = {11.1f, 12.6f, 0, 0};
    m.pidLoopIndex = 4;
    m.pidSetpoint[8] = 1.5f;
    m.pidOutput[10] = -2.25f;
    m.navAltitude = 3.0f;

    CPropertiesWnd pane;
    readings::PropertiesData catalogue;
    // The locale name is copied because the pointer setlocale returns may be overwritten by the
    // next call; it is restored right after the refreshes so later tests run in the locale they
    // started with.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool polish = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
    // One refresh per frame type; the expectations below show that together these types reach
    // groups 0, 2, 3, 5 and 13.
    for (int type : {11, 15, 23, 30, 40, 62})
        panes::RefreshFrameType(type, m, &pane, &catalogue);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(polish) << "pl_PL.UTF-8 is not installed; the locale half of this test did not run";

    // Worked values: gpsByte14 5 and gpsByte15 7 give 00:05:07; gpsFix 128 gives True; pressure
    // 101.3 shows as 1013.0 hPa; powerChannel 1 picks voltage[1], giving 12.60 V; servo input -1
    // shows as -1 us. With pidLoopIndex 4, setpoint[8] and output[10] appear in group 13 as items
    // 0 and 9.
    struct Case {
        int group;
        int item;
        const char* text;
    } cases[] = {
        {0, 0, "50.12345°"}, {0, 5, "00:05:07"}, {0, 6, "True"},       {0, 7, "9"},
        {2, 3, "1013.0 hPa"}, {3, 0, "12.60 V"},  {3, 5, "65535 obr/min"}, {5, 0, "-1 us"},
        {13, 0, "1.50"},     {13, 9, "-2.25"},    {9, 0, "0,00"},         {1, 0, "0,00 g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(pane, c.group, c.item), c.text) << c.group << "/" << c.item;
    // Item 6 holds a boolean value as well as its text.
    EXPECT_EQ(pane.Grid().Value(0, 6).toBool(), true);
    for (int group : {0, 2, 3, 5, 13})
        EXPECT_TRUE(pane.Grid().IsExpanded(group)) << group;
    for (int group : {1, 9, 12})
        EXPECT_FALSE(pane.Grid().IsExpanded(group)) << group << ": type 40 and loop 4 touch nothing else";
    EXPECT_EQ(catalogue.Find(17)->text, L"101.3 hPa") << "the catalogue keeps the pressure unscaled";
    EXPECT_EQ(catalogue.Find(58)->text, L"3.000");

    // Second round: a loop index and a power channel that do not exist must leave the earlier
    // texts in place.
    m.gpsFix = 0;
    m.pidLoopIndex = 6;
    m.pidSetpoint[8] = 9.0f;
    m.powerChannel = 200;
    m.voltage[1] = 1.0f;
    for (int type : {11, 62, 23})
        panes::RefreshFrameType(type, m, &pane, &catalogue);
    // gpsFix 0 now reads False in the pane and 0 in catalogue entry 6.
    EXPECT_EQ(Text(pane, 0, 6), "False");
    EXPECT_EQ(catalogue.Find(6)->text, L"0");
    EXPECT_EQ(Text(pane, 13, 0), "1.50") << "loop 6 does not exist";
    EXPECT_EQ(Text(pane, 3, 0), "12.60 V") << "channel 200 does not exist";
    // UpdatePidLoop with loop 7 and empty lists opens nothing. Of the six PID groups 9 to 14, only
    // 13, opened by the loop 4 refresh, stays open.
    pane.UpdatePidLoop(7, {}, {});
    for (int group = 9; group < 15; ++group)
        EXPECT_EQ(pane.Grid().IsExpanded(group), group == 13);
}

// Decodes a real type 11 frame that the simulator builds from its home position, and refreshes the
// pane from it. It then checks that the pane, the catalogue and the variable dictionary agree on
// which value is the latitude.
TEST(CPropertiesWnd, TheSimulatorsGpsFrameShowsTheLatitudeTheVariableCatalogueDescribes)
{
    testsupport::QtTestApp();
    // Over Warsaw: latitude 52.2 north, longitude 20.9 east.
    sim::FlightState flight;
    flight.latitude = sim::HomeLatitude;
    flight.longitude = sim::HomeLongitude;
    Protocol::Frame frame;
    frame.cmd = 11;
    frame.payload = sim::GpsPayload(flight);
    Modem modem;
    std::vector<TelemetrySample> samples;
    // For this frame DecodeFrame returns 11 and appends the decoded values to samples, which
    // describedAs searches below.
    ASSERT_EQ(modem.data.DecodeFrame(frame, samples), 11);

    CPropertiesWnd pane;
    readings::PropertiesData catalogue;
    panes::RefreshFrameType(11, modem.data, &pane, &catalogue);
    EXPECT_EQ(pane.Grid().ItemName(0, 0).toStdString(), "Szerokość");
    EXPECT_EQ(Text(pane, 0, 0), "52.24530°");
    EXPECT_EQ(pane.Grid().ItemName(0, 1).toStdString(), "Długość");
    EXPECT_EQ(Text(pane, 0, 1), "20.91050°");
    EXPECT_EQ(catalogue.Find(0)->name, L"Latitude");
    EXPECT_EQ(catalogue.Find(0)->text, L"52.24530°");
    EXPECT_EQ(catalogue.Find(1)->text, L"20.91050°");

    // The logged variable whose value the pane shows as the latitude is the one the variable
    // catalogue (and with it the flight path) calls the latitude.
    auto describedAs = [&](const std::string& shown) {
        // A sample matches when its value, printed with five decimals and a degree sign as the
        // pane prints it, equals the shown text; its name then looks up the dictionary
        // description. With no match, the fallback string makes the comparison fail with a
        // readable value.
        for (const TelemetrySample& sample : samples) {
            char text[32];
            std::snprintf(text, sizeof text, "%.5f°", sample.value);
            if (text == shown)
                if (const logger::VariableDictionaryEntry* entry = logger::FindVariableDictionaryEntry(sample.name))
                    return entry->description;
        }
        return std::wstring(L"(no such sample)");
    };
    EXPECT_EQ(describedAs(Text(pane, 0, 0)), L"szerokość geograficzna z GPS");
    EXPECT_EQ(describedAs(Text(pane, 0, 1)), L"długość geograficzna z GPS");
}

// Shows the pane and opens the latitude value for editing with real mouse clicks. It checks that a
// refresh does not overwrite typing in progress and that the committed text stays until the GPS
// group is refreshed again. The refreshes here pass a null catalogue.
TEST(CPropertiesWnd, AValueTypedIntoTheGridStaysUntilTheNextRefreshOfItsGroup)
{
    testsupport::QtTestApp();
    Modem modem;
    ModemData& m = modem.data;
    m.gpsLatitude = 20.9105f;
    m.gpsLongitude = 52.2453f;
    m.gpsSatellites = 9;
    CPropertiesWnd pane;
    // The pane must be shown and exposed before clicks at computed positions reach its items.
    pane.resize(320, 520);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    panes::RefreshFrameType(11, m, &pane, nullptr);

    // The user picks the latitude, double-clicks its value and types over it.
    QTreeWidget& tree = pane.Grid().Tree();
    QTreeWidgetItem* latitude = tree.topLevelItem(CPropertiesWnd::GroupGps)->child(0);
    // Ten pixels into the value column, at the vertical middle of the latitude row.
    const QPoint value(tree.header()->sectionPosition(1) + 10, tree.visualItemRect(latitude).center().y());
    // The single click selects the row first; the double-click then opens the editor.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, value);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, value);
    auto* editor = tree.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the value opens for typing";
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, "52.00000° N");
    // Values change while the editor is open. Item 0 is written from gpsLongitude, so 52.2460
    // appears as 52.24600° at the last refresh.
    m.gpsLongitude = 52.2460f;
    m.gpsSatellites = 10;
    panes::RefreshFrameType(11, m, &pane, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "52.00000° N") << "a refresh while typing keeps the typing";
    // The screenshot of the open editor is written only when the variable names a folder.
    if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR"))
        pane.grab().save(QString::fromUtf8(folder) + "/properties-pane-editing.png");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Text(pane, CPropertiesWnd::GroupGps, 0), "52.00000° N");
    // The refresh that ran during editing still updated the other items, so satellites read 10.
    EXPECT_EQ(Text(pane, CPropertiesWnd::GroupGps, 7), "10");

    panes::RefreshFrameType(13, m, &pane, nullptr);
    EXPECT_EQ(Text(pane, CPropertiesWnd::GroupGps, 0), "52.00000° N") << "another group's refresh leaves it";
    panes::RefreshFrameType(11, m, &pane, nullptr);
    EXPECT_EQ(Text(pane, CPropertiesWnd::GroupGps, 0), "52.24600°") << "the next GPS refresh writes it";
}

// A group collapsed by hand reopens on the next refresh that writes it. The sort button toggles
// alphabetic order without losing expansion, and the expand-all button opens every group.
TEST(CPropertiesWnd, ACollapsedGroupOpensAtTheNextRefreshAndTheToolbarSortsAndExpands)
{
    testsupport::QtTestApp();
    Modem modem;
    CPropertiesWnd pane;
    platform::PropertyGrid& grid = pane.Grid();
    panes::RefreshFrameType(13, modem.data, &pane, nullptr);
    grid.Tree().topLevelItem(1)->setExpanded(false);
    EXPECT_FALSE(grid.IsExpanded(1));
    // Type 14 writes group 1, so the group opens again.
    panes::RefreshFrameType(14, modem.data, &pane, nullptr);
    EXPECT_TRUE(grid.IsExpanded(1));

    QAction* sort = pane.ToolBarAction(CPropertiesWnd::sortId);
    ASSERT_NE(sort, nullptr);
    // The first trigger switches to alphabetic order and checks the button; the second returns to
    // insertion order.
    sort->trigger();
    EXPECT_TRUE(grid.IsAlphabeticMode());
    EXPECT_TRUE(sort->isChecked());
    sort->trigger();
    EXPECT_FALSE(sort->isChecked());
    EXPECT_EQ(grid.Tree().topLevelItem(0)->text(0), "GPS") << "back in the order of insertion";
    EXPECT_TRUE(grid.IsExpanded(1));
    EXPECT_EQ(pane.ToolBarAction(CPropertiesWnd::properties1Id)->text(), "aaa");

    pane.ToolBarAction(CPropertiesWnd::expandAllId)->trigger();
    for (int group = 0; group < grid.GroupCount(); ++group)
        EXPECT_TRUE(grid.IsExpanded(group)) << group;
}
