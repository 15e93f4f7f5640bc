/*
 * Runs the menu commands of the link tools against a simulated autopilot and radio modem, and
 * checks that each opens its dialog and that the serial link stays open afterwards. Each command's
 * modal dialog is closed by a lambda queued before the command runs. The lambda fires inside the
 * dialog's own loop, records the title and rejects the dialog, so ExecuteCommand can return. The
 * FFT test uses the same pattern to edit the cache dialog and apply it.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "config/SettingsTree.h"
#include "document/Resource.h"
#include "view2d/TransformCache.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"
#include "tools/autopilot-sim/SimRadioModem.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The whole program against the simulated autopilot on COM4: each menu command of the link
// tools opens its dialog over the running link, and the link runs again after it.
TEST(LinkToolMenuCommands, OpenTheirDialogsAndLeaveTheLinkRunning)
{
    testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    testsupport::TempFolder serialDir;
    ::setenv("QBRGS_SERIAL_DIR", serialDir.path().c_str(), 1);
    testsupport::ScriptedUiServices ui;
    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
    sim::SimRadioModem radio{autopilot};
    autopilot.SetCommandHandler(commands.Handler());
    radio.Attach();
    // Command handler and modem are wired to the simulator before Start, and the test stops at
    // once if Start fails.
    ASSERT_TRUE(autopilot.Start(4));
    {
        // Without OpenGL, start-up is expected to raise one message box, and Ok is queued to
        // answer it.
        if (!CQBRGSApp::ProbeOpenGL())
            ui.answerNextBox(platform::BoxAnswer::Ok);
        CQBRGSApp app;
        ASSERT_TRUE(app.InitInstance({}));
        // Cleared so that the emptiness check after the loop counts only boxes raised by the menu
        // commands.
        ui.boxes.clear();
        CMainFrame& frame = *app.MainFrame();
        // The port must be open before any dialog runs, or the per-command check would prove
        // nothing.
        ASSERT_NE(app.serialPort.isOpen.load(), 0);

        struct Case {
            int command;
            const char* title;
        };
        const Case cases[] = {
            {commandid::AerocommDialog, "Aerocomm configuration"}, {commandid::ComPortDialog, "Com Port Setup"},
            {commandid::AntennaTestDialog, "Test anteny kierunkowej"}, {commandid::VoiceMessagesDialog, "Voice Messages"},
            {commandid::TimeSlotsDialog, "Firmware slot time"}, {commandid::FirmwareDialog, "Firmware update"},
            {commandid::ModemTestDialog, "Modem test"}, {commandid::FftConfigDialog, "FFT Config"},
            {commandid::ModulesDialog, "Module Identification"}, {commandid::LoggerDialog, "Logger configuration"},
            {commandid::PropertiesPanelDialog, "Properties panel configuration"},
        };
        for (const Case& c : cases) {
            QString shown;
            // Being queued, the lambda runs only when an event loop spins again, which is inside
            // the dialog's modal loop. If no modal dialog is up, shown stays empty and the title
            // check fails.
            QMetaObject::invokeMethod(
                qApp, [&shown] {
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                        shown = dialog->windowTitle();
                        dialog->reject();
                    }
                },
                Qt::QueuedConnection);
            EXPECT_TRUE(frame.ExecuteCommand(c.command)) << c.title;
            // startsWith lets a title carry more text after the expected part.
            EXPECT_TRUE(shown.startsWith(c.title)) << c.title << " showed " << shown.toStdString();
            EXPECT_NE(app.serialPort.isOpen.load(), 0) << c.title;
        }
        EXPECT_TRUE(ui.boxes.empty());
        // No dialog may leave the modem in command mode.
        EXPECT_FALSE(radio.InCommandMode());
        std::array<std::uint8_t, 7> ids{};
        // Reading the module ids over the link shows that it still answers after all eleven
        // dialogs.
        EXPECT_EQ(app.modemData.ReadModuleIds(ids), linkstatus::Ok);
        // The application exits while the simulator still runs, and the simulator is stopped only
        // after the block ends.
        app.ExitInstance();
    }
    autopilot.Stop();
    ::unsetenv("QBRGS_SERIAL_DIR");
}

} // namespace

namespace {

// The FFT dialog shows what the application's cache holds, and its OK applies the new limits
// to that cache at once.
TEST(LinkToolMenuCommands, FftDialogShowsTheCacheAndItsOkTrimsItToTheNewLimits)
{
    testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    testsupport::TempFolder serialDir;
    ::setenv("QBRGS_SERIAL_DIR", serialDir.path().c_str(), 1);
    testsupport::ScriptedUiServices ui;
    {
        if (!CQBRGSApp::ProbeOpenGL())
            ui.answerNextBox(platform::BoxAnswer::Ok);
        CQBRGSApp app;
        ASSERT_TRUE(app.InitInstance({}));
        // Three sizes make three entries, and Trim under the default limits must keep all of them.
        for (int n : {1024, 2048, 4096})
            app.fftCache->Get(n);
        app.fftCache->Trim();
        ASSERT_EQ(app.fftCache->count(), 3);

        QString entriesShown;
        // The checks below fix the roles of the named widgets. The edit named 1332 must show the
        // count of 3, and the value written into 1330 ends as the stored limit of 1.
        QMetaObject::invokeMethod(
            qApp, [&entriesShown] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                entriesShown = dialog->findChild<QLineEdit*>("1332")->text();
                dialog->findChild<QLineEdit*>("1330")->setText("1");
                dialog->findChild<QPushButton*>("1")->click();
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(app.MainFrame()->ExecuteCommand(commandid::FftConfigDialog));
        EXPECT_EQ(entriesShown, "3");
        // The new limit reaches the settings and the cache before ExecuteCommand returns.
        EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxEntriesCount", app.settings, 0), 1u);
        EXPECT_LE(app.fftCache->count(), 1);
        app.ExitInstance();
    }
    ::unsetenv("QBRGS_SERIAL_DIR");
}

} // namespace
