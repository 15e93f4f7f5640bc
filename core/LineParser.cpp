#include "core/LineParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "core/CLocale.h"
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

// The bulk of a log's values are plain decimals ("-12.345"): read them without the general
// parser. A mantissa of at most 2^53 and a power of ten up to 10^22 are both exact doubles,
// so their one quotient is the correctly rounded value from_chars gives. Returns where the
// number stopped, or nullptr, with value untouched, for anything else (an exponent, a
// decimal comma, too many digits), which is left to from_chars.
const char* ReadPlainDecimal(const char* p, const char* end, double& value)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int maxDigits = 19;  // no wrap-around of a 64-bit mantissa
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    const char* const start = p;
    for (; p != end && IsDigit(*p); ++p)
        mantissa = mantissa * 10 + (*p - '0');
    int digits = static_cast<int>(p - start);
    if (digits == 0)
        return nullptr;
    int decimals = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && IsDigit(*p) && digits + (p - fraction) < maxDigits; ++p)
            mantissa = mantissa * 10 + (*p - '0');
        decimals = static_cast<int>(p - fraction);
        digits += decimals;
        if (decimals == 0)
            return nullptr;
    }
    if (p != end && (IsDigit(*p) || *p == 'e' || *p == 'E' || *p == ','))
        return nullptr;
    if (digits > maxDigits || mantissa > (std::uint64_t(1) << 53) || decimals >= static_cast<int>(std::size(powersOfTen)))
        return nullptr;
    const double x = static_cast<double>(mantissa) / powersOfTen[decimals];
    value = negative ? -x : x;
    return p;
}

bool IsMissingToken(const char* begin, const char* end)
{
    return end - begin == 3 && std::memcmp(begin, LineParser::missingToken, 3) == 0;
}

}  // namespace

// Reads the longest leading decimal number as strtod would after the token's first ","
// became "."; 0 when there is none. Values that no double holds ("1e999") and non-finite
// ones ("inf", "nan") are invalid: they are no measurement, and written back they would
// not read as the same value. One too small for a double ("1e-400") reads as 0, as strtod
// gives it.
bool ReadReal(char* begin, char* end, double& value)
{
    char* p = SkipSpace(begin, end);
    if (p != end && *p == '+' && p + 1 != end && p[1] != '+' && p[1] != '-')
        ++p;
    if (ReadPlainDecimal(p, end, value) != nullptr)
        return true;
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
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars says no more than "out of range"; strtod tells an underflow, which
        // reads as 0 (or the nearest denormal), from an overflow to infinity.
        const std::optional<double> near = clocale::ParseDouble(std::string_view(p, result.ptr - p));
        if (!near || !std::isfinite(*near))
            return false;
        x = *near;
    } else if (result.ec != std::errc() || !std::isfinite(x)) {
        return false;
    }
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
        columns_[i] = Column{variable.index, ReaderOf(variable.type),
                             variable.type == VariableType::Real || variable.type == VariableType::NonZeroReal,
                             variable.type == VariableType::NonZeroReal};
    }
    if (!set.ByIndex().empty())
        width_ = static_cast<std::size_t>(set.ByIndex().rbegin()->first) + 1;
}

int LineParser::Parse(char* begin, char* end, Record::Values& values) const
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
        if (column.plainDecimals) {
            // Most tokens are read here in the one pass that also finds their end; the rest
            // take the general way below.
            double value;
            const char* const stop = ReadPlainDecimal(token, end, value);
            if (stop != nullptr && (stop == end || IsDelimiter(*stop)) && !IsMissingToken(token, stop)
                && !(column.nonZero && value == 0.0)) {
                values[column.index] = value;
                p = token + (stop - token);
                continue;
            }
        }
        while (p != end && !IsDelimiter(*p))
            ++p;
        if (column.read == nullptr || IsMissingToken(token, p))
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
