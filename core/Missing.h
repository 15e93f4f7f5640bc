#pragma once

#include <cmath>
#include <limits>

namespace logger {

// The one value written wherever a gap has to be filled. Any NaN counts as missing, so
// tests for "missing" are always IsMissing, never a comparison with this constant.
inline constexpr double MissingValue = std::numeric_limits<double>::signaling_NaN();

inline bool IsMissing(double value) { return std::isnan(value); }

}  // namespace logger
