#pragma once

#include <cstdint>

// Linux has no timer resolution to raise, so no period is ever taken (period 0); the frequency
// is that of std::chrono::steady_clock, the program's counter.
class PrecisionTimer {
public:
    PrecisionTimer();

    unsigned int Period() const { return period; }
    std::int64_t Frequency() const { return frequency; } // counts per second

private:
    unsigned int period = 0;
    std::int64_t frequency = 0;
};
