// Telemetry frames decoded per second: the simulator's mix of every layout, and the
// two heaviest layouts alone (the 40-sample burst and the PID loop pair).
#include <benchmark/benchmark.h>

#include <vector>

#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tools/autopilot-sim/SimTelemetry.h"

namespace {

// Builds six variants of each listed layout. Variant v gets timestamp 1000 + v and the simulator's
// payload for that type made with 60 + v and v, so a list of k types yields 6k frames, ordered
// variant by variant.
std::vector<Protocol::Frame> Frames(const std::vector<std::uint8_t>& types)
{
    std::vector<Protocol::Frame> frames;
    for (int variant = 0; variant < 6; ++variant) {
        for (std::uint8_t type : types) {
            Protocol::Frame frame;
            frame.cmd = type;
            frame.ts = 1000 + variant;
            frame.payload = sim::SimTelemetry::Frame(type, 60.0 + variant, variant).payload;
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

// Decodes the frames in order and wraps back to the first after the last, so frames must not be
// empty. The same samples vector is passed to every call. One item is counted per iteration, so
// the rate reads as frames decoded per second.
void Decode(benchmark::State& state, const std::vector<Protocol::Frame>& frames)
{
    RS232 port;
    Protocol protocol(port);
    ModemData modem(protocol);
    std::vector<TelemetrySample> samples;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(modem.DecodeFrame(frames[i], samples));
        benchmark::DoNotOptimize(samples.data());
        if (++i == frames.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeEveryLayout(benchmark::State& state)
{
    Decode(state, Frames(sim::SimTelemetry::Types()));
}
BENCHMARK(BM_DecodeEveryLayout);

void BM_DecodeBurst(benchmark::State& state)
{
    Decode(state, Frames({7}));
}
BENCHMARK(BM_DecodeBurst);

void BM_DecodePidLoops(benchmark::State& state)
{
    Decode(state, Frames({62}));
}
BENCHMARK(BM_DecodePidLoops);

} // namespace

BENCHMARK_MAIN();
