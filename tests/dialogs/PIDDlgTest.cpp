/*
 * Checks the PID settings dialog against a simulated autopilot memory. Opening reads every field
 * in a fixed order, shows out-of-range or erased values as defaults and remembers which reads
 * failed. Save writes only values the user changed, plus filter bytes the sliders have drawn, then
 * sends C55. Failed reads keep their fields out of later writes, failed writes are counted into
 * one summary box, and a bad PWM entry blocks the whole save. Closing sends C50:1, and the export
 * writes a text file that is compared against a golden fixture.
 */
#include "dialogs/PIDDlg.h"
#include "tests/dialogs/DialogTestEnv.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QSlider>
#include <QTabBar>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

std::vector<std::string> ExpectedReadAll()
{
    // Five leading reads, then for each of twelve PIDs four floats at 768 + 16·i, a float at 992 +
    // 4·i and a byte at 960 + i, then the fixed tail.
    std::vector<std::string> expected = {"R988/2", "R984/2", "R986/2", "R990/2", "R693/4"};
    for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < 4; ++k)
            expected.push_back("R" + std::to_string(768 + 16 * i + 4 * k) + "/4");
        expected.push_back("R" + std::to_string(992 + 4 * i) + "/4");
        expected.push_back("R" + std::to_string(960 + i) + "/1");
    }
    for (const char* tail : {"R972/4", "R676/1", "R688/1", "R668/4", "R672/4", "R680/4", "R684/4"})
        expected.push_back(tail);
    return expected;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PIDDlgTest : public DialogTest {
protected:
    // Opens the dialog (it reads everything) and forgets the opening's requests.
    void Open()
    {
        dlg.show();
        autopilot.ClearRequests();
    }
    // Lets the shown dialog paint, as it does before a user can click anything.
    void Draw()
    {
        // The dialog must be exposed before update and processEvents can run its paint handler,
        // which is where the filter sliders mark their bytes as drawn.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.update();
        QCoreApplication::processEvents();
    }
    QString Text(int id) const { return dlg.GetDlgItemText(id); }
    QAbstractButton* ButtonOf(int id) const { return dlg.Item<QAbstractButton>(id); }

    CPIDDlg dlg{modem, protocol};
};

TEST_F(PIDDlgTest, OpeningReadsEveryFieldInItsOrderAndShowsTheRollTab)
{
    dlg.show();
    EXPECT_EQ(Requests(), ExpectedReadAll());
    EXPECT_EQ(Text(1198), "0.5000"); // roll rate Kp
    EXPECT_EQ(Text(1201), "1.5000"); // roll angle Kp (PID 4)
    EXPECT_EQ(Text(1202), "20.0");
    // An SP gain of 0.5 is shown multiplied by 100, as 50.00.
    EXPECT_EQ(Text(1207), "50.00"); // SP gain 0.5
    EXPECT_EQ(Text(1267), "SP gain=0.50");
    EXPECT_EQ(Text(1257), "Setpoint at full stick in [°/s]");
    EXPECT_EQ(Text(1258), "Setpoint at full stick in [°]");
    // The derivative filter time is 10 / 175 = 0.0571…, shown to three decimals.
    EXPECT_EQ(Text(1272), "Derivative filter time = 0.057 s"); // 10 / 175
    EXPECT_EQ(dlg.Item<QSlider>(1269)->value(), 14);
    EXPECT_EQ(Text(1241), "1150");
    EXPECT_EQ(Text(1359), "1100");
    EXPECT_EQ(Text(1260), "5.8");
    EXPECT_EQ(dlg.Item<QComboBox>(1249)->currentText(), "Roll rate PID: Proportional gain");
    EXPECT_EQ(dlg.Item<QComboBox>(1252)->currentText(), "Hover PPM");
    EXPECT_TRUE(ButtonOf(1237)->isChecked()); // roll "Stable"
    EXPECT_EQ(dlg.Item<QComboBox>(1249)->count(), 50);
    EXPECT_EQ(dlg.Item<QComboBox>(1249)->itemText(2), "Roll rate PID: Integral time ");
}

TEST_F(PIDDlgTest, OutOfRangeAndErasedValuesShowTheirDefaults)
{
    SetFramFloat(768, 2000); // Kp above 1000
    SetFramFloat(780, 150); // Il above 100
    SetFramFloat(992, 0); // SP gain below 0.0001
    // Four 0xFF bytes form a NaN float, so PID 4's Kp falls back to its default of 1.0000.
    SetFramBytes(768 + 16 * 4, {0xFF, 0xFF, 0xFF, 0xFF}); // erased: NaN
    SetFramFloat(992 + 4 * 7, 0); // altitude SP gain
    dlg.show();
    EXPECT_EQ(Text(1198), "1.0000");
    EXPECT_EQ(Text(1202), "23.0");
    EXPECT_EQ(Text(1207), "100.00");
    EXPECT_EQ(Text(1201), "1.0000");
    dlg.Item<QTabBar>(1197)->setCurrentIndex(3);
    EXPECT_EQ(Text(1208), "95.00");
}

