/*
 * Drives the module list, time-slot and antenna test dialogs through SimulatedLink, whose real
 * port, protocol and data model talk to the simulated autopilot. The fixture can replace the
 * module-id reply while every other command still goes to the shared SimCommands handler. The
 * tests check which cells survive short or missing replies, the status text each error leaves, and
 * the payloads the dialogs send. Requests that arrive asynchronously are awaited with
 * WaitForRequests before they are inspected.
 */
#include "dialogs/AntennaTestDlg.h"
#include "dialogs/Mod_idDlg.h"
#include "dialogs/TimeSlotDlg.h"
#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

class TestMenuDialogs : public dialogtest::SimulatedLink {
protected:
    void SetUp() override
    {
        // The base SetUp starts both ends of the link first, and only then is the handler
        // replaced.
        SimulatedLink::SetUp();
        autopilot.SetCommandHandler([this](std::uint8_t cmd, std::span<const std::uint8_t> payload) {
            // A moduleIds value left empty lets the usual simulated reply through.
            if (cmd == command::ReadModuleIds && moduleIds)
                return std::optional<Bytes>(*moduleIds);
            return commands.Handle(cmd, payload);
        });
    }
    std::optional<Bytes> moduleIds;
};

QStringList Column(QTreeWidget* list, int column)
{
    QStringList cells;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        cells << list->topLevelItem(i)->text(column);
    return cells;
}

TEST_F(TestMenuDialogs, ModuleListNamesKnownCodesOnlyAndKeepsItsCellsAfterAShortReply)
{
    // Known codes get names, while codes 7 and 31 show empty cells and 0 shows "No module".
    moduleIds = Bytes{5, 1, 11, 7, 29, 0, 31};
    CMod_idDlg dialog(modem);
    dialog.show();
    auto* list = dialog.Item<QTreeWidget>(CMod_idDlg::List);
    EXPECT_EQ(Column(list, 0), (QStringList{"Internal MOD1", "Internal MOD2", "Internal MOD3", "External GPS",
                                            "External MOD", "External EX1", "External EX2"}));
    const QStringList shown{"IMU Invensense 11g 500°/s", "Peumatic Freescale", "ADC+IO", "", "OSD Dorn", "No module", ""};
    EXPECT_EQ(Column(list, 1), shown);
    dialogtest::Screenshot(dialog, "Mod_idDlg");

    // This reply has six bytes instead of seven, so the refresh reports Err = 3 and keeps every
    // cell as it was.
    moduleIds = Bytes{1, 1, 1, 1, 1, 1};
    dialog.Item<QPushButton>(CMod_idDlg::Refresh)->click();
    EXPECT_EQ(Column(list, 1), shown);
    EXPECT_EQ(dialog.GetDlgItemText(CMod_idDlg::Status), "Err = 3");
}

TEST_F(TestMenuDialogs, TimeSlotLoadsAreHalfAPercentPerMicrosecondForSlotsAndPer57ForLoops)
{
    // Slots 0 to 19 use value / 2 %, so 150 gives 75.0 %. Rows 20 and 21 use value / 57, so 5700
    // gives 100.0 % and 57 gives 1.0 %.
    EXPECT_EQ(CTimeSlotDlg::LoadText(0, 150), "75.0%");
    EXPECT_EQ(CTimeSlotDlg::LoadText(19, 200), "100.0%");
    EXPECT_EQ(CTimeSlotDlg::LoadText(20, 5700), "100.0%");
    EXPECT_EQ(CTimeSlotDlg::LoadText(21, 57), "1.0%");
}

TEST_F(TestMenuDialogs, TimeSlotDialogReadsBothPairsWithTelemetryOffAndResetsMaximaOnRequest)
{
    {
        CTimeSlotDlg dialog(modem);
        dialog.show();
        // The dialog switches telemetry off while it is open, and closing it switches telemetry
        // back on.
        EXPECT_FALSE(autopilot.TelemetryEnabled());
        auto* list = dialog.Item<QTreeWidget>(CTimeSlotDlg::List);
        ASSERT_EQ(list->topLevelItemCount(), 22);
        EXPECT_EQ(list->topLevelItem(20)->text(0), "Main loop");
        EXPECT_EQ(list->topLevelItem(21)->text(0), "Idle loop");
        for (int column = 1; column <= 4; ++column)
            EXPECT_FALSE(list->topLevelItem(5)->text(column).isEmpty()) << column;
        EXPECT_TRUE(list->topLevelItem(0)->text(1).endsWith(" us"));
        dialogtest::Screenshot(dialog, "TimeSlotDlg");

        autopilot.ClearRequests();
        dialog.Item<QCheckBox>(CTimeSlotDlg::ResetMax)->setChecked(true);
        dialog.Item<QPushButton>(CTimeSlotDlg::LoadMax)->click();
        ASSERT_EQ(RequestsOf(command::ReadTimeSlots), 1u);
        // With ResetMax checked, LoadMax sends a one-byte payload of 3.
        EXPECT_EQ(autopilot.Requests()[0].payload, Bytes{3});

        const QString before = list->topLevelItem(3)->text(1);
        const QString maximum = list->topLevelItem(3)->text(3);
        // A shortened reply leaves column 1 as it was and shows Err = 3. Dropping a reply for
        // every protocol attempt leaves the maxima and shows Err = 15.
        autopilot.ChangeReplyLengths(3, -2);
        dialog.Item<QPushButton>(CTimeSlotDlg::LoadCurrent)->click();
        EXPECT_EQ(list->topLevelItem(3)->text(1), before);
        EXPECT_EQ(dialog.GetDlgItemText(CTimeSlotDlg::Status), "Err = 3");
        autopilot.DropReplies(command::ReadTimeSlots, Protocol::Attempts);
        dialog.Item<QPushButton>(CTimeSlotDlg::LoadMax)->click();
        EXPECT_EQ(list->topLevelItem(3)->text(3), maximum);
        EXPECT_EQ(dialog.GetDlgItemText(CTimeSlotDlg::Status), "Err = 15") << "nothing answered";
        dialog.close();
        EXPECT_TRUE(autopilot.TelemetryEnabled());
    }

    // Aborting the telemetry switch leaves the cells empty; closing switches it on still.
    autopilot.DropReplies(command::TelemetryMode, 3);
    // All three TelemetryMode replies are dropped and Abort is chosen, so opening never reads the
    // slots and the cells stay empty.
    ui.answerNextBox(platform::BoxAnswer::Abort);
    CTimeSlotDlg dialog(modem);
    dialog.show();
    EXPECT_TRUE(dialog.Item<QTreeWidget>(CTimeSlotDlg::List)->topLevelItem(0)->text(1).isEmpty());
    // Telemetry is forced off, so the closing request can be seen even though its reply was not
    // needed.
    autopilot.SetTelemetryEnabled(false);
    autopilot.ClearRequests();
    dialog.close();
    ASSERT_TRUE(autopilot.WaitForRequests(1, std::chrono::seconds(2)));
    EXPECT_EQ(autopilot.Requests()[0].command, command::TelemetryMode);
    EXPECT_EQ(autopilot.Requests()[0].payload, Bytes{1});
}

