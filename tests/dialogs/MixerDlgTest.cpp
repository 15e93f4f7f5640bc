/*
 * Checks the motor geometry dialog against a simulated autopilot memory. Each of twelve motors is
 * held as two 4-byte floats, one at 512 + 4·i and one at 560 + 4·i. Opening reads them into angle
 * and length edits, a preset fills the edits, and saving writes every motor that was read followed
 * by the C55 command. CMixerDlg::Layout turns angles and lengths into a drawing scale and rotor
 * positions, and skips lengths that are not positive finite numbers.
 */
#include "dialogs/MixerDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <cmath>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

// The dialog reads each motor's pair together: R512, R560, then R516, R564, and so on up to R556
// and R604.
std::vector<std::string> ExpectedReads()
{
    std::vector<std::string> reads;
    for (int i = 0; i < 12; ++i) {
        reads.push_back("R" + std::to_string(512 + 4 * i) + "/4");
        reads.push_back("R" + std::to_string(560 + 4 * i) + "/4");
    }
    return reads;
}

class MixerDlgTest : public DialogTest {
protected:
    // Showing the dialog performs the full read; clearing afterwards leaves only the requests a
    // test triggers.
    void Open()
    {
        dlg.show();
        autopilot.ClearRequests();
    }
    void ChoosePreset(int row)
    {
        auto* list = dlg.Item<QTreeWidget>(1323);
        list->setCurrentItem(list->topLevelItem(row));
    }
    QString Text(int id) const { return dlg.GetDlgItemText(id); }
    void Click(int id) { dlg.Item<QAbstractButton>(id)->click(); }

    CMixerDlg dlg{modem, protocol};
};

TEST_F(MixerDlgTest, OpeningReadsTheTwelveArms)
{
    // A zero X marks motor 2 as absent, so both its edits show 0.0 whatever its Y holds.
    SetFramFloat(516, 0); // motor 2: X exactly 0 is an absent motor, whatever Y says
    // With X at 1e-6 and Y at 200, the angle comes out as 90.0 and the length as 200.0.
    SetFramFloat(520, 1e-6f); // motor 3 at 90°
    SetFramFloat(568, 200);
    dlg.show();
    EXPECT_EQ(Requests(), ExpectedReads());
    EXPECT_EQ(Text(1298), "45.0");
    EXPECT_EQ(Text(1310), "250.0");
    EXPECT_EQ(Text(1299), "0.0");
    EXPECT_EQ(Text(1311), "0.0");
    EXPECT_EQ(Text(1300), "90.0");
    EXPECT_EQ(Text(1312), "200.0");
    EXPECT_EQ(Text(1301), "-45.0");
    EXPECT_EQ(Text(1309), "0.0");
    EXPECT_EQ(Text(1322), "0.0");
}

TEST_F(MixerDlgTest, APresetIsSavedAsArmComponentsThenApplied)
{
    Open();
    ChoosePreset(0);
    EXPECT_EQ(Text(1301), "-45.0");
    EXPECT_EQ(Text(1313), "250.0");
    // Saving writes all 24 floats in the same interleaved order as the read, then sends C55.
    Click(1318);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back("W" + std::to_string(512 + 4 * i) + "/4");
        expected.push_back("W" + std::to_string(560 + 4 * i) + "/4");
    }
    expected.push_back("C55");
    EXPECT_EQ(Requests(), expected);
    // Motor 1 at 45° and 250 is stored as two components of 250·cos 45° ≈ 176.78.
    EXPECT_NEAR(FramFloat(512), 176.78f, 0.01);
    EXPECT_NEAR(FramFloat(560), 176.78f, 0.01);
    // Motors the preset leaves out are stored with X exactly 0.
    EXPECT_EQ(FramFloat(528), 0.0f);

    // After saving and clicking 1125, motor 2 still reads back at 90° with length 250, so its
    // stored X is not 0 and it is not taken for an absent motor.
    ChoosePreset(1); // "Quadrokopter +": motor 2 at exactly 90°
    Click(1318);
    Click(1125);
    EXPECT_EQ(Text(1299), "90.0");
    EXPECT_EQ(Text(1311), "250.0");
    EXPECT_NE(FramFloat(516), 0.0f);
}

