/*
 * Tests the About dialog: with no link running it reports the firmware as inaccessible without
 * waiting for an answer, and with a simulated autopilot on COM4 it shows the version that
 * autopilot reports, both through FirmwareText and in its label.
 */
#include "app/AboutDlg.h"
#include "app/QBRGSApp.h"
#include "document/Resource.h"
#include "tests/app/TestApplication.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(CAboutDlg, WithTheLinkClosedTheFirmwareIsInaccessibleAtOnce)
{
    apptest::Environment env;
    CQBRGSApp app;
    const auto start = std::chrono::steady_clock::now();
    CAboutDlg dialog(nullptr, app.modemData);
    // With the link closed the constructor must not wait for a reply; 100 ms is the bound allowed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(dialog.VersionText(), "QBR-GS, version 1.0.498");
    EXPECT_EQ(dialog.FirmwareText(), "Firmware ver. inaccessible");
    EXPECT_EQ(dialog.windowTitle(), "About QBR-GS");
}

TEST(CAboutDlg, ShowsTheAutopilotsFirmwareVersion)
{
    apptest::Environment env;
    env.StartAutopilot(0);
    env.commands.SetFirmwareVersion("QBR 3.1");
    CQBRGSApp app;
    // Start returns 0 on success; the dialog below asks for the version over this link.
    ASSERT_EQ(app.protocol.Start(4, 115200), 0);
    CAboutDlg dialog(nullptr, app.modemData);
    // Stopping right after construction shows that the version was fetched while the dialog was
    // being built.
    app.protocol.Stop();
    EXPECT_EQ(dialog.FirmwareText(), "Firmware QBR 3.1");

    dialog.show();
    auto* label = dialog.Item<QLabel>(resource::AboutFirmwareText);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Firmware QBR 3.1");
    dialog.done(platform::Dialog::IdOk);
}
