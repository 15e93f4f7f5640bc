#pragma once

#include <cstdint>

namespace importer {

struct JKVSample;

// The vertical speed a logger without a variometer would have shown: a slow filter over
// the altitude, restarted after a gap of more than two periods. Single precision, as the
// logger's own tools computed it.
class VarioEstimator {
public:
    // m/s for the altitude a (m) of a sample at the time in sample, taken every periodMs;
    // 0 for a zero altitude, a period of 0 or less, and estimates beyond +-30 m/s.
    float Estimate(float altitude, int periodMs, const JKVSample& time);

private:
    float filter_ = 0.0f;
    // Time of the last sample with a non-zero altitude.
    std::uint8_t hh_ = 0, mm_ = 0, ss_ = 0, cc_ = 0;
};

} // namespace importer
