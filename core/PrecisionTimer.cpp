/*
 * Sets the frequency to steady_clock ticks per second, taken from its period ratio.
 */
#include "core/PrecisionTimer.h"

#include <chrono>

PrecisionTimer::PrecisionTimer()
    : frequency(std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num)
{
}
