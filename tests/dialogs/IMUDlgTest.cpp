/*
 * Tests the IMU calibration dialog on the simulated autopilot: its offset and gain math, the FRAM
 * reads on opening, measuring faces from fixed IMU replies, and writing the results and the option
 * byte. It also checks the telemetry commands sent on open and on OK. Controls are reached by
 * their numeric dialog IDs, and requests are compared in the test environment's text form.
 */
#include "dialogs/DialogWidgets.h"
#include "dialogs/IMUDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTreeWidget>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

// Six floats packed by WriteFloat at 4-byte steps, the payload a ReadImuData reply carries.
std::vector<std::uint8_t> Imu(std::array<float, 6> values)
{
    std::vector<std::uint8_t> bytes(24);
    for (std::size_t i = 0; i < 6; ++i)
        WriteFloat(&bytes[4 * i], values[i]);
    return bytes;
}

class IMUDlgTest : public DialogTest {
protected:
    void Open()
    {
        // Clears the reads made while opening, so a test sees only its own requests.
        dlg.show();
        autopilot.ClearRequests();
    }
    void Measure(int face, std::array<float, 6> values)
    {
        // Every ReadImuData reply now carries these values; the face button's ID is 1131 plus the
        // face.
        commands.SetFixedReply(command::ReadImuData, Imu(values));
        dlg.Item<QAbstractButton>(1131 + face)->click();
    }
    QString Stat(int sensor, int face) const { return dialogs::Cell(dlg.Item<QTreeWidget>(1137), sensor, face + 1); }
    QString Result(int row, int column) const { return dialogs::Cell(dlg.Item<QTreeWidget>(1140), row, column); }
    void Click(int id) { dlg.Item<QAbstractButton>(id)->click(); }

    CIMUDlg dlg{modem, protocol};
};

TEST(CIMUDlgMath, AccelerometerAndGyroscopeCalibration)
{
    // 1.02 and -0.98 give offset 0.02 and gain 1, which fits half their sum and half their
    // difference.
    const auto [offset, gain] = CIMUDlg::AccelCalibration(1.02f, -0.98f);
    EXPECT_NEAR(offset, 0.02f, 1e-6);
    EXPECT_NEAR(gain, 1.0f, 1e-6);
    // Equal readings have no spread, and the gain falls back to 1.
    EXPECT_EQ(CIMUDlg::AccelCalibration(0.3f, 0.3f).second, 1.0f);
    // With readings of 60 and -60 the gain is rate / 60, so 120 gives 2.
    struct Case {
        float rate;
        float gain;
    };
    // Only 60 < rate < 300 computes a gain.
    for (const Case& c : {Case{0, 1}, Case{60, 1}, Case{300, 1}, Case{120, 2}, Case{299, 299.0f / 60}})
        EXPECT_FLOAT_EQ(CIMUDlg::GyroGain(60, -60, c.rate), c.gain) << c.rate;
}

TEST_F(IMUDlgTest, OpeningSwitchesTelemetryOffAndReadsTheConfiguration)
{
    SetFramFloat(1296, 1.5f); // accelerometer gain Y above 1.4
    SetFramFloat(1284, 0.5f); // offset Y exactly at the open range's end
    SetFramBytes(1288, {0xFF, 0xFF, 0xFF, 0xFF});
    dlg.show();
    // C50:0 comes first and switches telemetry off; then each calibration float is read, and last
    // the option byte at 689.
    EXPECT_EQ(Requests(),
        (std::vector<std::string>{"C50:0", "R1280/4", "R1284/4", "R1288/4", "R1304/4", "R1308/4", "R1312/4", "R1292/4",
            "R1296/4", "R1300/4", "R1316/4", "R1320/4", "R1324/4", "R689/1"}));
    EXPECT_EQ(Result(0, 1), "0.010");
    EXPECT_EQ(Result(1, 1), "0.000");
    EXPECT_EQ(Result(2, 1), "0.000");
    EXPECT_EQ(Result(1, 3), "1.000");
    EXPECT_EQ(Result(3, 1), "-0.500");
    EXPECT_EQ(dlg.GetDlgItemText(1233), "1.020");
    // The calibration write button 1139 stays disabled until both Z faces are measured.
    EXPECT_FALSE(dlg.Item<QCheckBox>(1341)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(1139)->isEnabled());
}

