#include "core/Record.h"

#include <algorithm>

namespace logger {

bool SetRecordValue(std::vector<double>& values, int index, double x)
{
    if (index < 0)
        return false;
    const auto slot = static_cast<std::size_t>(index);
    if (slot < values.size()) {
        values[slot] = x;
        return false;
    }
    values.resize(slot, MissingValue);
    values.push_back(x);
    return true;
}

void MergeRecord(std::vector<double>& dst, const std::vector<double>& src)
{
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
