#include <algorithm>

#include <boost/make_shared.hpp>

#include "core/RecordSet.h"

namespace logger {

namespace {

void Take(RecordSet::ScalarStats& stats, double v)
{
    // The first value sets the range even when the statistics were made before any
    // value existed (min and max are 0 then, which is no value of the variable).
    if (stats.count == 0) {
        stats.min = v;
        stats.max = v;
    } else {
        stats.min = std::min(stats.min, v);
        stats.max = std::max(stats.max, v);
    }
    stats.sum += v;
    stats.distribution.Add(v);
    stats.count += 1;
}

}  // namespace

boost::shared_ptr<RecordSet::ScalarStats> RecordSet::GetScalarStats(int index) const
{
    const auto cached = statistics_.find(index);
    if (cached != statistics_.end())
        return cached->second;

    const std::vector<Record>& records = Filtered();
    auto stats = boost::make_shared<ScalarStats>();
    double v;
    // Many variables are sampled in few records: room for the values there are, not for
    // one per record, keeps the samples of a long log small.
    stats->distribution.Reserve(std::count_if(records.begin(), records.end(),
                                              [index, &v](const Record& record) { return record.GetValue(index, v); }));
    for (const Record& record : records) {
        if (record.GetValue(index, v))
            Take(*stats, v);
    }
    statistics_.emplace(index, stats);
    return stats;
}

void RecordSet::UpdateStats(const Record& filtered, const Record* before)
{
    for (auto it = statistics_.begin(); it != statistics_.end();) {
        double v = 0.0;
        double old = 0.0;
        const bool valid = filtered.GetValue(it->first, v);
        const bool wasValid = before != nullptr && before->GetValue(it->first, old);
        if (wasValid && !(valid && v == old)) {
            // A merge replaced a value the statistics already hold, and samples cannot be
            // taken back: drop them, so the next request recomputes them in full.
            it = statistics_.erase(it);
            continue;
        }
        if (valid && !wasValid)
            Take(*it->second, v);
        ++it;
    }
}

}  // namespace logger
