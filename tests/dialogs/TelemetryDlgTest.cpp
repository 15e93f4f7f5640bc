/*
 * Checks the telemetry period dialog: its static link-load calculation, and its reading and
 * writing of four 32-byte period blocks plus two bytes at 232 over the simulated link. The
 * fixture's helpers pick a row, choose a frequency from combo 1162, and click buttons by id. Open
 * clears the opening reads, so later expectations see only the action under test. In the shown
 * cases, frequencies are 175 Hz divided by a row's period, and a period of 0 means the group is
 * off.
 */
#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/TelemetryDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QProgressBar>
#include <QTabBar>
#include <QTreeWidget>

namespace {

using dialogtest::DialogTest;
using platform::BoxAnswer;

class TelemetryDlgTest : public DialogTest {
protected:
    void Open()
    {
        dlg.show();
        autopilot.ClearRequests();
    }
    QTreeWidget* List() const { return dlg.Item<QTreeWidget>(1159); }
    void ChooseRow(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }
    void ChooseFrequency(const QString& text)
    {
        auto* combo = dlg.Item<QComboBox>(1162);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand to run
        // the dialog's handler.
        emit combo->activated(index);
    }
    void Click(int id) { dlg.Item<QAbstractButton>(id)->click(); }

    CTelemetryDlg dlg{modem, protocol};
};

// Group 0 costs 210 bits per frame: period 1 gives 175 Hz × 210 = 36750 b/s, which is 1276.04 % of
// 2880 b/s, and the percentage is not clamped. Turbo adds 11375 b/s whatever the periods, which is
// 2.28 % of 500000. Group 31 at period 175 sends 1 Hz × 4 bytes × 10 bits = 40 b/s.
TEST(CTelemetryDlgLoad, LinkLoadInSinglePrecision)
{
    struct Case {
        int group;
        std::uint16_t period;
        bool turbo;
        int rate;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, false, 500000, "0.00 % (0 b/s)"}, {0, 0, true, 500000, "2.28 % (11375 b/s)"},
        {0, 0, true, 115200, "9.87 % (11375 b/s)"}, {0, 1, false, 2880, "1276.04 % (36750 b/s)"},
        {31, 175, false, 500000, "0.01 % (40 b/s)"}, // an unlisted group counts its 4 bytes
    };
    for (const Case& c : cases) {
        // Every other group's period is 0, so only the chosen group and turbo count toward the
        // load.
        std::array<std::uint16_t, CTelemetryDlg::Groups> periods{};
        periods[static_cast<std::size_t>(c.group)] = c.period;
        const auto load = CTelemetryDlg::LinkLoad(periods, c.turbo, c.rate);
        EXPECT_EQ(clocale::Format("%.2f %% (%.0f b/s)", double(load.percent), double(load.bitsPerSecond)), c.text);
    }
}

// Row 0's period 35 gives 175 / 35 = 5.00 Hz, and row 1's period 0 gives 0.00 Hz. The load line is
// 15050 / 115200 = 13.06 %, and bar 1158 truncates it to 13.
TEST_F(TelemetryDlgTest, OpeningReadsTheFourBlocksAndTheTurboBytes)
{
    dlg.show();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"R104/32", "R136/32", "R168/32", "R200/32", "R232/2"}));
    EXPECT_EQ(dialogs::Cell(List(), 0, 0), "Dane z GPS 32-bit");
    EXPECT_EQ(dialogs::Cell(List(), 0, 1), "21");
    EXPECT_EQ(dialogs::Cell(List(), 0, 2), "5.00 Hz");
    EXPECT_EQ(dialogs::Cell(List(), 0, 3), "35");
    EXPECT_EQ(dialogs::Cell(List(), 1, 2), "0.00 Hz");
    EXPECT_EQ(dialogs::Cell(List(), 13, 3), "10");
    EXPECT_EQ(List()->topLevelItemCount(), 30);
    // Modem link at 115.2 kb/s: GPS 5 Hz, IMU 35 Hz, pneumatics 17.5 Hz, RC 17.5 Hz.
    // 1050 + 7700 + 2800 + 3500 b/s.
    EXPECT_EQ(dlg.GetDlgItemText(1161).toStdString(), "Zajetość łącza wynosi 13.06 % (15050 b/s)");
    EXPECT_EQ(dlg.Item<QProgressBar>(1158)->value(), 13);
    // Tab 1 switches the list to the USB periods, and row 13 there comes from the word at 104 + 26
    // = 130.
    dlg.Item<QTabBar>(1157)->setCurrentIndex(1);
    EXPECT_EQ(dlg.Item<QComboBox>(1282)->currentIndex(), 1); // USB turbo on
    // The USB periods of groups 0 to 27 lie on the altitude table.
    EXPECT_EQ(dialogs::Cell(List(), 13, 3), dialogs::FormatInt("%d", FramWord(104 + 2 * 13)));
}

