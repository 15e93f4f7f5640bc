// Opening the data browser on a long log: 1 000 000 records of 60 variables. The browser
// fills its list with every variable's count, minimum and maximum, which the record set
// computes on first request and caches: "cold" measures the first opening after a load,
// "warm" a later one. Reports the process's resident memory (VmRSS, peak VmHWM) in MiB.

#include "core/EventsLog.h"
#include "core/RecordSet.h"
#include "tests/view2d/FlightRecordSet.h"
#include "view2d/DataBrowser.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr std::size_t recordCount = 1'000'000;
constexpr int variableCount = 60;

double StatusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0.0;
}

logger::RecordSet& LongLog()
{
    static logger::RecordSet* set = [] {
        auto* s = new logger::RecordSet;
        std::vector<std::string> names = FlightVariableNames();
        for (int i = int(names.size()); i < variableCount; ++i)
            names.push_back("Extra" + std::to_string(i));
        FillFlight(*s, recordCount, names);
        return s;
    }();
    return *set;
}

void OpenBrowser(benchmark::State& state, bool cold)
{
    logger::RecordSet& set = LongLog();
    EventsLog eventsLog;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            set.SetSmoothing(0.0);  // drops the cached statistics
            state.ResumeTiming();
        }
        view2d::CDataBrowser browser(set, view2d::Layout(), 36000.0, 36100.0, eventsLog);
        browser.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(browser.VariableList().topLevelItemCount());
    }
    state.counters["rss_MiB"] = StatusMiB("VmRSS");
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
}

void BM_DataBrowserOpenCold(benchmark::State& state)
{
    OpenBrowser(state, true);
}

void BM_DataBrowserOpenWarm(benchmark::State& state)
{
    OpenBrowser(state, false);
}

BENCHMARK(BM_DataBrowserOpenCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataBrowserOpenWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