TEST_F(IMUDlgTest, OppositeZFacesGiveTheAccelerometerAndZPlusTheGyroOffsets)
{
    Open();
    Measure(CIMUDlg::ZPlus, {0.01f, -0.02f, 1.02f, 0.5f, -0.25f, 0.125f});
    EXPECT_EQ(Stat(2, CIMUDlg::ZPlus), "1.020");
    // Z+ alone gives the gyro offsets and enables 1230, which writes them.
    EXPECT_EQ(Result(3, 2), "0.500");
    EXPECT_TRUE(dlg.GetDlgItem(1230)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1139)->isEnabled());
    Measure(CIMUDlg::ZMinus, {0.01f, -0.02f, -0.98f, 0.5f, -0.25f, 0.125f});
    // With Z- measured too, the result is offset 0.02 and gain 1, as in the math test.
    EXPECT_EQ(Result(2, 2), "0.020");
    EXPECT_EQ(Result(2, 4), "1.000");
    EXPECT_EQ(Result(5, 4), "1.0000") << "rate 0 makes every computed gyro gain 1";
    EXPECT_TRUE(dlg.GetDlgItem(1139)->isEnabled());

    autopilot.ClearRequests();
    // 1139 writes the accelerometer offset and gain, 1230 the three gyro offsets; each write ends
    // with C51:0.
    Click(1139);
    Click(1230);
    EXPECT_EQ(Requests(),
        (std::vector<std::string>{"W1288/4", "W1300/4", "C51:0", "W1304/4", "W1308/4", "W1312/4", "C51:0"}));
    EXPECT_NEAR(FramFloat(1288), 0.02f, 1e-6);
    EXPECT_NEAR(FramFloat(1300), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(FramFloat(1308), -0.25f);
    // The written gyro offset is shown back in the results.
    EXPECT_EQ(Result(4, 1), "-0.250");
}

TEST_F(IMUDlgTest, IgnoredSamplesDoNotCountAndAnAbortedFaceKeepsTheStoredMeans)
{
    Open();
    // Three dropped replies make one sample fail; Ignore leaves it out of the mean.
    autopilot.DropReplies(command::ReadImuData, 3);
    ui.answerNextBox(BoxAnswer::Ignore);
    Measure(CIMUDlg::ZPlus, {0, 0, 1.02f, 0, 0, 0});
    EXPECT_EQ(Stat(2, CIMUDlg::ZPlus), "1.020") << "99 good samples divided by 99";

    autopilot.DropReplies(command::ReadImuData, 3);
    ui.answerNextBox(BoxAnswer::Abort);
    // Abort keeps the earlier Z+ means, not the 5 measured now.
    Measure(CIMUDlg::ZPlus, {0, 0, 5, 0, 0, 0});
    EXPECT_EQ(Stat(2, CIMUDlg::ZPlus), "1.020");
    Measure(CIMUDlg::ZMinus, {0, 0, -0.98f, 0, 0, 0});
    EXPECT_EQ(Result(2, 2), "0.020") << "the aborted face left the Z+ means alone";
}

TEST_F(IMUDlgTest, GyroGainsFollowTheCalibrationRateAndAZeroGainIsNeverWritten)
{
    Open();
    // Rate 120 raises no box.
    TypeInto(dlg.GetDlgItem(1142), "120");
    dlg.ValidateInputs();
    EXPECT_TRUE(ui.boxes.empty());
    Measure(CIMUDlg::XPlus, {1, 0, 0, 60, 0, 0});
    Measure(CIMUDlg::XMinus, {-1, 0, 0, -60, 0, 0});
    // X readings of ±60 at rate 120 give gain 2.
    EXPECT_EQ(dlg.GetDlgItemText(1233), "2.0000");
    TypeInto(dlg.GetDlgItem(1234), "0");
    // The comma is taken as a decimal point.
    TypeInto(dlg.GetDlgItem(1235), "0,75");
    autopilot.ClearRequests();
    Click(1143);
    // The zero typed in 1234 is not written: 1320 keeps its stored 1.02, and only 1316 and 1324 go
    // out.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W1316/4", "W1324/4", "C51:0"}));
    EXPECT_FLOAT_EQ(FramFloat(1316), 2.0f);
    EXPECT_FLOAT_EQ(FramFloat(1324), 0.75f);
    EXPECT_FLOAT_EQ(FramFloat(1320), 1.02f);
}