TEST_F(MixerDlgTest, EditsTakeThePointOnly)
{
    Open();
    // Only a point counts as the decimal separator: "12,5" is read up to the comma and gives 12.
    TypeInto(dlg.GetDlgItem(1298), "12,5");
    EXPECT_FLOAT_EQ(dlg.Angle(0), 12);
    TypeInto(dlg.GetDlgItem(1319), "99.5");
    EXPECT_FLOAT_EQ(dlg.Length(8), 99.5f);
}

TEST_F(MixerDlgTest, MotorsNeverReadAreNotWritten)
{
    // The read of motor 4's X fails; answering Abort stops the read, so motors 4 to 12 are never
    // read.
    FailFram(524);
    ui.answerNextBox(BoxAnswer::Abort);
    dlg.show();
    EXPECT_EQ(Text(1298), "") << "an Abort leaves the edits";
    autopilot.ClearRequests();
    ui.answerNextBox(BoxAnswer::Ok);
    Click(1318);
    const auto requests = Requests();
    // Only motors 1 to 3 are written, six floats ending with W568, followed by C55.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[5], "W568/4");
    EXPECT_EQ(requests[6], "C55");
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(
        ui.boxes[1].text, "Nie odczytano silników 4, 5, 6, 7, 8, 9, 10, 11, 12; ich geometria nie została zapisana.");
    EXPECT_NEAR(FramFloat(524), 176.78f, 0.01) << "motor 4 kept its stored arm";
}

TEST(CMixerDlgLayout, ScaleRotorsAndBadLengths)
{
    std::array<float, 12> angles{};
    std::array<float, 12> lengths{};
    auto drawing = CMixerDlg::Layout(angles, lengths);
    // With no usable length the scale is 290/240; with a longest length of 250 it becomes
    // 290/(2·250 + 240) = 290/740.
    EXPECT_DOUBLE_EQ(drawing.scale, 290.0 / 240);
    EXPECT_TRUE(drawing.rotors.empty());

    // NaN, infinity, a negative length and zeros give no rotor, leaving only motors 1 and 12.
    lengths = {250, NAN, INFINITY, -10, 0, 0, 0, 0, 0, 0, 0, 130};
    angles[0] = 90;
    angles[11] = 180;
    drawing = CMixerDlg::Layout(angles, lengths);
    EXPECT_DOUBLE_EQ(drawing.scale, 290.0 / 740);
    EXPECT_EQ(drawing.rotorRadius, 47);
    ASSERT_EQ(drawing.rotors.size(), 2u);
    // Motor 1 at 90° lies to the right of the centre (385, 155): 250·290/740 ≈ 97.97, truncated to
    // 97; motor 12 at 180° lies below it: 130·290/740 ≈ 50.9, giving 50.
    EXPECT_EQ(drawing.rotors[0].centre, QPoint(385 + 97, 155));
    EXPECT_EQ(drawing.rotors[1].motor, 12);
    EXPECT_EQ(drawing.rotors[1].centre, QPoint(385, 155 + 50));
    EXPECT_TRUE(drawing.rotors[1].clockwiseArrowOnLeft);
    EXPECT_FALSE(drawing.rotors[0].clockwiseArrowOnLeft);
}

TEST_F(MixerDlgTest, Screenshot)
{
    dlg.show();
    ChoosePreset(3);
    TypeInto(dlg.GetDlgItem(1306), "0");
    TypeInto(dlg.GetDlgItem(1319), "200");
    TypeInto(dlg.GetDlgItem(1307), "180");
    TypeInto(dlg.GetDlgItem(1320), "200");
    dialogtest::SaveScreenshot(dlg, "MixerDlg");
}

} // namespace
