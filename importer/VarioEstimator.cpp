/*
 * Estimates climb rate from altitude alone: an eight-sample running average lags behind the
 * altitude, and that lag divided by eight periods gives m/s.
 */
#include "importer/VarioEstimator.h"

#include "importer/JKVData.h"

namespace importer {

float VarioEstimator::Estimate(float altitude, int periodMs, const JKVSample& time)
{
    // Gap in hundredths since the last stored time; across midnight it turns negative, so it never
    // restarts the filter there.
    const int gap = (((time.hh - hh_) * 60 + time.mm - mm_) * 60 + time.ss - ss_) * 100 + time.cc - cc_;
    // periodMs / 5 is two periods in hundredths.
    if (periodMs / 5 < gap)
        filter_ = altitude;
    if (altitude == 0.0f)
        return 0.0f;
    hh_ = time.hh;
    mm_ = time.mm;
    ss_ = time.ss;
    cc_ = time.cc;
    filter_ = (7.0f * filter_ + altitude) / 8.0f;
    if (periodMs <= 0)
        return 0.0f;
    const float estimate = (altitude - filter_) / (static_cast<float>(periodMs) * 8.0f / 1000.0f);
    return estimate > 30.0f || estimate < -30.0f ? 0.0f : estimate;
}

} // namespace importer
