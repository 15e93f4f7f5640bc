#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "document/Resource.h"
#include "platform/framework/Command.h"
#include "tests/app/TestApplication.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
        QObject scope;  // the timer goes with the test, should what it waits for never open
        QTimer::singleShot(100, &scope, [&seen] {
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

// The FRAM dump holds every configuration field at its address, the odd-placed voltage-drop
// float at 693 included: the dump read back equals the autopilot's image byte for byte.
TEST(CMainFrameConfigDialogs, TheFramDumpHoldsTheConfigurationAtItsAddresses)
{
    apptest::Environment env;
    sim::LoadConfigFixture(env.commands);
    env.StartAutopilot(0);
    auto app = env.StartApp();
    ASSERT_TRUE(apptest::WaitUntil(
        [&] { return app->MainFrame()->GetPaneText(CMainFrame::linkPane).startsWith("Nasłuchuje COM"); }));
    const std::string path = (env.files / "fram.hex").string();
    env.ui.chooseNextFile(path);
    EXPECT_TRUE(platform::ExecuteCommand(*app->MainFrame(), commandid::SaveFram));

    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> dump;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(6));
        std::string word;
        while (words >> word)
            for (std::size_t i = 0; i + 1 < word.size(); i += 2)
                dump.push_back(static_cast<std::uint8_t>(std::stoi(word.substr(i, 2), nullptr, 16)));
    }
    const auto image = env.commands.Fram();
    ASSERT_EQ(dump.size(), image.size());
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), image.begin()));
    EXPECT_EQ(dump[693], image[693]);
}

} // namespace
