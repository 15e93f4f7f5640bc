/*
 * Tests the altitude dialog against the simulated autopilot's FRAM and command replies. The dialog
 * computes a table of 20 two-float segments for a temperature, saves it with one FRAM write per
 * segment, reads it back, gathers statistics over repeated pneumatic readings, and sends three
 * noise values on Ok. The fixture's Open clears the requests sent while the dialog shows, so later
 * checks see only what a click caused. Requests removes repeated retries, while AllRequests keeps
 * every attempt.
 */
#include "dialogs/AltitudeDlg.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/TelemetryDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <string>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

// This builds a pneumatic reply of four floats, each four bytes, in the order altitude, pressure
// in kPa, airspeed and vario.
std::vector<std::uint8_t> Pneumatic(float altitude, float kilopascal, float airspeed, float vario)
{
    std::vector<std::uint8_t> bytes(16);
    const float values[4] = {altitude, kilopascal, airspeed, vario};
    for (std::size_t i = 0; i < 4; ++i)
        WriteFloat(&bytes[4 * i], values[i]);
    return bytes;
}

class AltitudeDlgTest : public DialogTest {
protected:
    void Open()
    {
        dlg.show();
        // Clearing here drops the request the dialog sends on show, which the first test checks as
        // "C50:0".
        autopilot.ClearRequests();
    }
    QString Table(int row, int column) const { return dialogs::Cell(dlg.Item<QTreeWidget>(1020), row, column); }
    QString Stat(int row, int column) const { return dialogs::Cell(dlg.Item<QTreeWidget>(1127), row, column); }
    void Click(int id) { dlg.Item<QAbstractButton>(id)->click(); }
    void SetSampleCount(const QString& text) { dlg.Item<QComboBox>(1177)->setEditText(text); }

    CAltitudeDlg dlg{modem, protocol};
};

TEST_F(AltitudeDlgTest, TheTableAtFifteenDegrees)
{
    dlg.show();
    EXPECT_EQ(Requests(), std::vector<std::string>{"C50:0"});
    // Save (1003) stays disabled until the table has been computed with 1002.
    EXPECT_FALSE(dlg.GetDlgItem(1003)->isEnabled());
    Click(1002);
    EXPECT_EQ(Table(0, 1), "84.259");
    EXPECT_EQ(Table(0, 2), "-0.81");
    EXPECT_EQ(Table(0, 3), "126");
    EXPECT_EQ(Table(19, 1), "167.296");
    EXPECT_EQ(Table(19, 2), "-3088.97");
    EXPECT_EQ(Table(19, 3), "6698");
    EXPECT_TRUE(dlg.GetDlgItem(1003)->isEnabled());
}

TEST_F(AltitudeDlgTest, SaveWritesTwentySegmentsThatTheTelemetryDialogSeesAsUsbPeriods)
{
    Open();
    // A comma is accepted as the decimal separator, so "-5,5" computes the table for -5.5 degrees.
    TypeInto(dlg.GetDlgItem(1000), "-5,5");
    Click(1002);
    Click(1003);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back("W" + std::to_string(8 * i) + "/8");
    EXPECT_EQ(Requests(), expected);
    const auto table = CAltitudeDlg::ComputeSegments(-5.5);
    EXPECT_EQ(FramFloat(0), table[0].a);
    // Each segment stores a at its start and b four bytes later, so the last b sits at 8 * 19 + 4
    // = 156.
    EXPECT_EQ(FramFloat(8 * 19 + 4), table[19].b);
    // Saving disables Save again until the next computation.
    EXPECT_FALSE(dlg.GetDlgItem(1003)->isEnabled());

    CTelemetryDlg telemetry(modem, protocol);
    telemetry.show();
    // Segment 13 starts at byte 104, where the USB periods begin.
    EXPECT_EQ(telemetry.Period(CTelemetryDlg::UsbLink, 0), FramWord(104));
    // Periods are two-byte words from 104, so period 27 is at 104 + 2 * 27 = 158.
    EXPECT_EQ(telemetry.Period(CTelemetryDlg::UsbLink, 27), FramWord(158));
}

TEST_F(AltitudeDlgTest, ReadingTheStoredTableShowsWhatComputingAtFifteenDegreesWouldWrite)
{
    Open();
    // This snapshot is the configuration fixture's FRAM before anything is written.
    const auto stored = commands.Fram();
    Click(1125);
    const auto rowText = [this](int row) { return (Table(row, 1) + " " + Table(row, 2)).toStdString(); };
    std::vector<std::string> read;
    for (int i = 0; i < CAltitudeDlg::Segments; ++i)
        read.push_back(rowText(i));
    dialogtest::SaveScreenshot(dlg, "AltitudeDlgRead");
    Click(1002);
    for (int i = 0; i < CAltitudeDlg::Segments; ++i)
        EXPECT_EQ(read[static_cast<std::size_t>(i)], rowText(i)) << "row " << i;
    Click(1003);
    const auto written = commands.Fram();
    // Only the table's 8 * Segments bytes are compared, so the fixture's table must be exactly the
    // one computed at the default temperature.
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 8 * CAltitudeDlg::Segments, written.begin()))
        << "\"Zapisz\" writes the table that was stored, bit for bit";
}

TEST_F(AltitudeDlgTest, FailedSegmentWritesAreToldAndSaveStaysEnabled)
{
    Open();
    Click(1002);
    // The write of segment 2, at byte 16, fails all three attempts.
    FailFram(16, true);
    ui.answerNextBox(BoxAnswer::Ok);
    Click(1003);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Nie zapisano do FRAM 1 z 20 segmentów tablicy wysokości.");
    // A failed save leaves Save enabled so it can be retried.
    EXPECT_TRUE(dlg.GetDlgItem(1003)->isEnabled());
}

