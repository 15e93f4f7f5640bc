/*
 * Tests the application object's start-up, shutdown, settings persistence and opening of logs
 * named on the command line. Most tests go through apptest::Environment::StartApp. The file-error
 * cases build CQBRGSApp directly and queue message-box answers first, because their InitInstance
 * raises boxes that need answers. ApplicationEntries keeps only the events-log entries whose
 * source is Application, which is where start-up steps and errors are checked.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "document/QBRGSDoc.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "tests/app/TestApplication.h"

#include <gtest/gtest.h>

#include <fstream>

using apptest::Environment;
using platform::BoxAnswer;

namespace {

std::vector<EventsLogEntry> ApplicationEntries(const CQBRGSApp& app)
{
    std::vector<EventsLogEntry> entries;
    for (const EventsLogEntry& entry : app.eventsLog.Entries())
        if (entry.source == L"Application")
            entries.push_back(entry);
    return entries;
}

} // namespace

// tm_mon counts from zero, so 11 appears as 12 in the text. Noon with tm_isdst of -1 lets mktime
// settle daylight saving without moving to another day.
TEST(CQBRGSApp, DateTextIsDayMonthYearWithColons)
{
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 14;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    EXPECT_EQ(CQBRGSApp::DateText(std::mktime(&day)), L"14:12:2026");
}

TEST(CQBRGSApp, StartUpLogsItsStepsAndAMissingSettingsKey)
{
    Environment env;
    auto app = env.StartApp();
    // The first three entries are the start-up line with today's date, the error for settings that
    // failed to load, and a graphics line whose wording follows OpenGLAvailable.
    const auto entries = ApplicationEntries(*app);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, EventsLogEntry::information);
    EXPECT_EQ(entries[0].text, L"Starting application, build/ver Release 1.0.498, the date is " +
                                   CQBRGSApp::DateText(std::time(nullptr)));
    EXPECT_EQ(entries[1].level, EventsLogEntry::error);
    EXPECT_EQ(entries[1].text, L"Loading settings from registry failed, assuming default settings");
    EXPECT_EQ(entries[2].text, app->OpenGLAvailable() ? L"DirectX started" : L"DirectX starting failed");

    // Only the 2D template is registered, so New always opens a 2D window.
    EXPECT_EQ(app->DocManager().GetTemplates().size(), 1u);
    EXPECT_EQ(app->DocManager().GetTemplates()[0].get(), app->Template2D());
    EXPECT_EQ(app->DocManager().GetDocuments().size(), 1u);
    EXPECT_TRUE(app->MainFrame()->isVisible());
}

TEST(CQBRGSApp, SettingsAreSavedAtExitAndLoadedAtTheNextStart)
{
    Environment env;
    {
        auto app = env.StartApp();
        PutSettingUInt("ModemBaudRate", app->settings, 57600);
        app->ExitInstance();
    }
    auto app = env.StartApp();
    // The value from the first run returns, and no Application entry is an error, so the
    // load-failure error of the first start is gone.
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", app->settings, 0), 57600u);
    for (const EventsLogEntry& entry : ApplicationEntries(*app))
        EXPECT_NE(entry.level, EventsLogEntry::error) << std::string(entry.text.begin(), entry.text.end());
}

TEST(CQBRGSApp, ShutdownStopsTheLinkAndLeavesNoReaderThread)
{
    Environment env;
    env.StartAutopilot(100);
    auto app = env.StartApp();
    ASSERT_EQ(app->serialPort.isOpen, 1);
    ASSERT_TRUE(apptest::WaitUntil([&] {
        // Waits until the link pane reports frames, so that shutdown stops a live link.
        return app->MainFrame()->GetPaneText(CMainFrame::linkPane).startsWith("Ramka ");
    }));
    app->MainFrame()->close();
    app->ExitInstance();
    EXPECT_EQ(app->MainFrame(), nullptr);
    EXPECT_EQ(app->serialPort.isOpen, 0);

    // The autopilot streams on, but nothing reads the port any more.
    Protocol::FrameQueue frames;
    // The first take drains frames read before shutdown. The second take comes after ten more
    // frames were sent and must find none.
    app->protocol.TakeTelemetryFrames(frames);
    const std::uint64_t sent = env.autopilot.TelemetryFramesSent();
    ASSERT_TRUE(apptest::WaitUntil([&] { return env.autopilot.TelemetryFramesSent() >= sent + 10; }));
    app->protocol.TakeTelemetryFrames(frames);
    EXPECT_TRUE(frames.empty());
    // A reader thread still running would end the program here (a joinable std::thread).
    app.reset();
}

TEST(CQBRGSApp, ALogNamedOnTheCommandLineOpens)
{
    Environment env;
    const auto path = env.files / "flight.log";
    {
        CQBRGSDoc source;
        // Four samples over two time steps give two records, and the cursors land on times 10 and
        // 11.
        source.AppendSamples({{"Local time", 10.0}, {"Alti", 100.0}, {"Local time", 11.0}, {"Alti", 101.0}});
        CQBRGSApp logApp;   // the events log the save reports to
        source.pack()->recordSet->Save(path.wstring(), logApp.eventsLog);
    }
    // The log path is passed as the command-line argument.
    auto app = env.StartApp({QString::fromStdString(path.string())});
    const auto documents = app->DocManager().GetDocuments();
    ASSERT_EQ(documents.size(), 1u);
    auto* document = dynamic_cast<CQBRGSDoc*>(documents[0]);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->pack()->recordSet->RecordCount(), 2u);
    EXPECT_EQ(document->pack()->cursor1.Get(), 10.0);
    EXPECT_EQ(document->pack()->cursor2.Get(), 11.0);
}

TEST(CQBRGSApp, AMissingOrForeignFileIsReportedAndNeverCrashes)
{
    Environment env;
    const auto foreign = env.files / "picture.log";
    { std::ofstream(foreign, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"; }
    for (const auto& path : {env.files / "absent.log", foreign}) {
        // Ok is queued for the start-up box when the OpenGL probe fails, and one more is queued
        // for the box about the file.
        if (!CQBRGSApp::ProbeOpenGL())
            env.ui.answerNextBox(BoxAnswer::Ok);
        env.ui.answerNextBox(BoxAnswer::Ok);
        const std::size_t shown = env.ui.boxes.size();
        CQBRGSApp app;
        // InitInstance fails, at least one box is shown, and no document is left open.
        EXPECT_FALSE(app.InitInstance({QString::fromStdString(path.string())})) << path;
        EXPECT_GT(env.ui.boxes.size(), shown) << path;
        EXPECT_TRUE(app.DocManager().GetDocuments().empty()) << path;
        app.ExitInstance();
    }

    // Dropped on a running window, the same files leave the program running.
    auto app = env.StartApp();
    env.ui.answerNextBox(BoxAnswer::Ok);
    // On a running app the failed open returns nullptr and leaves the start-up document as the
    // only one.
    EXPECT_EQ(app->DocManager().OpenDocumentFile(QString::fromStdString(foreign.string())), nullptr);
    EXPECT_EQ(app->DocManager().GetDocuments().size(), 1u);
}