TEST_F(IMUDlgTest, TheRateAndGainChecksWarn)
{
    Open();
    // Rates 50 and 301 warn; 0, 60 and 300 do not.
    const std::pair<const char*, bool> rates[]
        = {{"0", false}, {"50", true}, {"60", false}, {"300", false}, {"301", true}};
    for (const auto& [rate, warns] : rates) {
        ui.boxes.clear();
        if (warns)
            ui.answerNextBox(BoxAnswer::Ok);
        TypeInto(dlg.GetDlgItem(1142), rate);
        dlg.ValidateInputs();
        EXPECT_EQ(ui.boxes.size(), warns ? 1u : 0u) << rate;
    }
    ui.boxes.clear();
    ui.answerNextBox(BoxAnswer::Ok);
    TypeInto(dlg.GetDlgItem(1142), "0");
    // A zero gyro gain brings the warning checked below.
    TypeInto(dlg.GetDlgItem(1233), "0");
    dlg.ValidateInputs();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Wzmocnienie żyroskopu nie moze być zerowe");
    EXPECT_EQ(ui.boxes[0].caption, "Uwaga!");
}

TEST_F(IMUDlgTest, TheCheckBoxKeepsTheOtherBitsAndNeverWritesAByteItCouldNotRead)
{
    // The option byte read fails on opening and again on the click.
    FailFram(689);
    dlg.show();
    ui.answerNextBox(BoxAnswer::Ok);
    autopilot.ClearRequests();
    FailFram(689);
    Click(1341);
    // The click only rereads the byte; since the read failed, nothing is written and the box stays
    // unchecked.
    EXPECT_EQ(Requests(), std::vector<std::string>{"R689/1"});
    EXPECT_FALSE(dlg.Item<QCheckBox>(1341)->isChecked());
    EXPECT_EQ(FramByte(689), 0xA4);
    Click(1341); // the byte reads now
    // Once the byte reads, the click sets bit 0 and keeps the other bits.
    EXPECT_EQ(FramByte(689), 0xA5);
}

TEST_F(IMUDlgTest, OkLeavesCalibrationAndSwitchesTelemetryOn)
{
    Open();
    Click(platform::Dialog::IdOk);
    // OK sends C51:0 and C51:2, then switches telemetry back on with C50:1.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"C51:0", "C51:2", "C50:1"}));
}

TEST_F(IMUDlgTest, InitialisationWritesZerosAndOnes)
{
    Open();
    Click(1231);
    // Six accelerometer words are written, then C51:0; one offset and one gain are checked below.
    EXPECT_EQ(Requests(),
        (std::vector<std::string>{"W1280/4", "W1284/4", "W1288/4", "W1292/4", "W1296/4", "W1300/4", "C51:0"}));
    EXPECT_EQ(FramFloat(1284), 0.0f);
    EXPECT_EQ(FramFloat(1296), 1.0f);
}

TEST_F(IMUDlgTest, EveryButtonShowsItsTextWhole)
{
    dlg.show();
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        EXPECT_TRUE(dialogtest::ShowsTextWhole(button)) << button->text().toStdString();
}

TEST_F(IMUDlgTest, Screenshot)
{
    dlg.show();
    Measure(CIMUDlg::ZPlus, {0.01f, -0.02f, 1.02f, 0.5f, -0.25f, 0.125f});
    dialogtest::SaveScreenshot(dlg, "IMUDlg");
}

} // namespace
