#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "app/Resource.h"
#include "platform/framework/Command.h"
#include "tests/app/TestApplication.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Each Configuration entry opens its dialog over the application's own link, which reads the
// simulated autopilot; the user closes it with Cancel (Esc).
TEST(CMainFrameConfigDialogs, EachMenuEntryRunsItsDialogAgainstTheAutopilot)
{
    apptest::Environment env;
    sim::LoadConfigFixture(env.commands);
    env.StartAutopilot(20);
    auto app = env.StartApp();
    ASSERT_TRUE(
        apptest::WaitUntil([&] { return app->MainFrame()->GetPaneText(CMainFrame::linkPane).startsWith("Ramka"); }));

    using namespace commandid;
    const std::pair<int, QString> entries[] = {
        {PidDialog, "PID settings"},
        {TelemetryDialog, "Konfiguracja wysyłania danych telemeterycznych"},
        {ImuDialog, "Kalibracja jednostki inercyjnej"},
        {AltitudeDialog, "Konfiguracja modułu pneumatycznego"},
        {MixerDialog, "Mixer"},
        {MagnetometerDialog, "Magnetometer calibration"},
        {RcCalibrationDialog, "RC Receiver calibration"},
        {AnalogDialog, "Analog measurements configuration"},
        {TemperatureDialog, "Kalibracja temperaturowa"},
    };
    for (const auto& [id, title] : entries) {
        env.autopilot.ClearRequests();
        QString seen;
        QTimer::singleShot(100, [&seen] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                seen = dialog->windowTitle();
                QMetaObject::invokeMethod(dialog, "reject");
            }
        });
        EXPECT_TRUE(platform::ExecuteCommand(*app->MainFrame(), id)) << id;
        EXPECT_EQ(seen, title);
        EXPECT_FALSE(env.autopilot.Requests().empty()) << title.toStdString();
    }
    EXPECT_TRUE(env.ui.boxes.empty());
}

} // namespace
