#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/RecordSet.h"

// Builds records by variable name, creating the variables as the online document does.
inline logger::Record MakeRecord(logger::RecordSet& set,
                                 std::initializer_list<std::pair<const char*, double>> values)
{
    logger::Record record;
    for (const auto& [name, value] : values)
        logger::SetRecordValue(record.values, set.AddVariable(name, false), value);
    return record;
}

inline void Add(logger::RecordSet& set, std::initializer_list<std::pair<const char*, double>> values)
{
    set.AddRecord(MakeRecord(set, values));
}

// The value of a variable in a record, NaN when missing.
inline double ValueOf(const logger::RecordSet& set, const logger::Record& record, const std::string& name)
{
    double value = NAN;
    record.GetValue(set.GetVariableIndex(name), value);
    return value;
}

inline std::vector<double> Column(const logger::RecordSet& set, const std::vector<logger::Record>& records,
                                  const std::string& name)
{
    std::vector<double> values;
    for (const logger::Record& record : records)
        values.push_back(ValueOf(set, record, name));
    return values;
}