TEST_F(PIDDlgTest, SaveWritesTheFilterBytesTheSlidersHaveDrawn)
{
    Open();
    Draw();
    // Only the roll rate and roll angle filter bytes have been drawn, so only they are written,
    // and the save ends in one beep.
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W960/1", "W964/1", "C55"})) << "roll rate and roll angle";
    EXPECT_EQ(FramByte(960), 10);
    EXPECT_EQ(FramByte(964), 14);
    EXPECT_EQ(ui.beeps.size(), 1u);

    autopilot.ClearRequests();
    // Drawn flags are cleared by the write, so a second save sends nothing.
    ButtonOf(1203)->click();
    EXPECT_TRUE(Requests().empty()) << "nothing drawn since the last save";

    // Switching to tab 3 draws other sliders, whose bytes sit at 963 and 967.
    dlg.Item<QTabBar>(1197)->setCurrentIndex(3); // "Alti": climb rate and altitude
    Draw();
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W963/1", "W967/1", "C55"}));
}

TEST_F(PIDDlgTest, AFilterByteWhoseReadFailedIsWrittenOnlyOnceTheUserSetsIt)
{
    FailFram(960);
    Open();
    Draw();
    ButtonOf(1203)->click();
    // The byte whose read failed is skipped even though it was drawn; the memory keeps 10.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W964/1", "C55"}));
    EXPECT_EQ(FramByte(960), 10);

    autopilot.ClearRequests();
    // Moving its slider counts as a user edit, so the byte is written from then on.
    dlg.Item<QSlider>(1270)->setValue(20);
    Draw();
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W960/1", "W964/1", "C55"}));
    EXPECT_EQ(FramByte(960), 20);
}

TEST_F(PIDDlgTest, APwmValueNoWordHoldsIsRefusedAndNothingIsWritten)
{
    Open();
    // Negative, too large, far too large and just-too-large values all fall outside a 16-bit word.
    for (const char* typed : {"-5", "70000", "99999999999", "65536"}) {
        SCOPED_TRACE(typed);
        ui.boxes.clear();
        // A valid Kp edit is typed beside the bad PWM value to show that refusal blocks every
        // write of the save.
        TypeInto(dlg.GetDlgItem(1198), "0,75"); // a good edit beside it is not written either
        TypeInto(dlg.GetDlgItem(1248), typed);
        ui.answerNextBox(BoxAnswer::Ok);
        ButtonOf(1203)->click();
        EXPECT_TRUE(Requests().empty());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Please enter an integer between 0 and 65535.");
        EXPECT_EQ(FramWord(990), 1900);
        ui.answerNextBox(BoxAnswer::Ok);
        // Save and exit is refused the same way and leaves the dialog open.
        ButtonOf(platform::Dialog::IdOk)->click();
        EXPECT_TRUE(dlg.isVisible()) << "Save and exit stays open";
        EXPECT_TRUE(Requests().empty());
    }
    // 65535 is the largest value accepted; it is written together with the Kp edit still pending.
    TypeInto(dlg.GetDlgItem(1248), "65535");
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W768/4", "W990/2", "C55"}));
    EXPECT_EQ(FramWord(990), 65535);
}

TEST_F(PIDDlgTest, SaveWritesOnlyTheEditedValuesThenAppliesThem)
{
    Open();
    // Each value is written once, in the order 768, 960, 1008, 990, 693, and C55 comes last.
    TypeInto(dlg.GetDlgItem(1198), "0,75"); // decimal comma
    // A setpoint typed as 40 is stored as a gain of 0.4 at 1008, PID 4's gain slot (992 + 4·4).
    TypeInto(dlg.GetDlgItem(1208), "40"); // roll angle setpoint: gain 0.4
    dlg.Item<QSlider>(1270)->setValue(35);
    TypeInto(dlg.GetDlgItem(1248), "1950");
    TypeInto(dlg.GetDlgItem(1260), "6,5");
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W768/4", "W960/1", "W1008/4", "W990/2", "W693/4", "C55"}));
    EXPECT_FLOAT_EQ(FramFloat(768), 0.75f);
    EXPECT_EQ(FramByte(960), 35);
    EXPECT_FLOAT_EQ(FramFloat(1008), 0.4f);
    EXPECT_EQ(FramWord(990), 1950);
    EXPECT_FLOAT_EQ(FramFloat(693), 6.5f);
    EXPECT_EQ(ui.beeps.size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());

    autopilot.ClearRequests();
    ButtonOf(1203)->click();
    EXPECT_TRUE(Requests().empty()) << "flags are cleared by the write";
}

