#pragma once

#include "core/Record.h"
#include "core/RecordSet.h"

#include <cmath>
#include <string>
#include <vector>

// A record set shaped like a real flight log: "Local time" and catalogue variables of
// several groups, sampled every 20 ms, with the GPS variables only every tenth record.
inline std::vector<std::string> FlightVariableNames()
{
    return {"Alti", "Speed", "Vario", "AcelX", "AcelY", "AcelZ", "GyroP", "GyroQ", "GyroR", "MagnX",
            "MagnY", "MagnZ", "Volt1", "Curr1", "Temp1", "RcRSSI", "GLati", "GLong"};
}

inline void FillFlight(logger::RecordSet& set, std::size_t records, const std::vector<std::string>& names = FlightVariableNames())
{
    const int time = set.AddVariable(logger::RecordSet::timeName, true);
    std::vector<int> indexes;
    for (const std::string& name : names)
        indexes.push_back(set.AddVariable(name.c_str(), true));
    for (std::size_t r = 0; r < records; ++r) {
        logger::Record record;
        const double t = 36000.0 + 0.02 * double(r);
        logger::SetRecordValue(record.values, time, t);
        for (std::size_t v = 0; v < indexes.size(); ++v) {
            const bool gps = names[v] == "GLati" || names[v] == "GLong";
            if (gps && r % 10 != 0)
                continue;
            const double value = 100.0 * double(v + 1) * std::sin(0.01 * double(r) + double(v)) + 5.0 * double(v);
            logger::SetRecordValue(record.values, indexes[v], value);
        }
        set.AppendOrMergeLast(std::move(record));
    }
}
