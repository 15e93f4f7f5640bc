// The 2D view's drawing: a layout of four time plots over 1,000,000 records into a 1600 px
// wide image (whole flight and 1/64 of it), the live follow of one hour of 20-Hz telemetry
// (one record appended, the window updated and the view repainted, as "Max" does per
// record and a 20-Hz timer does per tick), and a spectrum of 1M values of prime count.

#include "core/RecordSet.h"
#include "view2d/PlotRenderer.h"
#include "view2d/Spectrum.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int imageWidth = 1600 + 88;
constexpr int imageHeight = 900;

// Fills five variables from t. Bulk building goes through AppendOrMergeLast, while the live-follow
// case uses AddRecord one record at a time. The fast terms sin(t * 7) and sin(t * 31) change
// within the few seconds of data each pixel covers, so the average and min-max modes draw
// different shapes.
void AddRecord(logger::RecordSet& set, double t, bool bulk)
{
    logger::Record record;
    logger::SetRecordValue(record.values, set.GetVariableIndex("Local time"), t);
    logger::SetRecordValue(record.values, set.GetVariableIndex("Alti"), 100.0 + 50.0 * std::sin(t * 0.01));
    logger::SetRecordValue(record.values, set.GetVariableIndex("Speed"), 20.0 + std::cos(t));
    logger::SetRecordValue(record.values, set.GetVariableIndex("Vario"), std::sin(t * 0.1) + 0.3 * std::sin(t * 7));
    logger::SetRecordValue(record.values, set.GetVariableIndex("APhi"), 30.0 * std::sin(t * 0.2) + 3 * std::sin(t * 31));
    if (bulk)
        set.AppendOrMergeLast(std::move(record));
    else
        set.AddRecord(std::move(record));
}

// Registers the five variables before any record exists, since AddRecord looks them up by name.
// Record i gets time i * step, so 1,000,000 records at 0.01 span 0 to 9999.99 s.
std::unique_ptr<logger::RecordSet> MakeSet(std::size_t count, double step)
{
    auto set = std::make_unique<logger::RecordSet>();
    for (const char* name : {"Local time", "Alti", "Speed", "Vario", "APhi"})
        set->AddVariable(name, false);
    for (std::size_t i = 0; i < count; ++i)
        AddRecord(*set, static_cast<double>(i) * step, true);
    return set;
}

// One divide node with four leaf children, one per plotted variable, all in the same mode on the
// left scale. "Local time" is not plotted.
view2d::DrawTreeNode FourLeaves(const logger::RecordSet& set, int mode)
{
    view2d::DrawTreeNode root;
    root.type = view2d::NodeDivide;
    const char* names[] = {"Alti", "Speed", "Vario", "APhi"};
    for (const char* name : names) {
        view2d::DrawTreeNode leaf;
        view2d::DrawDesc desc;
        desc.varYName = name;
        desc.varYIndex = set.GetVariableIndex(name);
        desc.mode = mode;
        desc.scale = view2d::ScaleLeft;
        leaf.desc = desc;
        root.childNodes.push_back(leaf);
    }
    return root;
}

// Built on the first call and kept for the process, so every Redraw case shares it and its
// building falls outside the timed loop.
const logger::RecordSet& MillionRecords()
{
    static auto set = MakeSet(1'000'000, 0.01);
    return *set;
}

void Redraw(benchmark::State& state)
{
    const logger::RecordSet& set = MillionRecords();
    const int mode = static_cast<int>(state.range(0));
    // The window is centred on the middle of the data with width span / zoom. For example, span
    // 9999.99 at zoom 64 gives half ≈ 78.1 s, so the window is middle ± 78.1 s.
    const double fraction = 1.0 / static_cast<double>(state.range(1));
    view2d::ViewState view;
    view.SetClientSize(imageWidth, imageHeight);
    const auto [first, last] = set.GetTimeRange();
    view.dataSpan = {first, last};
    const double middle = (first + last) / 2;
    const double half = (last - first) * fraction / 2;
    view.timeWindow = {middle - half, middle + half};
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    view2d::PlotStyle style;
    const view2d::Layout layout = FourLeaves(set, mode);
    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter each iteration begins and ends painting on the same image, so every pass
        // is a full paint.
        QPainter painter(&image);
        view2d::PlotRenderer(set, view, style, cache, 0).Paint(painter, layout, middle, middle + half / 2);
    }
    state.SetLabel(mode == view2d::ModeMinMax ? "Min-Max" : "Average");
}
// Four cases: each mode at zoom 1 and at zoom 64.
BENCHMARK(Redraw)
    ->ArgsProduct({{view2d::ModeAverage, view2d::ModeMinMax}, {1, 64}})
    ->ArgNames({"mode", "zoom"})
    ->Unit(benchmark::kMillisecond);

// One hour at 20 Hz, then each iteration appends the next record, follows it (the window
// shows all data) and repaints, as the view does for every record with "Max".
void LiveFollowOneHour(benchmark::State& state)
{
    const double step = 0.05;
    // 72,000 records at 0.05 s span 3600 s: one hour at 20 Hz.
    auto set = MakeSet(72'000, step);
    view2d::ViewState view;
    view.SetClientSize(imageWidth, imageHeight);
    const auto [first, last] = set->GetTimeRange();
    view.dataSpan = {first, last};
    view.timeWindow = view.dataSpan;
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    view2d::PlotStyle style;
    const view2d::Layout layout = FourLeaves(*set, view2d::ModeAverage);
    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    // t continues from the last record's time, so each iteration appends a record one step later.
    // The set grows by one record per iteration, which is why the final count is reported.
    double t = last;
    for (auto _ : state) {
        t += step;
        AddRecord(*set, t, false);
        // The data range is extended to the new record before the paint that ends at t.
        view.UpdateDataRange(first, t, false);
        QPainter painter(&image);
        view2d::PlotRenderer(*set, view, style, cache, 0).Paint(painter, layout, first, t);
    }
    state.counters["records"] = static_cast<double>(set->RecordCount());
}
BENCHMARK(LiveFollowOneHour)->Unit(benchmark::kMillisecond);

void SpectrumOfAMillionValues(benchmark::State& state)
{
    const std::size_t count = 999'983;  // prime: FFTW's slowest kind of size
    auto set = MakeSet(count, 0.01);
    view2d::ViewState view;
    const auto [first, last] = set->GetTimeRange();
    view.dataSpan = {first, last};
    view.timeWindow = view.dataSpan;
    view2d::DrawDesc desc;
    desc.varYIndex = set->GetVariableIndex("Vario");
    desc.mode = view2d::ModeSpectrum;
    desc.dataRange = view2d::DataRangeAll;
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(view2d::ComputeSpectrum(*set, view, desc, cache));
    state.counters["cached"] = cache.count();
}
BENCHMARK(SpectrumOfAMillionValues)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Overwrite flag 0 keeps any platform the caller set and falls back to offscreen otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
