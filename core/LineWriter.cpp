#include "core/LineWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/CLocale.h"
#include "core/LineParser.h"
#include "core/RecordSet.h"

namespace logger {

namespace {

// The precision of "%.Nf" (N when given, 6 for "%f") or of "%.Nd" (the least number of
// digits; 1 for "%d"): the formats the catalogue uses, which to_chars writes exactly as
// printf does. -1 for any other format, which goes through printf in the C locale.
int FastPrecision(const std::string& format, char conversion, int defaultPrecision)
{
    if (format.size() == 2 && format[0] == '%' && format[1] == conversion)
        return defaultPrecision;
    if (format.size() < 4 || format.size() > 5 || format[0] != '%' || format[1] != '.' || format.back() != conversion)
        return -1;
    int precision = 0;
    for (std::size_t i = 2; i + 1 < format.size(); ++i) {
        if (format[i] < '0' || format[i] > '9')
            return -1;
        precision = precision * 10 + (format[i] - '0');
    }
    return conversion == 'd' && precision == 0 ? -1 : precision;
}

char* CopyText(const std::string& text, char* p, char* end)
{
    if (text.empty() || static_cast<std::size_t>(end - p) < text.size())
        return nullptr;
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Two digits, or more when the value needs them.
char* WriteTwoDigits(int value, char* p, char* end)
{
    if (value < 10) {
        if (end - p < 2)
            return nullptr;
        *p++ = '0';
        *p++ = static_cast<char>('0' + value);
        return p;
    }
    const std::to_chars_result result = std::to_chars(p, end, value);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

}  // namespace

struct LineWriter::Writers {
    static char* Real(const Column& column, double value, char* p, char* end)
    {
        if (column.precision < 0)
            return CopyText(clocale::FormatDouble(column.format.c_str(), value), p, end);
        const std::to_chars_result result = std::to_chars(p, end, value, std::chars_format::fixed, column.precision);
        return result.ec == std::errc() ? result.ptr : nullptr;
    }

    // The value truncated toward zero to a 32-bit int, saturated where it does not fit.
    static char* Integer(const Column& column, double value, char* p, char* end)
    {
        int n;
        if (value >= 2147483647.0)
            n = std::numeric_limits<int>::max();
        else if (value <= -2147483648.0)
            n = std::numeric_limits<int>::min();
        else
            n = static_cast<int>(value);
        if (column.precision < 0)
            return CopyText(clocale::FormatInt(column.format.c_str(), n), p, end);
        char digits[16];
        const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, n);
        const char* first = digits;
        if (n < 0) {
            if (p == end)
                return nullptr;
            *p++ = '-';
            ++first;
        }
        const std::size_t count = result.ptr - first;
        const std::size_t zeros = count < static_cast<std::size_t>(column.precision) ? column.precision - count : 0;
        if (static_cast<std::size_t>(end - p) < zeros + count)
            return nullptr;
        p = std::fill_n(p, zeros, '0');
        std::memcpy(p, first, count);
        return p + count;
    }

    // hh:mm:ss.cc of the value rounded to hundredths, modulo one day: a time just below a
    // full minute is written as that minute, and times past midnight come back through the
    // reader's day offset.
    static char* TimeOfDay(const Column&, double value, char* p, char* end)
    {
        constexpr double day = 8640000.0;  // hundredths
        if (!std::isfinite(value))
            return nullptr;
        double hundredths = std::fmod(std::round(value * 100.0), day);
        if (hundredths < 0)
            hundredths += day;
        const int c = static_cast<int>(hundredths);
        const int parts[4] = {c / 360000, c / 6000 % 60, c / 100 % 60, c % 100};
        const char separators[4] = {':', ':', '.', '\0'};
        for (int i = 0; i < 4 && p; ++i) {
            p = WriteTwoDigits(parts[i], p, end);
            if (p && separators[i]) {
                if (p == end)
                    return nullptr;
                *p++ = separators[i];
            }
        }
        return p;
    }
};

LineWriter::LineWriter(const RecordSet& set)
{
    columns_.reserve(set.ByColumn().size());
    for (const auto& [column, variable] : set.ByColumn()) {
        switch (variable->type) {
        case VariableType::Integer:
            columns_.push_back({variable->index, Writers::Integer, variable->format, FastPrecision(variable->format, 'd', 1)});
            break;
        case VariableType::TimeOfDay:
            columns_.push_back({variable->index, Writers::TimeOfDay, variable->format, 0});
            break;
        default:
            columns_.push_back({variable->index, Writers::Real, variable->format, FastPrecision(variable->format, 'f', 6)});
            break;
        }
    }
}

char* LineWriter::Write(const Record& record, char* begin) const
{
    char* const end = begin + maxLineLength;
    char* p = begin;
    for (const Column& column : columns_) {
        double value;
        if (record.GetValue(column.index, value)) {
            p = column.write(column, value, p, end);
        } else if (end - p >= 3) {
            std::memcpy(p, LineParser::missingToken, 3);
            p += 3;
        } else {
            p = nullptr;
        }
        if (p == nullptr || p == end)
            return nullptr;
        *p++ = '\t';
    }
    return p;
}

}  // namespace logger
