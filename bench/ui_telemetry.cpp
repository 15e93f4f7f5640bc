// The telemetry road end to end at the highest frame rate a 115200-baud link carries: the
// simulated autopilot on a pseudo-terminal streams its telemetry schedule, the real main
// frame takes, decodes and records every frame into the online document. Reports the
// frames sent and shown, the records, and the user-interface thread's share of one CPU
// (getrusage of that thread over wall time).

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "platform/framework/MdiChild.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"
#include "tools/autopilot-sim/SimTelemetry.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr double baud = 115200;
constexpr double bitsPerByte = 10;   // start, 8 data, stop

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The mean wire size of a frame of the simulator's schedule.
double MeanFrameBytes()
{
    sim::SimTelemetry schedule;
    double bytes = 0;
    const int frames = 1000;
    for (int i = 0; i < frames; ++i)
        if (auto frame = schedule.Next())
            bytes += frame->payload.size() + 5;
    return bytes / frames;
}

// The ordinary event loop, so the thread sleeps whenever nothing is queued.
void RunEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

void UiTelemetryAtLinkRate(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qbrgs-bench-ui";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "serial");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("QBRGS_SERIAL_DIR", (folder / "serial").c_str(), 1);

    const double rate = baud / bitsPerByte / MeanFrameBytes();
    sim::AutopilotSim autopilot;
    sim::SimCommands commands(autopilot);
    sim::SimTelemetry telemetry;
    autopilot.SetCommandHandler(commands.Handler());
    autopilot.SetTelemetrySource(telemetry.Source());
    if (!autopilot.Start(4)) {
        state.SkipWithError("the simulated autopilot did not start");
        return;
    }

    for (auto _ : state) {
        CQBRGSApp app;
        app.InitInstance({});
        CMainFrame& frame = *app.MainFrame();
        frame.ExecuteCommand(commandid::ToggleOnline);
        auto* document = frame.OnlineDocument();
        if (!document) {
            state.SkipWithError("no online document");
            break;
        }
        RunEventsFor(std::chrono::milliseconds(200));

        const std::uint64_t sentBefore = autopilot.TelemetryFramesSent();   // 0: the stream is off
        const double cpuBefore = ThreadCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        autopilot.SetTelemetryRate(rate);
        RunEventsFor(std::chrono::seconds(5));
        autopilot.SetTelemetryRate(0);
        RunEventsFor(std::chrono::milliseconds(300));   // the frames still on the wire
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = ThreadCpuSeconds() - cpuBefore;

        const double sent = static_cast<double>(autopilot.TelemetryFramesSent() - sentBefore);
        // "Ramka <seq>" of the last frame; the stream began with this application, at 0.
        const double shown = frame.GetPaneText(CMainFrame::linkPane).mid(6).toInt() + 1.0;
        state.counters["frames_per_s"] = sent / wall;
        state.counters["frames_sent"] = sent;
        state.counters["frames_lost"] = sent - shown;
        state.counters["records"] = static_cast<double>(document->pack()->recordSet->RecordCount());
        state.counters["ui_cpu_share"] = cpu / wall;

        frame.ExecuteCommand(commandid::ToggleOnline);
        document->SetModifiedFlag(false);
        app.ExitInstance();
    }
    autopilot.Stop();
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(UiTelemetryAtLinkRate)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
