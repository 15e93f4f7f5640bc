#pragma once

namespace logger {

// How a variable's values are read from and written to a text log. The numbers are
// those of the variable catalogue and must not change.
enum class VariableType : int {
    Real = 0,
    Integer = 1,
    TimeOfDay = 2,    // "hh:mm:ss.cc", seconds since midnight, written by its own writer
    NonZeroReal = 3,  // like Real, but a 0 read from a file counts as missing
    Unset = 4,        // only in a default-constructed catalogue entry
};

}  // namespace logger
