#pragma once

#include <memory_resource>
#include <vector>

#include "core/Missing.h"

namespace logger {

// One record of a record set: a value per variable index. Slots beyond the end of the
// vector are missing, so records of one set may have different lengths. Records carry
// no pointer to their set: nothing reads it, and millions of records are kept.
//
// The records a set holds take their values from the set's arena (RecordArena); a record
// built anywhere else, and every copy of a record, holds its values on the heap, so a copy
// outlives the set it was taken from.
struct Record {
    using Values = std::pmr::vector<double>;

    Values values;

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
// Returns true when the vector grew. Takes a record's values or any other vector of doubles.
template <typename Allocator>
bool SetRecordValue(std::vector<double, Allocator>& values, int index, double x)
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

// Copies every valid value of src into dst; missing source values leave dst as it was.
void MergeRecord(Record::Values& dst, const Record::Values& src);

// dst = dst * (1 - x) + src * x wherever both values are valid; elsewhere dst is kept.
// The slot timeIndex is left alone: a smoothed record keeps its own time.
Record& Blend(Record& dst, const Record& src, double x, int timeIndex);

}  // namespace logger
