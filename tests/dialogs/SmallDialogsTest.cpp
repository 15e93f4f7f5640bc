/*
 * Drives three small configuration dialogs against the simulated autopilot from DialogTest and
 * checks the exact link requests they send and the FRAM values they leave. Each fixture builds its
 * dialog on the fixture's modem and protocol, so the dialog shares one simulated link with the
 * helpers Requests, FramFloat, FramWord, SetFramFloat and FailFram. Tests often call
 * autopilot.ClearRequests right after show, so that the next expectation covers only the action
 * under test. A scripted box answer has to be queued before the call that raises the box, because
 * the dialog asks while that call is still running.
 */
#include "dialogs/AnalogDlg.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/MagnCalibDlg.h"
#include "dialogs/RC_CalibDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTreeWidget>

#include <thread>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

class AnalogDlgTest : public DialogTest {
protected:
    CAnalogDlg dlg{modem, protocol};
};

// "11,25" shows that a comma is accepted as the decimal separator. A zero in edit 1336 means that
// address 660 is not written, so the request list holds one write and FRAM 660 keeps the 9.9 it
// held at opening.
TEST_F(AnalogDlgTest, OnlyPositiveThresholdsAreWritten)
{
    // show itself performs the two 4-byte reads, and their floats are shown with two decimals.
    dlg.show();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"R656/4", "R660/4"}));
    EXPECT_EQ(dlg.GetDlgItemText(1335), "10.50");
    EXPECT_EQ(dlg.GetDlgItemText(1336), "9.90");
    TypeInto(dlg.GetDlgItem(1335), "11,25");
    TypeInto(dlg.GetDlgItem(1336), "0");
    autopilot.ClearRequests();
    dlg.Item<QAbstractButton>(platform::Dialog::IdOk)->click();
    EXPECT_EQ(Requests(), std::vector<std::string>{"W656/4"});
    EXPECT_FLOAT_EQ(FramFloat(656), 11.25f);
    EXPECT_FLOAT_EQ(FramFloat(660), 9.9f);
}

// The read at 660 fails and the box is answered Abort, so loading stops. Even the value already
// read at 656 is not shown, and OK then writes nothing at all.
TEST_F(AnalogDlgTest, AnAbortedReadLeavesTheEditsEmptyAndOkWritesNothing)
{
    FailFram(660);
    ui.answerNextBox(BoxAnswer::Abort);
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(1335), "");
    autopilot.ClearRequests();
    dlg.Item<QAbstractButton>(platform::Dialog::IdOk)->click();
    EXPECT_TRUE(Requests().empty());
}

class MagnCalibDlgTest : public DialogTest {
protected:
    // Column 3 holds the numbers checked below, and tree 1159 is read through dialogs::Cell.
    QString Cell(int row, int column) const { return dialogs::Cell(dlg.Item<QTreeWidget>(1159), row, column); }
    CMagnCalibDlg dlg{modem, protocol};
};

TEST_F(MagnCalibDlgTest, TheResultsComeFromTheBlockOfTheExternalGpsModule)
{
    // The preset gain is outside the range named in the comment; the test expects no error from it
    // and only checks the other cells.
    SetFramFloat(1760, 12.0f); // a gain outside 0.1..10
    dlg.show();
    EXPECT_EQ(Requests(),
        (std::vector<std::string>{"C32", "R1756/4", "R1760/4", "R1764/4", "R1768/4", "R1772/4", "R1776/4"}));
    EXPECT_EQ(Cell(0, 3), "1.050");
    EXPECT_EQ(Cell(1, 3), "1.000");
    EXPECT_EQ(Cell(2, 4), "-20.50");
    EXPECT_EQ(dlg.GetDlgItemText(1222), "External GPS: GPS + HMC5883");

    // The fourth byte of the module-id reply selects the block of six 4-byte reads. Code 13 reads
    // from 1648, 15 reads from 1724, and 20 reads nothing after C32 and leaves a message naming
    // the module.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {13, {"C32", "R1648/4", "R1652/4", "R1656/4", "R1660/4", "R1664/4", "R1668/4"}},
        {15, {"C32", "R1724/4", "R1728/4", "R1732/4", "R1736/4", "R1740/4", "R1744/4"}},
        {20, {"C32"}},
    };
    for (const auto& [type, requests] : cases) {
        commands.SetFixedReply(
            command::ReadModuleIds, std::vector<std::uint8_t>{5, 1, 11, static_cast<std::uint8_t>(type), 20, 0, 0});
        autopilot.ClearRequests();
        dlg.ReloadConfiguration();
        EXPECT_EQ(Requests(), requests) << type;
    }
    // The last case, module 20, loaded no block, so the cells are emptied rather than keeping the
    // earlier values.
    EXPECT_EQ(Cell(0, 3), "");
    EXPECT_EQ(dlg.GetDlgItemText(1222), "W gnieździe \"External GPS\" nie ma magnetometru (moduł 20).");
}

