#include "core/Record.h"

#include <algorithm>

namespace logger {

void MergeRecord(Record::Values& dst, const Record::Values& src)
{
    // Exact growth, for the records of a set live in an arena that reuses nothing.
    if (src.size() > dst.size())
        dst.reserve(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (!IsMissing(src[i]))
            SetRecordValue(dst, static_cast<int>(i), src[i]);
    }
}

Record& Blend(Record& dst, const Record& src, double x, int timeIndex)
{
    const std::size_t n = std::min(dst.values.size(), src.values.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<int>(i) == timeIndex)
            continue;
        double& d = dst.values[i];
        const double s = src.values[i];
        if (!IsMissing(d) && !IsMissing(s))
            d = d * (1.0 - x) + s * x;
    }
    return dst;
}

}  // namespace logger
