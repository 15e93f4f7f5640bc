/*
 * Tests of the main window, each built on an apptest::Environment that provides a simulated
 * autopilot, a scripted user interface which records message boxes and save dialogs and answers
 * them from queued replies, and a scratch folder for files. A test starts the application, drives
 * it through ExecuteCommand, QueryCommand, direct handler calls or PortWatcher signals, and then
 * checks the link pane text, whether the serial port is open, the documents, the requests the
 * autopilot received and the files written. Frames reach the application asynchronously, so tests
 * that need them poll with WaitUntil. The helpers below build raw telemetry frames, read files
 * whole, run the simulator as a separate process, measure process CPU time and supply a clock the
 * test sets by hand.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/PortWatcher.h"
#include "tests/app/TestApplication.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QEventLoop>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

using apptest::Environment;
using apptest::WaitUntil;
using platform::BoxAnswer;

namespace {

// Null when no MDI child is active or when the child's document is not a CQBRGSDoc, because the
// dynamic_cast fails.
CQBRGSDoc* ActiveDocument(CQBRGSApp& app)
{
    platform::MdiChild* child = app.MainFrame()->MDIGetActive();
    return child ? dynamic_cast<CQBRGSDoc*>(child->GetActiveDocument()) : nullptr;
}

QString LinkText(CQBRGSApp& app)
{
    return app.MainFrame()->GetPaneText(CMainFrame::linkPane);
}

// Binary mode keeps the CR bytes that the FRAM dump checks count; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Texts keep their '&' accelerator marks, so callers compare against "&Window" and not "Window".
QStringList MenuTitles(const QMainWindow& window)
{
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// One telemetry frame on the wire, as the autopilot sends it.
std::vector<std::uint8_t> TelemetryBytes(std::uint8_t type, int stamp, std::vector<std::uint8_t> payload)
{
    // Header layout: sync 0x42, then the payload length with bits 8–9 of the stamp in its top two
    // bits, then the low stamp byte, then the type with bit 7 set. With type 14, stamp 1 and 24
    // bytes this gives 42 18 01 8E; a stamp of 0x345 turns the second byte into 0xD8 and the third
    // into 0x45. A payload longer than 63 bytes would overlap the stamp bits.
    std::vector<std::uint8_t> bytes = {0x42, static_cast<std::uint8_t>(payload.size() | ((stamp >> 2) & 0xC0)),
                                       static_cast<std::uint8_t>(stamp & 0xFF),
                                       static_cast<std::uint8_t>(0x80 | type)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The checksum is the sum modulo 256 of every byte after the sync byte. For the 42 18 01 8E
    // header with a zero payload it is 0x18 + 0x01 + 0x8E = 0xA7.
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    bytes.push_back(sum);
    return bytes;
}

// The simulator as a process of its own on COM4, so it can die as a real peer does.
class SimulatorProcess {
public:
    // link is the path the simulator is expected to create for "--com 4". It is stored only so
    // that a test can check the path is still there after a kill.
    explicit SimulatorProcess(const std::filesystem::path& serialFolder) : link(serialFolder / "COM4") {}
    // terminate then wait bounds the process to the test's lifetime; after Kill the wait returns
    // at once.
    ~SimulatorProcess()
    {
        process.terminate();
        process.waitForFinished(3000);
    }

    // Started once it has made its COM4 link.
    bool Start()
    {
        process.start(QBRGS_AUTOPILOT_SIM, {"--com", "4", "--rate", "50"});
        // The first output is taken as the sign that the COM4 link exists. Start is false if
        // either the start or that output takes longer than 3 s.
        return process.waitForStarted(3000) && process.waitForReadyRead(3000);
    }
    // SIGKILL: the pty's master closes and the link stays behind, dangling.
    void Kill()
    {
        process.kill();
        process.waitForFinished(3000);
    }

    std::filesystem::path link;
    QProcess process;
};

// Counts CPU time across every thread of the process, so a reader thread spinning on a dead device
// would show up here.
double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the event loop idle, as the application does while nothing happens.
void IdleFor(std::chrono::milliseconds time)
{
    // The singleShot timer is owned by the loop, so it cannot fire into a loop that no longer
    // exists.
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Time stands still until the test assigns now, which lets the refresh-period test pick exact
// millisecond gaps.
class FakeClock : public platform::Clock {
public:
    std::int64_t NowMs() const override { return now; }
    std::int64_t now = 0;
};

} // namespace

// Records live telemetry into an online document, saves it as a log and checks that the log loads
// back with the same record count and times.
TEST(CMainFrame, LiveTelemetryIsRecordedIntoTheOnlineDocumentAndSavedAsALogThatLoadsBack)
{
    Environment env;
    env.StartAutopilot(100);
    // The log keeps times in hundredths of a second, so the 5-ms samples of the burst
    // frames would merge in pairs on loading; the round trip is shown without them.
    env.autopilot.SetTelemetrySource([&]() -> std::optional<sim::AutopilotSim::TelemetryFrame> {
        // Frames of type 7 are dropped at the source, so the simulated autopilot never sends them.
        auto frame = env.telemetry.Next();
        if (frame && frame->type == 7)
            return std::nullopt;
        return frame;
    });
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();

    // This is the text before any frame has arrived; the check below waits for the first frame
    // text.
    EXPECT_EQ(LinkText(*app), "Nasłuchuje COM4 115200");
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app).startsWith("Ramka "); }));

    CQBRGSDoc* document = ActiveDocument(*app);
    ASSERT_NE(document, nullptr);
    // The document opened at start is empty, which is what makes ToggleOnline available for it.
    EXPECT_EQ(document->pack()->recordSet->RecordCount(), 0u);
    EXPECT_EQ(platform::QueryCommand(frame, commandid::ToggleOnline).Text(), "Make document online");
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    EXPECT_EQ(frame.OnlineDocument(), document);
    EXPECT_TRUE(document->online());
    EXPECT_EQ(platform::QueryCommand(frame, commandid::ToggleOnline).Text(), "Disconnect from online data");

    ASSERT_TRUE(WaitUntil([&] { return document->pack()->recordSet->RecordCount() >= 100; }));
    EXPECT_TRUE(document->IsModified());
    // Going offline before the count is taken stops new records, so recorded stays equal to what
    // gets saved.
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    EXPECT_FALSE(document->online());
    const std::size_t recorded = document->pack()->recordSet->RecordCount();

    const auto saved = env.files / "flight.log";
    // The queued file name answers the save dialog that FileSave opens.
    env.ui.chooseNextFile(saved.string());
    ASSERT_TRUE(frame.ExecuteCommand(platform::cmd::FileSave));
    EXPECT_FALSE(document->IsModified());

    logger::RecordSet loaded;
    loaded.Load(saved.wstring(), app->eventsLog);
    ASSERT_EQ(loaded.RecordCount(), recorded);
    const logger::RecordSet& live = *document->pack()->recordSet;
    for (std::size_t i = 0; i < recorded; ++i) {
        double a = 0, b = 0;
        ASSERT_TRUE(live.Raw()[i].GetValue(live.GetTimeIndex(), a));
        ASSERT_TRUE(loaded.Raw()[i].GetValue(loaded.GetTimeIndex(), b));
        // 0.005 is half of a hundredth of a second, the largest rounding error that time precision
        // can introduce.
        EXPECT_NEAR(a, b, 0.005) << "record " << i;
    }
    // What was written is what loads: saving the loaded copy gives the same file.
    const auto again = env.files / "again.log";
    // Re-saving the loaded set checks that the saved format holds everything it reads back, byte
    // for byte.
    loaded.Save(again.wstring(), app->eventsLog);
    EXPECT_EQ(ReadFile(saved), ReadFile(again));

    // Exiting must close the serial port, so isOpen drops to 0.
    app->ExitInstance();
    EXPECT_EQ(app->serialPort.isOpen, 0);
}

TEST(CMainFrame, StartsDisconnectedWithBothPanesAndTheMenuOfItsDocument)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();

    // With no autopilot started the link pane shows the disconnected text and the GPS pane shows
    // no lock.
    EXPECT_EQ(LinkText(*app), "Rozłączony");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::gpsPane), "GPS No Lock");
    EXPECT_EQ(frame.PropertiesPane()->windowTitle(), "Properties");
    EXPECT_EQ(frame.ReadingsPane()->windowTitle(), "Readings");
    EXPECT_EQ(frame.dockWidgetArea(frame.PropertiesPane()), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame.dockWidgetArea(frame.ReadingsPane()), Qt::BottomDockWidgetArea);

    ASSERT_NE(ActiveDocument(*app), nullptr);
    EXPECT_TRUE(MenuTitles(frame).contains("&Window"));
    EXPECT_TRUE(platform::QueryCommand(frame, commandid::ToggleOnline).IsEnabled());
    // The document menu's "Start Drive test" has no handler; its working twin is menu 128's.
    EXPECT_FALSE(platform::QueryCommand(frame, commandid::DriveTestDocument).IsEnabled());

    // Closing every document swaps the document menu, with its "&Window" entry, for the
    // no-document menu with "&Configuration".
    app->DocManager().CloseAllDocuments();
    ASSERT_TRUE(WaitUntil([&] { return !MenuTitles(frame).contains("&Window"); }));
    EXPECT_TRUE(MenuTitles(frame).contains("&Configuration"));
    EXPECT_FALSE(platform::QueryCommand(frame, commandid::ToggleOnline).IsEnabled());
    // Without a document the drive test of menu 128 runs; the document menu's twin and the
    // entries without an action stay disabled.
    EXPECT_TRUE(platform::QueryCommand(frame, commandid::DriveTest).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(frame, commandid::DriveTestDocument).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(frame, commandid::PropertiesPanelMain).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(frame, commandid::LoadFram).IsEnabled());
}

TEST(CMainFrame, PortRemovalStopsTheLinkAndArrivalStartsItAgain)
{
    Environment env;
    env.StartAutopilot(50);
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_EQ(app->serialPort.isOpen, 1);

    // The removal of port 7, not the COM4 in use, still stops the link here.
    emit frame.PortWatcher().removed(7);
    EXPECT_EQ(app->serialPort.isOpen, 0);
    // Frames queued before the stop can still change the pane, so the text is only captured after
    // they have been handled.
    QCoreApplication::processEvents();   // frames queued before the stop are still shown
    const QString stopped = LinkText(*app);
    // A predicate that is never true turns WaitUntil into a 100 ms wait while events are
    // processed; its result is ignored.
    WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(LinkText(*app), stopped) << "a stop leaves the last text";

    // The arrival of port 4 restarts the link at once: the pane shows the listening text before
    // any frame has come in.
    emit frame.PortWatcher().arrived(4);
    EXPECT_EQ(app->serialPort.isOpen, 1);
    EXPECT_EQ(LinkText(*app), "Nasłuchuje COM4 115200");
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app).startsWith("Ramka "); }));

    // An arrival while the link runs changes nothing (the start returns "already open").
    emit frame.PortWatcher().arrived(5);
    EXPECT_EQ(app->serialPort.isOpen, 1);
}

TEST(CMainFrame, AutopilotKilledAndRestartedUnderTheSameComNameStreamsAgainWithoutTheUser)
{
    Environment env;
    // A separate process is used because killing it closes the pty master as a crashed peer would,
    // which an in-process simulator cannot reproduce.
    auto simulator = std::make_unique<SimulatorProcess>(env.serialFolder.path());
    ASSERT_TRUE(simulator->Start());
    auto app = env.StartApp();
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app).startsWith("Ramka "); }));

    simulator->Kill();
    ASSERT_TRUE(std::filesystem::is_symlink(simulator->link)) << "a killed peer leaves its link";
    // The application notices the dead peer by itself, without any PortWatcher signal, and shows
    // the disconnected text.
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app) == "Rozłączony"; }));
    EXPECT_EQ(app->serialPort.isOpen, 0) << "the link is stopped, its reader joined";
    // Nothing polls the dead device: the idle application takes next to no processor time.
    const double cpuBefore = ProcessCpuSeconds();
    IdleFor(std::chrono::milliseconds(1000));
    // Under 0.1 s of CPU time in one idle second means less than a tenth of one core.
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.1);
    EXPECT_EQ(LinkText(*app), "Rozłączony");

    // The new simulator recreates the same COM4 path. The longer 5 s wait leaves time for the
    // application to find it again.
    simulator = std::make_unique<SimulatorProcess>(env.serialFolder.path());
    ASSERT_TRUE(simulator->Start());
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app).startsWith("Ramka "); }, std::chrono::seconds(5)));

    // Killed and replaced before the application has looked: the same recovery.
    simulator->Kill();
    // The replacement starts before the application has seen the kill, so it finds a live device
    // under the old path.
    simulator = std::make_unique<SimulatorProcess>(env.serialFolder.path());
    ASSERT_TRUE(simulator->Start());
    // The old text already starts with "Ramka ", so only a different text proves that frames from
    // the new process arrive.
    const QString lastText = LinkText(*app);
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app) != lastText && LinkText(*app).startsWith("Ramka "); },
                          std::chrono::seconds(5)));
    EXPECT_EQ(app->serialPort.isOpen, 1);
}

TEST(CMainFrame, ConnectionToggleStopsAndRestartsTheLink)
{
    Environment env;
    env.StartAutopilot(50);
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_EQ(app->serialPort.isOpen, 1);
    // ToggleConnection flips the port between open and closed on each call; after reopening,
    // frames flow again without any other step.
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleConnection));
    EXPECT_EQ(app->serialPort.isOpen, 0);
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleConnection));
    EXPECT_EQ(app->serialPort.isOpen, 1);
    ASSERT_TRUE(WaitUntil([&] { return LinkText(*app).startsWith("Ramka "); }));
}

TEST(CMainFrame, PanesRefreshEachSeenTypeOnceInAscendingOrderAtMostPeriodTimesASecond)
{
    Environment env;
    // The application and frame are built by hand rather than with StartApp, so the frame takes
    // the FakeClock.
    CQBRGSApp app;
    // A period of 4 allows at most one refresh per 1000 / 4 = 250 ms.
    SetPropertiesPanelRefreshPeriod(app.settings, 4);
    FakeClock clock;
    CMainFrame frame(app, app.DocManager(), clock);
    ASSERT_TRUE(frame.LoadFrame());
    std::vector<int> refreshed;
    QObject::connect(&frame, &CMainFrame::frameTypeRefresh, [&](int type) { refreshed.push_back(type); });

    // Each batch feeds raw frames to the protocol and then calls the frame's handler directly, as
    // if the frames had just been signalled.
    auto batch = [&](std::vector<std::uint8_t> types) {
        for (std::uint8_t type : types)
            app.protocol.ReceiveBytes(TelemetryBytes(type, 1, std::vector<std::uint8_t>(24, 0)));
        frame.OnTelemetryFrames();
    };
    clock.now = 1000;
    // Type 13 arrives twice but is refreshed once, and the types come out sorted: 11, then 13.
    batch({13, 11, 13});
    EXPECT_EQ(refreshed, (std::vector<int>{11, 13}));

    refreshed.clear();
    clock.now = 1250;   // 250 ms is not more than 1000 / 4
    // Type 15 is held back, not dropped: it comes out with the next refresh.
    batch({15});
    EXPECT_TRUE(refreshed.empty());
    clock.now = 1251;
    batch({14});
    // At 1251 ms, 251 ms after the last refresh, the pending 15 and the new 14 are refreshed
    // together in ascending order.
    EXPECT_EQ(refreshed, (std::vector<int>{14, 15}));
    EXPECT_EQ(frame.GetPaneText(CMainFrame::linkPane), "Ramka 4");
}

TEST(CMainFrame, WithRefreshPeriodZeroPanesNeverRefreshButRecordsArrive)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    // Period 0 is set after start, so it also applies to a frame that is already running.
    SetPropertiesPanelRefreshPeriod(app->settings, 0);
    int refreshes = 0;
    QObject::connect(&frame, &CMainFrame::frameTypeRefresh, [&](int) { ++refreshes; });
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));

    for (int stamp = 1; stamp <= 3; ++stamp)
        app->protocol.ReceiveBytes(TelemetryBytes(14, stamp, std::vector<std::uint8_t>(24, 0)));
    frame.OnTelemetryFrames();
    EXPECT_EQ(refreshes, 0);
    // Records do not depend on the pane refresh: all three frames become records.
    EXPECT_EQ(frame.OnlineDocument()->pack()->recordSet->RecordCount(), 3u);
}

TEST(CMainFrame, MakeDocumentOnlineRefusesADocumentWithRecords)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    CQBRGSDoc* document = ActiveDocument(*app);
    ASSERT_NE(document, nullptr);
    // One appended sample is enough for the document to count as having records.
    document->AppendSamples({{"Local time", 1.0}, {"Alti", 2.0}});

    EXPECT_FALSE(platform::QueryCommand(frame, commandid::ToggleOnline).IsEnabled());
    env.ui.answerNextBox(BoxAnswer::Ok);
    // The handler is called directly, bypassing the disabled command, to show that it refuses by
    // itself and reports the failure in a box.
    frame.OnToggleOnline();
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    EXPECT_EQ(env.ui.boxes.back().text, "Command failed.");
    EXPECT_EQ(frame.OnlineDocument(), nullptr);
    EXPECT_FALSE(document->online());
}

TEST(CMainFrame, ClosingTheOnlineDocumentAsksToSaveTheFlightAndTakesItOffline)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    app->protocol.ReceiveBytes(TelemetryBytes(14, 1, std::vector<std::uint8_t>(24, 0)));
    frame.OnTelemetryFrames();
    ASSERT_EQ(frame.OnlineDocument()->pack()->recordSet->RecordCount(), 1u);

    // No declines saving the recorded flight; the document still closes and the frame forgets it
    // as the online document.
    env.ui.answerNextBox(BoxAnswer::No);
    ASSERT_TRUE(frame.ExecuteCommand(platform::cmd::FileClose));
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    EXPECT_EQ(env.ui.boxes.back().buttons, platform::BoxButtons::YesNoCancel);
    EXPECT_EQ(frame.OnlineDocument(), nullptr);

    // Telemetry after the close goes nowhere and breaks nothing.
    app->protocol.ReceiveBytes(TelemetryBytes(14, 2, std::vector<std::uint8_t>(24, 0)));
    frame.OnTelemetryFrames();
    // The pane keeps the text of frame 1, so the frame with stamp 2 was not taken up after the
    // close.
    EXPECT_EQ(frame.GetPaneText(CMainFrame::linkPane), "Ramka 1");
}

TEST(CMainFrame, DirectCommandsSendTheirRequests)
{
    struct Case {
        int commandId;
        std::uint8_t request;
        std::vector<std::uint8_t> payload;
    };
    // Each case pairs a menu command with the request code and payload it must send. DriveTest and
    // DriveTestToolbar both send request 46.
    const std::vector<Case> cases = {
        {commandid::DriveTest, 46, {}},         {commandid::DriveTestToolbar, 46, {}},
        {commandid::ClearEnergyCounter, 59, {}}, {commandid::TelemetryOff, 50, {0}},
        {commandid::PneumaticCalibration, 52, {1}}, {commandid::ReadGps, 11, {}},
        {commandid::ReadSdCardStatus, 88, {}},
    };
    Environment env;
    env.StartAutopilot(0);
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    int gpsReads = 0;
    QObject::connect(&frame, &CMainFrame::gpsRead, [&](const ModemData::GpsReading&) { ++gpsReads; });
    for (const Case& c : cases) {
        env.autopilot.ClearRequests();
        ASSERT_TRUE(frame.ExecuteCommand(c.commandId)) << c.commandId;
        const auto requests = env.autopilot.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.commandId;
        EXPECT_EQ(requests[0].command, c.request) << c.commandId;
        EXPECT_EQ(requests[0].payload, c.payload) << c.commandId;
    }
    // Of all the cases only ReadGps emits gpsRead, and only once.
    EXPECT_EQ(gpsReads, 1);
    EXPECT_EQ(app->modemData.lastStatus, 0);
}

TEST(CMainFrame, FramDumpWritesOneLinePerSixteenBytes)
{
    Environment env;
    env.StartAutopilot(0);
    // The pattern i * 7 + 1 makes neighbouring bytes differ, so a shifted or dropped byte shows up
    // in the dump.
    std::vector<std::uint8_t> image(command::FramSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Bytes 0x10 and 0x11 are set so that the second line has a known start, "0010: 0102".
    image[0x10] = 0x01, image[0x11] = 0x02;
    env.commands.SetFram(0, image);
    auto app = env.StartApp();

    const auto path = env.files / "fram.hex";
    env.ui.chooseNextFile(path.string());
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::SaveFram));
    ASSERT_EQ(env.ui.saveDialogs.size(), 1u);
    EXPECT_EQ(env.ui.saveDialogs[0].defaultSuffix, "hex");
    EXPECT_NE(env.ui.saveDialogs[0].filter.find("Pliki HEX (*.hex)"), std::string::npos);

    const std::string text = ReadFile(path);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.size(), 47u) << line;   // "AAAA: " + 8 x "BBBB " + CR
        EXPECT_EQ(line.back(), '\r');
        ++count;
    }
    // 128 lines of 16 bytes cover 2048 bytes.
    EXPECT_EQ(count, 128);
    // Offset 48 is the start of the second line: 47 characters plus the '\n' of the first line.
    EXPECT_EQ(text.substr(48, 11), "0010: 0102 ");
    const auto requests = env.autopilot.Requests();
    ASSERT_EQ(requests.size(), 130u);   // telemetry off, 128 reads, telemetry on
    EXPECT_EQ(requests.front().payload, (std::vector<std::uint8_t>{0}));
    // requests[2] is the second read. Its payload is the address 0x0010 low byte first, then a
    // count of 16.
    EXPECT_EQ(requests[2].payload, (std::vector<std::uint8_t>{0x10, 0x00, 16}));
    EXPECT_EQ(requests.back().payload, (std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(env.ui.boxes.empty());
}

TEST(CMainFrame, FramDumpStopsAtAFailedReadTellsTheUserAndKeepsTheOldFile)
{
    Environment env;
    env.StartAutopilot(0);
    env.autopilot.SetCommandHandler([&](std::uint8_t cmd, std::span<const std::uint8_t> payload)
                                        -> std::optional<std::vector<std::uint8_t>> {
        // The address bytes are low byte first, so 0x00 0x04 is address 0x0400.
        if (cmd == command::ReadFram && payload.size() >= 2 && payload[0] == 0x00 && payload[1] == 0x04)
            return std::nullopt;   // the read at 0x0400 never answers
        return env.commands.Handle(cmd, payload);
    });
    auto app = env.StartApp();
    const auto path = env.files / "fram.hex";
    { std::ofstream(path) << "previous dump"; }

    env.ui.chooseNextFile(path.string());
    env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::SaveFram));
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    // The box names the address whose read failed.
    EXPECT_NE(env.ui.boxes[0].text.find("0x0400"), std::string::npos) << env.ui.boxes[0].text;
    // Because the file still holds its old content, the dump must be written only after every read
    // has succeeded.
    EXPECT_EQ(ReadFile(path), "previous dump");
    const auto requests = env.autopilot.Requests();
    ASSERT_FALSE(requests.empty());
    // Telemetry is switched back on even though the dump stopped part way.
    EXPECT_EQ(requests.back().command, command::TelemetryMode) << "telemetry is switched back on";
    EXPECT_EQ(requests.back().payload, (std::vector<std::uint8_t>{1}));
}

TEST(CMainFrame, FramDumpWithTheLinkClosedReportsTheReadsStatus)
{
    Environment env;
    auto app = env.StartApp();
    // No autopilot was started, so the port is closed and each request fails with a box.
    ASSERT_EQ(app->serialPort.isOpen, 0);
    env.ui.chooseNextFile((env.files / "fram.hex").string());
    env.ui.answerNextBox(BoxAnswer::Ignore);   // telemetry off failed
    env.ui.answerNextBox(BoxAnswer::Ignore);   // telemetry on failed
    env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::SaveFram));
    ASSERT_EQ(env.ui.boxes.size(), 3u);
    // The read at 0x0000 fails first, so no file is created.
    EXPECT_EQ(env.ui.boxes.back().text,
              "Reading the FRAM at address 0x0000 failed (status 1); no file was written.");
    EXPECT_FALSE(std::filesystem::exists(env.files / "fram.hex"));
}

TEST(CMainFrame, FramDumpToAFileThatCannotBeCreatedSendsNothing)
{
    Environment env;
    env.StartAutopilot(0);
    auto app = env.StartApp();
    env.autopilot.ClearRequests();
    // The folder does not exist, so creating the output file fails.
    env.ui.chooseNextFile((env.files / "no-such-folder" / "fram.hex").string());
    env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::SaveFram));
    EXPECT_EQ(env.ui.boxes.size(), 1u);
    // No request at all, not even telemetry off: the file is opened before the autopilot is
    // contacted.
    EXPECT_TRUE(env.autopilot.Requests().empty());
}

TEST(CMainFrame, FramDumpBeyondAFileSizeLimitTellsTheErrorAndKeepsTheOldFile)
{
    Environment env;
    auto app = env.StartApp();
    const auto path = env.files / "fram.hex";
    const std::string old = "0000: 0102 0304 0506 0708 090A 0B0C 0D0E 0F10 \r\n";
    testsupport::WriteFileBytes(path, old);
    // Both limits fail the write: 0 at the first byte and 1000 part way through the 128 lines of
    // 48 bytes (6144 bytes).
    for (const std::uint64_t limit : {0, 1000}) {
        // The size limit is applied in a child process so that it does not affect the test
        // process.
        const auto outcome = testsupport::RunInChild([&] {
            // The link's threads are started here: those of the parent do not run in a child.
            env.StartAutopilot(0);
            app->MainFrame()->OpenModem();
            testsupport::LimitFileSize(limit);
            env.ui.chooseNextFile(path.string());
            env.ui.answerNextBox(BoxAnswer::Ok);
            app->MainFrame()->ExecuteCommand(commandid::SaveFram);
            std::string report;
            for (const auto& box : env.ui.boxes)
                report += box.text + "|";
            return report + std::to_string(env.autopilot.Requests().size()) + " requests";
        });
        // Telemetry off, 128 reads, telemetry on.
        EXPECT_EQ(outcome.report,
                  "Writing the file " + path.string() + " failed:\n" + testsupport::FileTooLargeText() + "|130 requests")
            << limit;
        EXPECT_EQ(ReadFile(path), old) << limit;
        // The failed write leaves no temporary file behind in the folder.
        EXPECT_EQ(testsupport::FolderEntries(env.files.path()), std::vector<std::string>{"fram.hex"}) << limit;
    }
}

TEST(CMainFrame, SettingsExportBeyondAFileSizeLimitIsLoggedAndShown)
{
    Environment env;
    auto app = env.StartApp();
    const auto path = env.files / "settings.xml";
    const std::string old = "<ModemComPort>7</ModemComPort>";
    testsupport::WriteFileBytes(path, old);
    const auto outcome = testsupport::RunWithFileSizeLimit(0, [&] {
        env.ui.chooseNextFile(path.string());
        env.ui.answerNextBox(BoxAnswer::Ok);
        app->MainFrame()->ExecuteCommand(commandid::SaveSettingsXml);
        std::string report;
        for (const auto& box : env.ui.boxes)
            report += box.text + "|";
        // The last log entry is added to the report so the child can show both the box and the log
        // text.
        return report + WStringToString(app->eventsLog.Entries().back().text);
    });
    const std::string error = path.string() + ": write error: " + testsupport::FileTooLargeText();
    // The same error text appears in the box and in the log entry, each with its own prefix.
    EXPECT_EQ(outcome.report, "Saving the configuration to " + path.string() + " failed:\n" + error
                                  + "|Saving configuraton to XML failed, details: " + error);
    EXPECT_EQ(ReadFile(path), old);
}

TEST(CMainFrame, SettingsExportAndImportRoundTripThroughXml)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    PutSettingUInt("ModemComPort", app->settings, 7);
    PutSettingUInt("FFT/Cache/MaxMemUsageMB", app->settings, 32);

    const auto path = env.files / "settings.xml";
    env.ui.chooseNextFile(path.string());
    ASSERT_TRUE(frame.ExecuteCommand(commandid::SaveSettingsXml));
    ASSERT_EQ(env.ui.saveDialogs.size(), 1u);
    EXPECT_EQ(env.ui.saveDialogs[0].defaultSuffix, "xml");

    // Changing the port after export shows that the import really restores 7 and does not merely
    // leave the old value.
    PutSettingUInt("ModemComPort", app->settings, 9);
    env.ui.chooseNextFile(path.string());
    ASSERT_TRUE(frame.ExecuteCommand(commandid::LoadSettingsXml));
    EXPECT_EQ(GetSettingUInt("ModemComPort", app->settings, 0), 7u);
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxMemUsageMB", app->settings, 0), 32u);
    EXPECT_TRUE(env.ui.boxes.empty());
}

TEST(CMainFrame, FailedSettingsExportAndImportAreShownAndLogged)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    const auto broken = env.files / "broken.xml";
    { std::ofstream(broken) << "<ptree><ModemComPort>4</Modem"; }
    PutSettingUInt("ModemComPort", app->settings, 6);

    // The missing folder makes the export fail, one box for each failed command.
    env.ui.chooseNextFile((env.files / "missing" / "out.xml").string());
    env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(frame.ExecuteCommand(commandid::SaveSettingsXml));
    env.ui.chooseNextFile(broken.string());
    env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(frame.ExecuteCommand(commandid::LoadSettingsXml));

    EXPECT_EQ(env.ui.boxes.size(), 2u);
    EXPECT_EQ(GetSettingUInt("ModemComPort", app->settings, 0), 6u) << "a failed import changes nothing";
    std::vector<std::wstring> errors;
    for (const EventsLogEntry& entry : app->eventsLog.Entries())
        if (entry.level == EventsLogEntry::error && entry.source == L"Application")
            errors.push_back(entry.text);
    ASSERT_GE(errors.size(), 2u);
    // The second-to-last and the last application errors must be the export and the import, in
    // that order.
    EXPECT_EQ(errors[errors.size() - 2].rfind(L"Saving configuraton to XML failed, details: ", 0), 0u);
    EXPECT_EQ(errors.back().rfind(L"Loading configuraton from XML failed, details: ", 0), 0u);
}

TEST(CMainFrame, ImportedSettingsThatWouldCrashOrNotWriteBackAreRefusedAndShown)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    PutSettingUInt("ModemComPort", app->settings, 6);
    // 21000 nested elements are used to trigger the nesting limit and not a stack overflow.
    std::string deep = "<a\">";
    for (int i = 0; i < 21000; ++i)
        deep += "<b>";
    for (int i = 0; i < 21000; ++i)
        deep += "</b>";
    const struct {
        std::string content;
        std::string error;
    } files[] = {
        {deep + "</a\">", "elements nested too deep"},
        {"<k>&#0;</k>", "NUL character in the text of \"k\""},
        {"<![CDATA[x]]>", "text outside any element"},
    };
    for (const auto& file : files) {
        const auto path = env.files / "settings.xml";
        testsupport::WriteFileBytes(path, file.content);
        env.ui.boxes.clear();
        env.ui.chooseNextFile(path.string());
        env.ui.answerNextBox(BoxAnswer::Ok);
        ASSERT_TRUE(frame.ExecuteCommand(commandid::LoadSettingsXml));
        // Each error text is prefixed with the file path, and the same text goes to the box and to
        // the log.
        const std::string error = path.string() + ": " + file.error;
        ASSERT_EQ(env.ui.boxes.size(), 1u) << file.error;
        EXPECT_EQ(env.ui.boxes[0].text, "Loading the configuration from " + path.string() + " failed:\n" + error);
        EXPECT_EQ(app->eventsLog.Entries().back().text,
                  L"Loading configuraton from XML failed, details: " + StringToWString(error));
        // After each refused file the setting remains at 6, so a failed import changes nothing.
        EXPECT_EQ(GetSettingUInt("ModemComPort", app->settings, 0), 6u) << file.error;
    }
}

TEST(CMainFrame, NewThreeDViewNeedsOpenGLAndAnActiveDocument)
{
    Environment env;
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    const std::size_t before = frame.GetChildFrames().size();
    // A box answer is queued only when OpenGL is missing, because only then does the command show
    // "Command failed.".
    if (!app->OpenGLAvailable())
        env.ui.answerNextBox(BoxAnswer::Ok);
    ASSERT_TRUE(frame.ExecuteCommand(commandid::New3DView));
    if (app->OpenGLAvailable()) {
        EXPECT_EQ(frame.GetChildFrames().size(), before + 1);
    } else {
        ASSERT_EQ(env.ui.boxes.size(), 1u);
        EXPECT_EQ(env.ui.boxes.back().text, "Command failed.");
    }
}