TEST_F(PIDDlgTest, PositionAndSpeedModesAreWrittenForRollAndPitchTogether)
{
    struct Case {
        int tab;
        int modeId;
        std::vector<int> bytes;
    };
    // The fixture starts with the mode bytes 3, 3, 2, 1 at 972 to 975; each case shows which of
    // them a single mode click changes.
    const Case cases[] = {
        {0, 1355, {5, 5, 2, 1}}, // "GPS position" on Roll
        {1, 1256, {4, 4, 2, 1}}, // "GPS speed" on Pitch while roll is Stable
        {5, 1236, {3, 2, 2, 1}}, // "Acro" on PosY changes the pitch byte
        {3, 1354, {3, 3, 2, 0}}, // "Reg OFF" on Alti
    };
    for (const Case& c : cases) {
        // Reloads the fixture and rereads, so each case starts from the same bytes.
        sim::LoadConfigFixture(commands);
        dlg.ReadAll();
        dlg.Item<QTabBar>(1197)->setCurrentIndex(c.tab);
        ButtonOf(c.modeId)->click();
        ButtonOf(1203)->click();
        EXPECT_EQ((std::vector<int>{FramByte(972), FramByte(973), FramByte(974), FramByte(975)}), c.bytes) << c.tab;
    }
}

TEST_F(PIDDlgTest, ModeButtonsEnableTheGroupsAndPositionTabsShowTheRollByte)
{
    Open();
    // Acro enables the edit at 1198 and disables the one at 1201; Manual disables 1198 as well.
    ButtonOf(1236)->click(); // Acro
    EXPECT_TRUE(dlg.GetDlgItem(1198)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1201)->isEnabled());
    ButtonOf(1255)->click(); // Manual
    EXPECT_FALSE(dlg.GetDlgItem(1198)->isEnabled());
    // The PosX tab follows the roll mode byte, so it shows Manual and shows PID 8's Kp of 2.5000.
    dlg.Item<QTabBar>(1197)->setCurrentIndex(4); // PosX follows the roll byte, now Manual
    EXPECT_TRUE(ButtonOf(1255)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(1198)->isEnabled());
    EXPECT_EQ(Text(1198), "2.5000"); // PID 8
}

TEST_F(PIDDlgTest, AModeChangeIsNotWrittenWhenTheModesCouldNotBeRead)
{
    // With the mode bytes unread, no mode button is checked and a mode change is counted as
    // unwritten instead of writing zeros.
    FailFram(972);
    dlg.show();
    EXPECT_FALSE(ButtonOf(1237)->isChecked());
    autopilot.ClearRequests();
    ui.answerNextBox(BoxAnswer::Ok);
    ButtonOf(1256)->click();
    ButtonOf(1203)->click();
    EXPECT_EQ(Requests(), std::vector<std::string>{});
    EXPECT_EQ(FramByte(973), 3) << "pitch, yaw and altitude must not become 0";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Nie zapisano do FRAM 1 wartości.");
}

TEST_F(PIDDlgTest, AbortInAReadStopsReadingAndLeavesTheScreen)
{
    // Address 772 is the second float of PID 0, shown in the box as 0x304; after Abort, reading
    // stops there.
    FailFram(772);
    ui.answerNextBox(BoxAnswer::Abort);
    dlg.show();
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "R772/4");
    // Seven requests were sent: the five leading reads, 768 and the failing 772.
    EXPECT_EQ(requests.size(), 7u) << "four words, a float, Kp, and Ti";
    EXPECT_EQ(Text(1198), "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Błąd odczytu z FRAM pod adresem: 0x304");
}

TEST_F(PIDDlgTest, FailedWritesAreCountedAndReportedOnceAfterTheSave)
{
    Open();
    TypeInto(dlg.GetDlgItem(1198), "2");
    dlg.Item<QSlider>(1270)->setValue(50);
    FailFram(768, true);
    FailFram(960, true);
    // The first failure is answered with Abort; the save goes on, writing 988, and the second
    // failure shows no box of its own, so only the summary of 2 values follows.
    ui.answerNextBox(BoxAnswer::Abort); // an Abort does not stop the save
    ui.answerNextBox(BoxAnswer::Ok);
    TypeInto(dlg.GetDlgItem(1241), "1200");
    ButtonOf(1203)->click();
    EXPECT_EQ(FramWord(988), 1200);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Błąd zapisu do FRAM pod adresem: 0x300");
    EXPECT_EQ(ui.boxes[1].text, "Nie zapisano do FRAM 2 wartości.");
    EXPECT_EQ(Requests().back(), "C55");
}

