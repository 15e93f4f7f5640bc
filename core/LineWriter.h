#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Record.h"

namespace logger {

class RecordSet;

// Writes the values of one record as a data line of a text log: per file column the
// variable's value in its format, or "000" when it is missing, each followed by a TAB.
class LineWriter {
public:
    // The longest line a text log may hold, without its line end.
    static constexpr std::size_t maxLineLength = 8192;

    explicit LineWriter(const RecordSet& set);

    // Writes the line, without its line end, into [begin, begin + maxLineLength) and returns
    // its end; null when a value cannot be formatted or the line would be too long.
    char* Write(const Record& record, char* begin) const;

private:
    struct Column;
    struct Writers;
    // Writes one valid value into [p, end); the end of the text, or null when it does not fit
    // or the value cannot be formatted.
    using Writer = char* (*)(const Column& column, double value, char* p, char* end);

    struct Column {
        int index;
        Writer write;
        std::string format;
        int precision;  // digits of "%f", "%.Nf", "%d", "%.Nd"; -1 for any other format
    };

    std::vector<Column> columns_;
};

}  // namespace logger
