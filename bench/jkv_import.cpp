// The JKV import on large inputs: reading a long format 2 log with sessions and views, the
// record set of all its samples, and files of deeply nested views and of views that repeat
// one id (the tree must build in near-linear time).

#include <string>

#include <benchmark/benchmark.h>

#include "core/RecordSet.h"
#include "importer/JKVReader.h"
#include "importer/JKVRecordSet.h"
#include "importer/JKVViews.h"

namespace {

std::string LongLog(int samples)
{
    std::string text = "Nr\tTime\tVin\tAlti\tTemp1\tVario\tPress\tTemp2\tAltiV\tSer1\tSer2\r\n; units [m]\r\n";
    for (int i = 0; i < samples; ++i) {
        if (i % 10000 == 0)
            text += "#session id=0001 flags=00FF period=200 nr=" + std::to_string(i / 10000) + "\r\n";
        if (i % 1000 == 0)
            text += "#view start=" + std::to_string(i) + " count=500 parent=" + std::to_string(1 + i / 10000) + "\r\n";
        const int t = i * 20;
        const int hh = 10 + t / 360000, mm = t / 6000 % 60, ss = t / 100 % 60, cc = t % 100;
        text += std::to_string(hh) + ":" + std::to_string(mm) + ":" + std::to_string(ss) + "." + std::to_string(cc) +
                "\t12,5\t" + std::to_string(100 + i % 300) + "\t21.5\t1.25\t1013.2\t20.5\t3.3\t1500\t1600\r\n";
    }
    return text;
}

std::string DeepViews(int depth)
{
    std::string text = "Nr\tTime\n10:00:00.00\t1\n";
    for (int parent = 0; parent < depth; ++parent)
        text += "#view start=0 count=1 parent=" + std::to_string(parent) + "\n";
    return text;
}

// Views under the root that all take id 7, each followed by a view that names 7 as its
// parent: every parent search meets many nodes of that id.
std::string RepeatedIds(int views)
{
    std::string text = "Nr\tTime\n10:00:00.00\t1\n";
    for (int i = 0; i < views / 2; ++i)
        text += "#view start=0 count=1 parent=-1\n@[view id] 7\n#view start=0 count=1 parent=7\n";
    return text;
}

void ReadLongLog(benchmark::State& state)
{
    const std::string text = LongLog(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(importer::ReadJKVText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadLongLog)->Arg(200000)->Unit(benchmark::kMillisecond);

void RecordSetOfAllSamples(benchmark::State& state)
{
    const auto data = importer::ReadJKVText(LongLog(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(importer::CreateRecordSetFromView(data, *data.root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RecordSetOfAllSamples)->Arg(200000)->Unit(benchmark::kMillisecond);

void DeeplyNestedViews(benchmark::State& state)
{
    const std::string text = DeepViews(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(importer::ReadJKVText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(DeeplyNestedViews)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

void RepeatedViewIds(benchmark::State& state)
{
    const std::string text = RepeatedIds(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(importer::ReadJKVText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(RepeatedViewIds)->Arg(16384)->Arg(32768)->Arg(65536)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