TEST_F(TelemetryDlgTest, TheFrequencyEntryStoresItsOwnDivisor)
{
    // Each entry stores the divisor that produced its text rather than one computed back from the
    // rounded frequency. For example, 21.88 Hz stores 8 (175 / 8 = 21.875), and 0.01 Hz stores
    // 20000.
    const std::pair<const char*, int> cases[]
        = {{"58.33 Hz", 3}, {"17.50 Hz", 10}, {"21.88 Hz", 8}, {"29.17 Hz", 6}, {"0.01 Hz", 20000}, {"0 Hz", 0}};
    const int usbGps = FramWord(104);
    Open();
    for (const auto& [text, period] : cases) {
        ChooseRow(5);
        ChooseFrequency(text);
        EXPECT_EQ(dlg.Period(CTelemetryDlg::ModemLink, 5), period) << text;
        EXPECT_EQ(dialogs::Cell(List(), 5, 3), dialogs::FormatInt("%d", period)) << text;
    }
    ChooseFrequency("21.88 Hz");
    Click(platform::Dialog::IdOk);
    // OK writes every block and both turbo bytes, then sends C54 and C50:1. Row 5's modem period
    // lands at 168 + 10.
    EXPECT_EQ(
        Requests(), (std::vector<std::string>{"W104/32", "W136/32", "W168/32", "W200/32", "W232/2", "C54", "C50:1"}));
    EXPECT_EQ(FramWord(168 + 2 * 5), 8);
    EXPECT_EQ(FramWord(104), usbGps) << "the USB link kept its periods";
}

TEST_F(TelemetryDlgTest, TheLoadBarStopsAtItsMaximum)
{
    Open();
    auto* modemType = dlg.Item<QComboBox>(1160);
    // 15050 / 2880 = 522.57 %, which the text shows unclamped while bar 1158 stops at 100.
    modemType->setCurrentIndex(0); // "AC4868-250M 28,8kb/s", counted as 2880 b/s
    emit modemType->activated(0);
    EXPECT_EQ(dlg.GetDlgItemText(1161).toStdString(), "Zajetość łącza wynosi 522.57 % (15050 b/s)");
    EXPECT_EQ(dlg.Item<QProgressBar>(1158)->value(), 100);
}

// Choosing a row enables combo 1162 and shows that row's frequency, so period 0 on row 1 shows "0
// Hz".
TEST_F(TelemetryDlgTest, ChoosingARowSelectsItsFrequency)
{
    Open();
    ChooseRow(2);
    EXPECT_TRUE(dlg.Item<QComboBox>(1162)->isEnabled());
    EXPECT_EQ(dlg.Item<QComboBox>(1162)->currentText(), "35.00 Hz");
    ChooseRow(1);
    EXPECT_EQ(dlg.Item<QComboBox>(1162)->currentText(), "0 Hz");
}

// The block at 168 fails to read and Ignore leaves its rows at 0. OK then skips W168/32, so the
// periods stored there keep 35. The second box counts the one block left unwritten, and 0xA8 in
// the first box is address 168.
TEST_F(TelemetryDlgTest, ABlockThatCouldNotBeReadIsNotWrittenBack)
{
    FailFram(168);
    ui.answerNextBox(BoxAnswer::Ignore);
    dlg.show();
    EXPECT_EQ(dialogs::Cell(List(), 0, 3), "0");
    autopilot.ClearRequests();
    ui.answerNextBox(BoxAnswer::Ok);
    Click(platform::Dialog::IdOk);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W104/32", "W136/32", "W200/32", "W232/2", "C54", "C50:1"}));
    EXPECT_EQ(FramWord(168), 35) << "the modem periods 0-15 survive";
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Błąd odczytu z FRAM pod adresem: 0xA8");
    EXPECT_EQ(ui.boxes[1].text, "Nie zapisano do FRAM 1 bloków konfiguracji telemetrii.");
}

// Abort after the failed second read stops all further reads and leaves the list cells empty.
TEST_F(TelemetryDlgTest, AbortEndsTheReading)
{
    FailFram(136);
    ui.answerNextBox(BoxAnswer::Abort);
    dlg.show();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"R104/32", "R136/32"}));
    EXPECT_EQ(dialogs::Cell(List(), 0, 3), "");
}

TEST_F(TelemetryDlgTest, WriteFailuresAreToldOnceAndTheDialogCloses)
{
    Open();
    // The second argument marks the failure for this address's write, as the single box below
    // reports.
    FailFram(200, true);
    ui.answerNextBox(BoxAnswer::Ok);
    Click(platform::Dialog::IdOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Nie zapisano do FRAM 1 bloków konfiguracji telemetrii.");
    EXPECT_FALSE(dlg.isVisible());
}

// Init zeroes every period from 104 to 231 and writes the four blocks and C54 at once, without
// waiting for OK. The turbo bytes at 232 are neither written nor changed.
TEST_F(TelemetryDlgTest, InitialiseZeroesAndWritesEveryPeriodAtOnce)
{
    Open();
    Click(1184);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W104/32", "W136/32", "W168/32", "W200/32", "C54"}));
    for (int address = 104; address < 232; address += 2)
        ASSERT_EQ(FramWord(address), 0) << address;
    EXPECT_EQ(FramByte(233), 1) << "turbo bytes untouched";
    EXPECT_EQ(dialogs::Cell(List(), 0, 2), "0.00 Hz");
}

TEST_F(TelemetryDlgTest, Screenshot)
{
    dlg.show();
    ChooseRow(2);
    dialogtest::SaveScreenshot(dlg, "TelemetryDlg");
}

} // namespace
