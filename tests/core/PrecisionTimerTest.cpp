/*
 * Checks that a default PrecisionTimer reports period 0 and a frequency of steady_clock ticks per
 * second.
 */
#include "core/PrecisionTimer.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(PrecisionTimer, TakesNoPeriodAndCountsAtTheSteadyClocksRate)
{
    const PrecisionTimer timer;
    EXPECT_EQ(timer.Period(), 0u);
    using Period = std::chrono::steady_clock::period;
    EXPECT_EQ(timer.Frequency(), Period::den / Period::num);
}
