#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds of a steady clock. The link stamps frames and measures its time-outs with it;
// tests hand in their own to pin a stamp. A wall clock or CPU-time clock would make stamps
// jump or freeze, so only monotonic clocks belong behind this interface.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() const = 0;
};

// std::chrono::steady_clock, counted from the first use in the process.
class SteadyClock final : public Clock {
public:
    std::int64_t NowMs() const override
    {
        static const auto origin = std::chrono::steady_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin)
            .count();
    }

    static const SteadyClock& Instance()
    {
        static const SteadyClock clock;
        return clock;
    }
};

} // namespace platform