TEST(AntennaTest, Binary16OfTheAltitudes)
{
    struct Case {
        float value;
        std::uint16_t bits;
    };
    // Binary16 examples: 1000 gives 0x63D0, 65504 gives 0x7BFF (the largest finite value), 1e6
    // overflows to infinity 0x7C00, and 1 + 2^-10 gives 0x3C01, one step above 1.
    for (const Case& c : {Case{0, 0x0000}, Case{1000, 0x63D0}, Case{1, 0x3C00}, Case{-2, 0xC000}, Case{0.5f, 0x3800},
                          Case{65504, 0x7BFF}, Case{1e6f, 0x7C00}, Case{1.0009765625f, 0x3C01}})
        EXPECT_EQ(CAntennaTestDlg::ToBinary16(c.value), c.bits) << c.value;
}

TEST_F(TestMenuDialogs, AntennaSendCarriesThePositionAndShowsTheAnswerOrErr)
{
    // The labels start from GPS 20, 52 and altitude 0.
    CAntennaTestDlg dialog(protocol);
    dialog.show();
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::GpsLabel), "Wsp GPS = 20.0000, 52.0000");
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::AltitudeLabel), "Wys. = 0 m");
    autopilot.ClearRequests();
    dialog.Item<QPushButton>(CAntennaTestDlg::Send)->click();
    ASSERT_TRUE(autopilot.WaitForRequests(2, std::chrono::seconds(2)));
    const auto requests = autopilot.Requests();
    // AntennaPosition carries 12 zero bytes. The ReadGps payload then starts with 52 and then 20,
    // the reverse of the label's order.
    EXPECT_EQ(requests[0].command, command::AntennaPosition);
    EXPECT_EQ(requests[0].payload, Bytes(12, 0));
    EXPECT_EQ(requests[1].command, command::ReadGps);
    ASSERT_EQ(requests[1].payload.size(), 17u);
    EXPECT_EQ(ReadFloat(requests[1].payload.data()), 52.0f);
    EXPECT_EQ(ReadFloat(requests[1].payload.data() + 4), 20.0f);
    EXPECT_TRUE(dialog.GetDlgItemText(CAntennaTestDlg::AnswerLabel).startsWith("Pan="));
    const QString base = dialog.GetDlgItemText(CAntennaTestDlg::BaseLabel);
    EXPECT_TRUE(base.startsWith("Wsp. bazy ="));

    // Setting the altitude slider to 0 shows 1000 m, and first slider 200 shows 100 and moves the
    // first GPS coordinate to 20.0100.
    dialog.Item<QSlider>(CAntennaTestDlg::AltitudeSlider)->setValue(0);
    dialog.Item<QSlider>(CAntennaTestDlg::FirstSlider)->setValue(200);
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::AltitudeLabel), "Wys. = 1000 m");
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::FirstLabel), "Szerokość = 100");
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::GpsLabel), "Wsp GPS = 20.0100, 52.0000");
    dialogtest::Screenshot(dialog, "AntennaTestDlg");
    autopilot.ClearRequests();
    autopilot.ChangeReplyLengths(3, -1);
    dialog.Item<QPushButton>(CAntennaTestDlg::Send)->click();
    ASSERT_TRUE(autopilot.WaitForRequests(2, std::chrono::seconds(2)));
    // The position payload now starts with 0x63D0, the binary16 of 1000 m. The shortened reply
    // gives Err = 3 and leaves the base label unchanged.
    EXPECT_EQ(ReadU16(autopilot.Requests()[0].payload.data()), 0x63D0);
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::AnswerLabel), "Err = 3");
    EXPECT_EQ(dialog.GetDlgItemText(CAntennaTestDlg::BaseLabel), base);
}

} // namespace
