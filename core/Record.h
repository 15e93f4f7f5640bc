#pragma once

#include <vector>

#include "core/Missing.h"

namespace logger {

// One record of a record set: a value per variable index. Slots beyond the end of the
// vector are missing, so records of one set may have different lengths. Records carry
// no pointer to their set: nothing reads it, and millions of records are kept.
struct Record {
    std::vector<double> values;

    // True and the value when the slot exists and holds a number; the output is left
    // untouched otherwise (also for index -1, the index of an absent variable).
    bool GetValue(int index, double& value) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= values.size() || IsMissing(values[index]))
            return false;
        value = values[index];
        return true;
    }
};

// Stores x at index, filling any gap with MissingValue. A negative index stores nothing.
// Returns true when the vector grew.
bool SetRecordValue(std::vector<double>& values, int index, double x);

// Copies every valid value of src into dst; missing source values leave dst as it was.
void MergeRecord(std::vector<double>& dst, const std::vector<double>& src);

// dst = dst * (1 - x) + src * x wherever both values are valid; elsewhere dst is kept.
// The slot timeIndex is left alone: a smoothed record keeps its own time.
Record& Blend(Record& dst, const Record& src, double x, int timeIndex);

}  // namespace logger
