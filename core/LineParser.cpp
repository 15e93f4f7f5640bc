#include "core/LineParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/Missing.h"
#include "core/RecordSet.h"

namespace logger {

namespace {

bool IsDelimiter(char c)
{
    return c == '\t' || c == ' ';
}

// Blanks that strtod and atoi would pass over before a number.
char* SkipSpace(char* p, char* end)
{
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    return p;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

LineParser::Reader ReaderOf(VariableType type)
{
    switch (type) {
    case VariableType::Integer:
        return ReadInteger;
    case VariableType::TimeOfDay:
        return ReadTimeOfDay;
    case VariableType::NonZeroReal:
        return ReadNonZeroReal;
    default:
        return ReadReal;
    }
}

}  // namespace

// Reads the longest leading decimal number as strtod would after the token's first ","
// became "."; 0 when there is none. Values that no double holds ("1e999") and non-finite
// ones ("inf", "nan") are invalid: they are no measurement, and written back they would
// not read as the same value.
bool ReadReal(char* begin, char* end, double& value)
{
    char* p = SkipSpace(begin, end);
    if (p != end && *p == '+' && p + 1 != end && p[1] != '+' && p[1] != '-')
        ++p;
    double x = 0.0;
    std::from_chars_result result = std::from_chars(p, end, x);
    // A decimal comma can only matter where the number stopped, or, when none started,
    // right after an optional minus sign: no comma can come before either place.
    char* comma = result.ec == std::errc::invalid_argument
                      ? (p != end && *p == '-' ? p + 1 : p)
                      : const_cast<char*>(result.ptr);
    if (comma != end && *comma == ',') {
        *comma = '.';
        result = std::from_chars(p, end, x);
    }
    if (result.ec == std::errc::invalid_argument) {
        value = 0.0;
        return true;
    }
    if (result.ec != std::errc() || !std::isfinite(x))
        return false;
    value = x;
    return true;
}

// A decimal integer as atoi reads it (leading blanks, a sign, digits up to the first other
// character, 0 when there are none), saturated to the 32-bit range.
bool ReadInteger(char* begin, char* end, double& value)
{
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    char* p = SkipSpace(begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::int64_t n = 0;
    for (; p != end && IsDigit(*p); ++p)
        if (n < limit)
            n = n * 10 + (*p - '0');
    if (negative)
        n = -n;
    if (n > std::numeric_limits<std::int32_t>::max())
        n = std::numeric_limits<std::int32_t>::max();
    if (n < std::numeric_limits<std::int32_t>::min())
        n = std::numeric_limits<std::int32_t>::min();
    value = static_cast<double>(n);
    return true;
}

// hh:mm:ss.cc, the fields split at any of ":,." with empty fields skipped.
bool ReadTimeOfDay(char* begin, char* end, double& value)
{
    constexpr int limits[4] = {23, 59, 59, 99};
    int fields[4];
    int count = 0;
    char* p = begin;
    while (true) {
        while (p != end && (*p == ':' || *p == ',' || *p == '.'))
            ++p;
        if (p == end)
            break;
        if (count == 4)
            return false;
        int n = 0;
        char* start = p;
        for (; p != end && IsDigit(*p); ++p)
            if (n <= limits[count])
                n = n * 10 + (*p - '0');
        if (p == start || (p != end && *p != ':' && *p != ',' && *p != '.') || n > limits[count])
            return false;
        fields[count++] = n;
    }
    if (count != 4)
        return false;
    value = fields[0] * 3600 + fields[1] * 60 + fields[2] + fields[3] * 0.01;
    return true;
}

bool ReadNonZeroReal(char* begin, char* end, double& value)
{
    double x;
    if (!ReadReal(begin, end, x) || x == 0.0)
        return false;
    value = x;
    return true;
}

LineParser::LineParser(const RecordSet& set, const std::vector<int>& tokenColumns)
    : timeIndex_(set.GetTimeIndex())
{
    columns_.resize(tokenColumns.size());
    for (std::size_t i = 0; i < tokenColumns.size(); ++i) {
        const auto found = set.ByColumn().find(tokenColumns[i]);
        if (found == set.ByColumn().end())
            continue;
        const VariableDesc& variable = *found->second;
        columns_[i] = Column{variable.index, ReaderOf(variable.type)};
    }
    if (!set.ByIndex().empty())
        width_ = static_cast<std::size_t>(set.ByIndex().rbegin()->first) + 1;
}

int LineParser::Parse(char* begin, char* end, std::vector<double>& values) const
{
    values.assign(width_, MissingValue);
    int problems = 0;
    char* p = begin;
    for (const Column& column : columns_) {
        while (p != end && IsDelimiter(*p))
            ++p;
        if (p == end) {
            problems |= fewerTokens;
            break;
        }
        char* token = p;
        while (p != end && !IsDelimiter(*p))
            ++p;
        if (column.read == nullptr || (p - token == 3 && std::memcmp(token, missingToken, 3) == 0))
            continue;
        double value;
        if (column.read(token, p, value))
            values[column.index] = value;
        else
            problems |= invalidToken;
    }
    if (timeIndex_ < 0 || static_cast<std::size_t>(timeIndex_) >= values.size() || IsMissing(values[timeIndex_]))
        problems |= noTime;
    return problems;
}

}  // namespace logger
