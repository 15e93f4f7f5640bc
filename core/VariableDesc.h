#pragma once

#include <optional>
#include <string>

#include "core/Units.h"
#include "core/VariableType.h"

namespace logger {

// One variable of one record set. Created only by RecordSet, which shares it between
// its maps; other code reads it through RecordSet::GetVariable or the variable maps.
struct VariableDesc {
    std::string name;          // unique key within the set, e.g. "Local time", "AcelX"
    std::wstring group;        // catalogue group path, "unknown" for names it lacks
    std::string format;        // printf format for text logs; "" for derived variables
    std::wstring description;  // catalogue text, "Nieznana zmienna" for names it lacks
    std::string unitsText;     // token of the file's units line as read; empty without one
    Unit unit;                 // unit found for unitsText; dimensionless until a units line sets it
    int index = -1;            // slot in every record's values
    std::optional<int> fileColumn;  // 0 = first column; absent for derived variables
    VariableType type = VariableType::Real;
    bool derived = false;      // computed from other variables, never written to a file
};

}  // namespace logger
