#pragma once

#include <cstddef>
#include <vector>

#include "core/Record.h"

namespace logger {

class RecordSet;

// Reads the value tokens of one data line of a text log into a record's values.
class LineParser {
public:
    // Problem flags of one line.
    enum Problem : int {
        fewerTokens = 1,   // the line ended before the last column
        invalidToken = 2,  // a token was not valid for its variable's type; that value stays missing
        noTime = 4         // the record has no valid "Local time"; the line must be dropped
    };

    static constexpr const char* missingToken = "000";

    // tokenColumns gives, per token position of a data line, the file column the token
    // belongs to, or -1 for a token to pass over (the column of a repeated header name).
    LineParser(const RecordSet& set, const std::vector<int>& tokenColumns);

    // Parses the text [begin, end), which it may modify, into values (refilled from
    // scratch) and returns the problem flags.
    int Parse(char* begin, char* end, Record::Values& values) const;

    int TimeIndex() const { return timeIndex_; }

    // Reads one token; false when it is not a valid value of the type.
    using Reader = bool (*)(char* begin, char* end, double& value);

private:
    struct Column {
        int index = -1;           // variable index; -1 = token passed over
        Reader read = nullptr;
        bool plainDecimals = false;  // Real or NonZeroReal: plain decimals are read in one pass
        bool nonZero = false;        // NonZeroReal
    };

    std::vector<Column> columns_;  // per token position
    std::size_t width_ = 0;        // values per record: a slot for every variable of the set
    int timeIndex_ = -1;
};

// Value readers by variable type, also used on their own by tests.
bool ReadReal(char* begin, char* end, double& value);
bool ReadInteger(char* begin, char* end, double& value);
bool ReadTimeOfDay(char* begin, char* end, double& value);
bool ReadNonZeroReal(char* begin, char* end, double& value);

}  // namespace logger