TEST_F(AltitudeDlgTest, ReadShowsTheStoredTableAndTheErrorOfAFailedRow)
{
    // Bytes 8 and 12 are the a and b of row 1.
    SetFramFloat(8, 90.5f);
    SetFramFloat(12, -2.25f);
    Open();
    // The read of row 2, at byte 16, fails. The other rows are still read, and Requests counts its
    // three attempts once, giving 20 in total.
    FailFram(16);
    Click(1125);
    EXPECT_EQ(Requests().size(), 20u);
    EXPECT_EQ(Table(1, 1), "90.500");
    EXPECT_EQ(Table(1, 2), "-2.25");
    EXPECT_EQ(Table(2, 1), "Err = 15");
    EXPECT_EQ(Table(2, 2), "Err = 15");
    EXPECT_EQ(Table(1, 3), "") << "reading changes no computed value";
}

TEST_F(AltitudeDlgTest, StatisticsOfThePneumaticReadings)
{
    Open();
    commands.SetFixedReply(command::ReadPneumaticData, Pneumatic(100, 101.325f, 5, 0.5f));
    // The sample count is taken from the combo's edit text.
    SetSampleCount("10");
    Click(1128);
    // AllRequests is used because retries can add requests beyond the ten samples.
    EXPECT_GE(AllRequests().size(), 10u);
    EXPECT_EQ(Stat(0, 1), "100.000");
    // The pressure arrives in kPa and is shown multiplied by 1000, so 101.325 becomes 101325.
    EXPECT_EQ(Stat(1, 1), "101325");
    EXPECT_EQ(Stat(3, 1), "0.5000");
    // Identical samples give zero spread in each statistic.
    EXPECT_EQ(Stat(0, 2), "0.000");
    EXPECT_EQ(Stat(2, 3), "0.000");

    const auto stats = CAltitudeDlg::ComputeStatistics({{1, 0, 0, 0}, {3, 0, 0, 0}});
    // For samples 1 and 3 the mean is 2. Dividing the squared deviations by the number of samples
    // gives a variance of (1 + 1) / 2 = 1, and a deviation of 1.
    EXPECT_FLOAT_EQ(stats.mean[0], 2);
    EXPECT_FLOAT_EQ(stats.variance[0], 1);
    EXPECT_FLOAT_EQ(stats.deviation[0], 1);
}

TEST_F(AltitudeDlgTest, AnIgnoredReadRepeatsThePreviousSampleAndAnAbortShowsNothing)
{
    Open();
    commands.SetFixedReply(command::ReadPneumaticData, Pneumatic(10, 100, 0, 0));
    SetSampleCount("4");
    // Dropping three replies makes every attempt of the first read fail, which raises a box.
    autopilot.DropReplies(command::ReadPneumaticData, 3);
    ui.answerNextBox(BoxAnswer::Ignore);
    Click(1128);
    EXPECT_EQ(Stat(0, 1), "7.500") << "0, 10, 10, 10: the first read was ignored";
    autopilot.DropReplies(command::ReadPneumaticData, 3);
    // Aborting the run leaves the earlier statistics shown, even though the reply has changed to
    // 20.
    ui.answerNextBox(BoxAnswer::Abort);
    commands.SetFixedReply(command::ReadPneumaticData, Pneumatic(20, 100, 0, 0));
    Click(1128);
    EXPECT_EQ(Stat(0, 1), "7.500");
}

TEST_F(AltitudeDlgTest, ASampleCountOutsideOneToOneHundredThousandIsRefused)
{
    Open();
    // Zero, a negative number, 100001 and non-numeric text are each refused with one box before
    // any request is sent.
    for (const char* count : {"0", "-5", "100001", "abc"}) {
        ui.answerNextBox(BoxAnswer::Ok);
        SetSampleCount(count);
        Click(1128);
    }
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].text, "Liczba próbek powinna być w zakresie 1..100000");
}

TEST_F(AltitudeDlgTest, OkSendsTheThreeNoiseValues)
{
    struct Case {
        const char* altitude;
        const char* speed;
        const char* acceleration;
        std::string payload;
    };
    const Case cases[] = {
        {"", "", "", "C48:0,0,0,0,0,0,0,0,0,0,0,0"},
        {"1,5", "2", "0.25", "C48:0,0,192,63,0,0,0,64,0,0,128,62"},
    };
    for (const Case& c : cases) {
        // Open is called on each pass so each case counts only its own requests.
        Open();
        TypeInto(dlg.GetDlgItem(1352), c.altitude);
        TypeInto(dlg.GetDlgItem(1354), c.speed);
        TypeInto(dlg.GetDlgItem(1353), c.acceleration);
        Click(platform::Dialog::IdOk);
        EXPECT_EQ(Requests(), (std::vector<std::string>{c.payload, "C50:1"}));
    }
}

TEST_F(AltitudeDlgTest, TheMeasurementButtonAndTheTemperatureShowTheirTextsWhole)
{
    dlg.show();
    // The streamed text names the control's expected text, shown if the check fails.
    EXPECT_TRUE(dialogtest::ShowsTextWhole(dlg.Item<QPushButton>(1128))) << "Pobierz dane pomiarowe";
    EXPECT_TRUE(dialogtest::ShowsTextWhole(dlg.Item<QLineEdit>(1000))) << "15.0";
}

TEST_F(AltitudeDlgTest, Screenshot)
{
    dlg.show();
    Click(1002);
    // The table and the statistics are both filled in before the picture is taken, so the
    // screenshot shows them.
    commands.SetFixedReply(command::ReadPneumaticData, Pneumatic(100, 101.325f, 5, 0.5f));
    SetSampleCount("5");
    Click(1128);
    dialogtest::SaveScreenshot(dlg, "AltitudeDlg");
}

} // namespace
