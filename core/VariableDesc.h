#pragma once

#include <optional>
#include <string>

#include "core/Units.h"
#include "core/VariableType.h"

namespace logger {

// One variable of one record set. Created only by RecordSet, which shares it between
// its maps; other code reads it through RecordSet::GetVariable or the variable maps.
struct VariableDesc {
    std::string name;          // unique key within the set, e.g. "Local time", "AcelX"; UTF-8
    std::string fileName;      // the name as given, bytes unchanged (Windows-1250 from old logs):
                               // what Save writes in the header; empty for derived variables
    std::wstring group;        // catalogue group path, "unknown" for names it lacks
    std::string format;        // printf format for text logs; "" for derived variables
    std::wstring description;  // catalogue text, "Nieznana zmienna" for names it lacks
    std::string unitsText;     // token of the file's units line in UTF-8; empty without one
    std::string fileUnitsText; // the same token, bytes unchanged: what Save writes
    Unit unit;                 // unit found for unitsText; dimensionless until a units line sets it
    int index = -1;            // slot in every record's values
    std::optional<int> fileColumn;  // 0 = first column; absent for derived variables
    VariableType type = VariableType::Real;
    bool derived = false;      // computed from other variables, never written to a file
};

}  // namespace logger