TEST_F(PIDDlgTest, EnterInAnEditPressesNoButton)
{
    Open();
    TypeInto(dlg.GetDlgItem(1198), "3");
    // Return in an edit must not trigger a default button, since a click there could write to the
    // autopilot.
    QTest::keyClick(dlg.GetDlgItem(1198), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(Requests().empty()) << "no default button may write to the autopilot";
}

TEST_F(PIDDlgTest, ClosingSwitchesTelemetryOn)
{
    // Both Cancel and OK send C50:1 and nothing else.
    for (int button : {platform::Dialog::IdCancel, platform::Dialog::IdOk}) {
        dlg.show();
        autopilot.ClearRequests();
        ButtonOf(button)->click();
        EXPECT_EQ(Requests(), std::vector<std::string>{"C50:1"}) << button;
    }
}

TEST_F(PIDDlgTest, ExportWritesTheGoldenFileWithUnsavedEdits)
{
    // Pitch mode byte 9 has no name, and the export writes it as "Unknown(9)".
    SetFramBytes(973, {9}); // a pitch mode no name stands for
    Open();
    // The export uses the unsaved edit, which the golden file includes.
    TypeInto(dlg.GetDlgItem(1199), "0,125");
    const std::string path = (dir.Com(0) + "-Config_PID.txt");
    ui.chooseNextFile(path);
    ButtonOf(1333)->click();
    ASSERT_EQ(ui.saveDialogs.size(), 1u);
    EXPECT_EQ(ui.saveDialogs[0].initialPath, "Config_PID.txt");
    const std::string text = ReadFile(path);
    const std::string golden = ReadFile(std::string(QBRGS_FIXTURES_DIR) + "/dialogs/Config_PID.txt");
    const auto firstLineEnd = text.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos);
    // The library's build date in the compiler's form, e.g. "Oct 29 2013" or "Dec  5 2026".
    EXPECT_TRUE(std::regex_match(text.substr(0, firstLineEnd),
        std::regex("Quelbrand PID settings: QBR sim\t@ [A-Z][a-z]{2} [ 123][0-9] [0-9]{4}")))
        << text.substr(0, firstLineEnd);
    // Everything after the first line must match the golden file byte for byte, with LF endings
    // only.
    EXPECT_EQ(text.substr(firstLineEnd), golden.substr(golden.find('\n')));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("Pith PID mode = Unknown(9)\n"), std::string::npos);
    EXPECT_NE(text.find("SP = 50.0 \xB0/s"), std::string::npos);
    EXPECT_FALSE(ButtonOf(1237)->isChecked() && dlg.Item<QTabBar>(1197)->currentIndex() == 1);
}

TEST_F(PIDDlgTest, ExportBeyondAFileSizeLimitIsShownAndKeepsTheOldFile)
{
    Open();
    testsupport::TempFolder folder;
    const auto path = folder / "Config_PID.txt";
    const std::string old = "Quelbrand PID settings: old\n";
    testsupport::WriteFileBytes(path, old);
    // No thread of the link may run at the fork: the child starts its own.
    protocol.Stop();
    autopilot.Stop();
    for (const std::uint64_t limit : {0, 1000}) {
        // The child process brings up its own link threads, limits its file size and runs the
        // export; its report joins each box caption and text, then the last request.
        const auto outcome = testsupport::RunInChild([&] {
            if (!autopilot.Start(ComNumber) || protocol.Start(ComNumber, 115200) != linkstatus::Ok)
                return std::string("no link");
            testsupport::LimitFileSize(limit);
            ui.chooseNextFile(path.string());
            ui.answerNextBox(BoxAnswer::Ok);
            ButtonOf(1333)->click();
            std::string report;
            for (const auto& box : ui.boxes)
                report += box.caption + ": " + box.text + "|";
            return report + Requests().back();
        });
        // The export refuses the write with one error box under both limits, and C65 is still sent
        // as the last request.
        EXPECT_EQ(outcome.report, "Błąd!: Nie można zapisać pliku " + path.string() + ":\n"
                                      + testsupport::FileTooLargeText() + "|C65")
            << limit;
        // The old file keeps its bytes, and no other file appears in the folder.
        EXPECT_EQ(testsupport::FileBytes(path), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"Config_PID.txt"}) << limit;
    }
}

TEST_F(PIDDlgTest, Screenshot)
{
    dlg.show();
    dialogtest::SaveScreenshot(dlg, "PIDDlg");
}

} // namespace
