// One request/reply exchange over a pseudo-terminal against the simulated autopilot, through
// the real RS232 and Protocol: the time a dialog waits for each FRAM read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "link/Protocol.h"
#include "link/RS232.h"
#include "tools/autopilot-sim/AutopilotSim.h"

namespace {

void LinkRoundTrip(benchmark::State& state)
{
    // mkdtemp rewrites the XXXXXX in place, so dir must be a writable buffer.
    std::string dir = (std::filesystem::temp_directory_path() / "qbrgs-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("QBRGS_SERIAL_DIR", dir.c_str(), 1);

    sim::AutopilotSim autopilot;
    // Replies with payload[2] bytes, the requested length, so the 32-byte request below gets 32
    // bytes back.
    autopilot.SetCommandHandler([](std::uint8_t, std::span<const std::uint8_t> payload) {
        return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(payload[2], 0x5A));
    });
    RS232 port;
    Protocol protocol(port);
    // Both the simulator and the protocol are started on port number 4, so they meet on the same
    // pseudo-terminal.
    if (!autopilot.Start(4) || protocol.Start(4, 115200) != linkstatus::Ok) {
        state.SkipWithError("no simulated autopilot");
        return;
    }

    const std::uint8_t request[] = {0x00, 0x01, 32};   // read 32 FRAM bytes at 0x100
    std::uint8_t reply[64];
    std::vector<double> microseconds;
    int failures = 0;
    for (auto _ : state) {
        int length = 0;
        const auto start = std::chrono::steady_clock::now();
        // A failed exchange still records its time, so the quantiles include failures.
        if (protocol.Transceive(5, request, 3, reply, length, 150, 32) != linkstatus::Ok)
            ++failures;
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    protocol.Stop();
    autopilot.Stop();
    ::unsetenv("QBRGS_SERIAL_DIR");
    std::filesystem::remove_all(dir);

    // Sorting lets each quantile be read by index; with 2000 samples, q = 0.99 picks index 1980,
    // and the min keeps q near 1 inside the vector.
    std::sort(microseconds.begin(), microseconds.end());
    auto quantile = [&](double q) {
        return microseconds[std::min(microseconds.size() - 1, static_cast<std::size_t>(q * microseconds.size()))];
    };
    state.counters["median_us"] = quantile(0.5);
    state.counters["p99_us"] = quantile(0.99);
    state.counters["failures"] = failures;
}

// A fixed iteration count gives every run the same number of samples behind its quantiles.
BENCHMARK(LinkRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
