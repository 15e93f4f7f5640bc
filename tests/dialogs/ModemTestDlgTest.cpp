/*
 * Checks the radio link echo test. ModemTestBuffer collects outgoing and incoming bytes as text
 * and empties both texts once the outgoing one grows past 1400 bytes. CModemTestDlg sends frames
 * sized and timed by two sliders, shows the computed speed, and receives the echo either through
 * the link's raw session or straight from the bare port while the link is stopped. Stopping or
 * closing the dialog ends the receiver and hands the port back to normal frame parsing.
 */
#include "dialogs/ModemTestBuffer.h"
#include "dialogs/ModemTestDlg.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ModemTestBuffer, BothTextsEmptyWhenTheOutgoingOnePasses1400)
{
    ModemTestBuffer buffer;
    // A 50-byte frame of the values 0 to 49, so 28 ticks add exactly 1400 bytes.
    Bytes frame(50);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i);
    buffer.AddIncoming(Bytes{0x00, 0x19});
    for (int tick = 1; tick <= 28; ++tick)
        EXPECT_FALSE(buffer.AddOutgoing(frame)) << tick;
    EXPECT_EQ(buffer.Take().outgoing.size(), 1400u);
    EXPECT_EQ(buffer.Take().incoming.size(), 2u);
    // The 29th frame brings 1450 bytes, past the limit, so AddOutgoing returns true and both texts
    // are emptied.
    EXPECT_TRUE(buffer.AddOutgoing(frame)) << "the 29th tick brings 1450";
    EXPECT_TRUE(buffer.Take().outgoing.empty());
    EXPECT_TRUE(buffer.Take().incoming.empty());
    // Byte values map to letters from 0x00 as A to 0x19 as Z.
    EXPECT_EQ(ModemTestBuffer::Letter(0x00), u'A');
    EXPECT_EQ(ModemTestBuffer::Letter(0x19), u'Z');
}

class ModemTestDialog : public dialogtest::SimulatedLink {
protected:
    void SetUp() override
    {
        SimulatedLink::SetUp();
        // The far side of the radio link sends every byte back.
        autopilot.SetRawMode([this](std::span<const std::uint8_t> bytes) { autopilot.WriteRaw(bytes); });
    }
    QString Text(const CModemTestDlg& dialog, int id) const
    {
        return dialog.Item<QPlainTextEdit>(id)->toPlainText();
    }
};

TEST_F(ModemTestDialog, SpeedFollowsTheSliders)
{
    CModemTestDlg dialog(protocol, port);
    dialog.show();
    EXPECT_EQ(dialog.GetDlgItemText(CModemTestDlg::SpeedLabel), "Speed = 100.0 b/s");
    EXPECT_EQ(dialog.GetDlgItemText(CModemTestDlg::PeriodLabel), "Frame period = 500 ms");
    struct Case {
        int size;
        int period;
        const char* speed;
    };
    // Frame size 3 with period slider 1 gives 300.0 b/s; size 100 with period 100 gives 100.0 b/s.
    for (const Case& c : {Case{3, 1, "Speed = 300.0 b/s"}, Case{100, 100, "Speed = 100.0 b/s"}}) {
        dialog.Item<QSlider>(CModemTestDlg::SizeSlider)->setValue(c.size);
        dialog.Item<QSlider>(CModemTestDlg::PeriodSlider)->setValue(c.period);
        EXPECT_EQ(dialog.GetDlgItemText(CModemTestDlg::SpeedLabel), c.speed);
    }
}

TEST_F(ModemTestDialog, SentFramesComeBackThroughTheLinksRawSessionAndStopWaitsForTheReceiver)
{
    CModemTestDlg dialog(protocol, port);
    dialog.show();
    dialog.Item<QSlider>(CModemTestDlg::SizeSlider)->setValue(10);
    dialog.Item<QSlider>(CModemTestDlg::PeriodSlider)->setValue(1);
    auto* start = dialog.Item<QPushButton>(CModemTestDlg::StartButton);
    start->click();
    // A second click on Start while running changes nothing, since the first click disables the
    // button.
    start->click();
    EXPECT_TRUE(dialog.Running());
    EXPECT_FALSE(start->isEnabled());
    // Waits until at least 30 echoed characters have arrived, three frames of ten.
    ASSERT_TRUE(dialogtest::WaitUntil([&] { return Text(dialog, CModemTestDlg::IncomingText).size() >= 30; }));
    dialogtest::Screenshot(dialog, "ModemTestDlg");
    dialog.Item<QPushButton>(CModemTestDlg::StopButton)->click();
    EXPECT_FALSE(dialog.Running());
    // Frames of ten bytes 0 to 9 show as the letters A to J, repeated, in both directions.
    EXPECT_TRUE(Text(dialog, CModemTestDlg::OutgoingText).startsWith("ABCDEFGHIJABCDEFGHIJ"));
    EXPECT_TRUE(Text(dialog, CModemTestDlg::IncomingText).startsWith("ABCDEFGHIJABCDEFGHIJ"));
    EXPECT_TRUE(dialog.GetDlgItemText(CModemTestDlg::IncomingLabel).startsWith("Incoming data = "));
    // A second Stop while already stopped must do no harm.
    dialog.Item<QPushButton>(CModemTestDlg::StopButton)->click();

    dialog.Item<QPushButton>(CModemTestDlg::ClearButton)->click();
    EXPECT_EQ(dialog.GetDlgItemText(CModemTestDlg::OutgoingLabel), "Outgoing data = 0");
    EXPECT_TRUE(Text(dialog, CModemTestDlg::IncomingText).isEmpty());

    start->click();
    // Closing while running stops the receiver without a Stop click.
    dialog.close();
    EXPECT_FALSE(dialog.Running()) << "closing ends the receiver";
    std::array<std::uint16_t, 22> times{};
    autopilot.ClearRawMode();
    // Once raw mode is cleared, a normal read of time slots succeeds, so the link parses frames
    // again after the dialog.
    EXPECT_EQ(modem.ReadTimeSlots(1, times), linkstatus::Ok) << "the link parses frames again";
}

TEST_F(ModemTestDialog, WorksOnTheBarePortWhileTheLinkIsStopped)
{
    // With the link stopped and the port opened directly, the dialog must send and receive on the
    // bare port.
    protocol.Stop();
    ASSERT_EQ(port.Open(Com, 115200), linkstatus::Ok);
    {
        CModemTestDlg dialog(protocol, port);
        dialog.show();
        dialog.Item<QSlider>(CModemTestDlg::PeriodSlider)->setValue(1);
        dialog.Item<QPushButton>(CModemTestDlg::StartButton)->click();
        ASSERT_TRUE(dialogtest::WaitUntil([&] { return Text(dialog, CModemTestDlg::IncomingText).size() >= 50; }));
        dialog.close();
    }
    port.Close();
}

} // namespace