// Buttons 1218 and 1219 send command 53 with arguments 6 and 7, and C32 follows. Only the first
// three requests are fixed. Leaving with reject sends nothing, while OK sends C53:8.
TEST_F(MagnCalibDlgTest, StepsAndLeaving)
{
    dlg.show();
    autopilot.ClearRequests();
    dlg.Item<QAbstractButton>(1218)->click();
    dlg.Item<QAbstractButton>(1219)->click();
    const auto requests = Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], "C53:6");
    EXPECT_EQ(requests[1], "C53:7");
    EXPECT_EQ(requests[2], "C32");
    autopilot.ClearRequests();
    dlg.reject(); // Esc or the close box
    EXPECT_TRUE(Requests().empty());
    // The dialog is reopened so that OK can be checked separately from the reject above.
    dlg.show();
    autopilot.ClearRequests();
    dlg.Item<QAbstractButton>(platform::Dialog::IdOk)->click();
    EXPECT_EQ(Requests(), std::vector<std::string>{"C53:8"});
}

class RCCalibDlgTest : public DialogTest {
protected:
    // Streams type-30 frames with these pulses and feeds them to the data model as the main
    // frame does, until the dialog saw one.
    void Receive(std::array<std::int16_t, 8> pulses)
    {
        // Each pulse is packed low byte first. 1100 is 0x044C, so it becomes 0x4C, 0x04, and eight
        // channels make a 16-byte payload.
        autopilot.SetTelemetrySource([pulses]() -> std::optional<sim::AutopilotSim::TelemetryFrame> {
            sim::AutopilotSim::TelemetryFrame frame;
            frame.type = 30;
            for (std::int16_t pulse : pulses) {
                frame.payload.push_back(static_cast<std::uint8_t>(pulse & 0xFF));
                frame.payload.push_back(static_cast<std::uint8_t>((pulse >> 8) & 0xFF));
            }
            return frame;
        });
        autopilot.SetTelemetryRate(200);
        Protocol::FrameQueue frames;
        // The 5-second limit keeps a test from hanging when no matching frame ever arrives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            protocol.TakeTelemetryFrames(frames);
            std::vector<TelemetrySample> samples;
            bool fresh = false;
            // fresh keeps only the result of the last frame in the batch, because each pass
            // overwrites it.
            for (const auto& frame : frames)
                fresh = modem.DecodeFrame(frame, samples) == 30 && modem.servoInputs == pulses;
            if (fresh) {
                // OnTimer runs only after the model holds exactly these pulses, so the dialog
                // samples the new values and never stale ones.
                dlg.OnTimer();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Stopping the stream means that the next Receive starts from an empty queue.
        autopilot.SetTelemetryRate(0);
    }

    CRC_CalibDlg dlg{modem, protocol};
};

// A period of 10 is kept, while 0 and 120 are raised to 17 while the dialog is open. The restore
// pair W194/2 and C54 is always sent on Cancel, and a raised period adds one more pair at opening.
// So 10 gives R, W, C54, and 120 gives R, W, C54, W, C54.
TEST_F(RCCalibDlgTest, ThePeriodOfTheRcGroupIsRaisedWhileOpenAndRestored)
{
    const std::pair<int, bool> cases[] = {{10, false}, {0, true}, {120, true}};
    for (const auto& [period, raised] : cases) {
        SetFramBytes(194, {static_cast<std::uint8_t>(period), 0});
        autopilot.ClearRequests();
        dlg.show();
        EXPECT_EQ(FramWord(194), raised ? 17 : period) << period;
        dlg.Item<QAbstractButton>(platform::Dialog::IdCancel)->click();
        EXPECT_EQ(FramWord(194), period);
        const std::vector<std::string> restore = {"W194/2", "C54"};
        std::vector<std::string> expected = {"R194/2"};
        if (raised)
            expected.insert(expected.end(), restore.begin(), restore.end());
        expected.insert(expected.end(), restore.begin(), restore.end());
        EXPECT_EQ(Requests(), expected) << period;
    }
}

// With the read failed and Ignore chosen, the dialog neither raises nor restores the period, so
// Cancel adds no write.
TEST_F(RCCalibDlgTest, APeriodThatCouldNotBeReadIsNeitherChangedNorRestored)
{
    FailFram(194);
    ui.answerNextBox(BoxAnswer::Ignore);
    dlg.show();
    dlg.Item<QAbstractButton>(platform::Dialog::IdCancel)->click();
    EXPECT_EQ(Requests(), std::vector<std::string>{"R194/2"});
}

// Channel 0 ends with min 1100 and max 1950, and channel 2 with min 1200 and max 1900, taken
// across both frames. Bar 1343 shows the latest pulse. Save sends 16 requests, minima at 256 +
// 2·channel and maxima at 272 + 2·channel. Index 1 never moved from 1500, so it is saved as
// 1000..2000.
TEST_F(RCCalibDlgTest, LimitsFollowTheSticksAndStillChannelsGetTheStandardRange)
{
    dlg.show();
    Receive({1100, 1500, 1900, 1500, 1500, 1500, 1500, 1500});
    Receive({1950, 1500, 1200, 1500, 1500, 1500, 1500, 1500});
    EXPECT_EQ(dlg.GetDlgItemText(1351), "Min = 1100us, Max = 1950us");
    EXPECT_EQ(dlg.GetDlgItemText(1353), "Min = 1200us, Max = 1900us");
    EXPECT_EQ(dlg.Item<QProgressBar>(1343)->value(), 1950);
    autopilot.ClearRequests();
    dlg.Item<QAbstractButton>(1318)->click();
    EXPECT_EQ(Requests().size(), 16u);
    EXPECT_EQ(FramWord(256), 1100);
    EXPECT_EQ(FramWord(272), 1950);
    EXPECT_EQ(FramWord(258), 1000) << "channel 2 stayed at 1500";
    EXPECT_EQ(FramWord(274), 2000);
}

// With no frame received, every channel's saved limits are the default 1000 and 2000.
TEST_F(RCCalibDlgTest, SaveRightAfterOpeningWritesTheStandardRange)
{
    dlg.show();
    dlg.Item<QAbstractButton>(1318)->click();
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(FramWord(256 + 2 * channel), 1000);
        EXPECT_EQ(FramWord(272 + 2 * channel), 2000);
    }
}

TEST_F(RCCalibDlgTest, Screenshots)
{
    dlg.show();
    Receive({1100, 1300, 1500, 1700, 1900, 2100, 1000, 1600});
    dialogtest::SaveScreenshot(dlg, "RC_CalibDlg");
    // The other two dialogs are built on the same modem and protocol, so they read through the
    // link that the RC dialog is still using.
    CAnalogDlg analog(modem, protocol);
    analog.show();
    dialogtest::SaveScreenshot(analog, "AnalogDlg");
    CMagnCalibDlg magnetometer(modem, protocol);
    magnetometer.show();
    dialogtest::SaveScreenshot(magnetometer, "MagnCalibDlg");
}

} // namespace
