// Records per second through logger::Interpolator over a whole generated log, the way a
// time plot resamples one variable into one bin per pixel column.

#include <cmath>

#include <benchmark/benchmark.h>

#include "core/Interpolator.h"
#include "core/RecordSet.h"

namespace {

constexpr std::size_t recordCount = 1'000'000;

// 1,000,000 records at 100 Hz with a few variables, one of which is missing in every
// tenth record, built through the same calls the online document uses.
const logger::RecordSet& GeneratedSet()
{
    static logger::RecordSet* set = [] {
        auto* s = new logger::RecordSet;
        const int time = s->AddVariable("Local time", false);
        const int alti = s->AddVariable("Alti", false);
        const int speed = s->AddVariable("Speed", false);
        const int vario = s->AddVariable("Vario", false);
        for (std::size_t i = 0; i < recordCount; ++i) {
            logger::Record record;
            const double t = i * 0.01;
            logger::SetRecordValue(record.values, time, t);
            logger::SetRecordValue(record.values, alti, 100.0 + 50.0 * std::sin(t * 0.01));
            if (i % 10 != 0)
                logger::SetRecordValue(record.values, speed, 20.0 + std::cos(t));
            logger::SetRecordValue(record.values, vario, std::sin(t * 0.1));
            s->AddRecord(std::move(record));
        }
        return s;
    }();
    return *set;
}

void BinsOverWholeLog(benchmark::State& state)
{
    const logger::RecordSet& set = GeneratedSet();
    const int speed = set.GetVariableIndex("Speed");
    const auto [t0, t1] = set.GetTimeRange();
    const auto bins = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        logger::Interpolator interpolator(set, speed, t0, t1, bins);
        benchmark::DoNotOptimize(interpolator.Bins().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(BinsOverWholeLog)->Arg(1920)->Arg(100000)->Unit(benchmark::kMillisecond);

// The X-Y plot and 3D path step an interpolator one sample at a time.
void StepPerSample(benchmark::State& state)
{
    const logger::RecordSet& set = GeneratedSet();
    const int alti = set.GetVariableIndex("Alti");
    const auto [t0, t1] = set.GetTimeRange();
    for (auto _ : state) {
        logger::Interpolator interpolator(set, alti, t0, t1, 0);
        interpolator.Seek(t0);
        double sum = 0.0;
        for (double t = interpolator.NextSampleTime(t0); !std::isnan(t); t = interpolator.NextSampleTime(t))
            sum += interpolator.Step(t).mean;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(StepPerSample)->Unit(benchmark::kMillisecond);

// Filling the set through AddRecord, the telemetry road's cost per record.
void AddRecordLive(benchmark::State& state)
{
    for (auto _ : state) {
        logger::RecordSet set;
        const int time = set.AddVariable("Local time", false);
        const int alti = set.AddVariable("Alti", false);
        set.GetScalarStats(alti);
        for (std::size_t i = 0; i < 100'000; ++i) {
            logger::Record record;
            logger::SetRecordValue(record.values, time, i * 0.01);
            logger::SetRecordValue(record.values, alti, static_cast<double>(i % 1000));
            set.AddRecord(std::move(record));
        }
        benchmark::DoNotOptimize(set.RecordCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100'000);
}
BENCHMARK(AddRecordLive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
