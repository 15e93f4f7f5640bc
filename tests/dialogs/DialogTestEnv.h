#pragma once

#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialogtest {

// The real RS232, Protocol and ModemData against the simulated autopilot on a pty, its FRAM
// holding the configuration fixture, no telemetry streamed, and the scripted user.
class DialogTest : public ::testing::Test {
protected:
    static constexpr int ComNumber = 9;

    void SetUp() override
    {
        sim::LoadConfigFixture(commands);
        autopilot.SetCommandHandler(commands.Handler());
        ASSERT_TRUE(autopilot.Start(ComNumber));
        ASSERT_EQ(protocol.Start(ComNumber, 115200), 0);
    }
    void TearDown() override
    {
        protocol.Stop();
        autopilot.Stop();
    }

    // The requests so far, one text each: "R768/4" a FRAM read of 4 bytes at 768, "W972/4"
    // a FRAM write, "C55" another command, "C50:1" with its payload bytes. A request equal to
    // the one before it is shown once: on a loaded machine a reply can miss the link's 150 ms
    // and the link's retry looks exactly like a repeat.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> texts;
        for (std::string& text : AllRequests())
            if (texts.empty() || texts.back() != text)
                texts.push_back(std::move(text));
        return texts;
    }
    std::vector<std::string> AllRequests() const
    {
        std::vector<std::string> texts;
        for (const auto& request : autopilot.Requests()) {
            const auto& p = request.payload;
            if ((request.command == command::ReadFram || request.command == command::WriteFram) && p.size() >= 3) {
                texts.push_back((request.command == command::ReadFram ? "R" : "W") + std::to_string(ReadU16(p.data()))
                    + "/" + std::to_string(p[2]));
                continue;
            }
            std::string text = "C" + std::to_string(request.command);
            for (std::size_t i = 0; i < p.size(); ++i)
                text += (i == 0 ? ":" : ",") + std::to_string(p[i]);
            texts.push_back(text);
        }
        return texts;
    }

    float FramFloat(int address) const { return ReadFloat(commands.Fram().data() + address); }
    int FramWord(int address) const { return ReadU16(commands.Fram().data() + address); }
    int FramByte(int address) const { return commands.Fram()[static_cast<std::size_t>(address)]; }
    void SetFramFloat(int address, float value)
    {
        std::uint8_t bytes[4];
        WriteFloat(bytes, value);
        commands.SetFram(static_cast<std::uint16_t>(address), bytes);
    }
    void SetFramBytes(int address, std::vector<std::uint8_t> bytes)
    {
        commands.SetFram(static_cast<std::uint16_t>(address), bytes);
    }
    // The next read (or write) at address fails all three attempts.
    void FailFram(int address, bool write = false)
    {
        commands.DropFramRequests(static_cast<std::uint16_t>(address), write, 3);
    }

    // First, so the dialogs of the derived fixtures have their application.
    QApplication& application = testsupport::QtTestApp();
    SerialTestDir dir;
    testsupport::ScriptedUiServices ui;
    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
    RS232 port;
    Protocol protocol{port};
    ModemData modem{protocol};
};

// Types text into the edit as a user does, replacing what it held.
inline void TypeInto(QWidget* edit, const QString& text)
{
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, text);
}

// Saves a picture of the widget into $QBRGS_SCREENSHOTS/<name>.png when the variable is set.
void SaveScreenshot(QWidget& widget, const QString& name);

// True when the control, as laid out in its shown window, has room for its whole text and a
// character on each side: a text closer to the frame reads as cut.
bool ShowsTextWhole(QPushButton* button);
bool ShowsTextWhole(QLineEdit* edit);

} // namespace dialogtest
