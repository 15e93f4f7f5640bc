#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// Number formatting and parsing in the C locale whatever the process locale (Qt sets the user's
// locale, under which printf would write "1,50"). Safe to call from any thread: the C locale
// is switched for the calling thread only, for the length of one call.
namespace clocale {

// printf under the C locale, for formats written in the code (the compiler checks them).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf of one double or one int with a format that comes from data (the variable catalogue,
// a file): the format must hold exactly one conversion of the matching kind (f F e E g G a A
// for a double; d i u o x X c for an int) with flags, width and precision given as digits, and
// any "%%". Any other format gives an empty text instead of undefined behaviour.
std::string FormatDouble(const char* format, double value);
std::string FormatInt(const char* format, int value);

enum class Trailing {
    Reject, // the whole text must be the number
    Allow   // the longest leading number is read and the rest ignored
};

// Decimal text in the C locale (leading blanks skipped, "inf"/"nan" as strtod reads them);
// nothing when no number starts the text or, with Trailing::Reject, when anything follows it.
std::optional<double> ParseDouble(std::string_view text, Trailing trailing = Trailing::Reject);

// The same as a float read directly (strtof), for texts that C code scans with "%g" into a
// float: no rounding through a double, so a text within half a unit of FLT_MAX stays finite.
std::optional<float> ParseFloat(std::string_view text, Trailing trailing = Trailing::Reject);

// Decimal integer; also nothing when the value does not fit an int.
std::optional<int> ParseInt(std::string_view text, Trailing trailing = Trailing::Reject);

// Integers of any width (settings, registry values): the whole text, blanks around it allowed,
// as a number of the type; nothing when it is not a decimal number or does not fit the type
// exactly (so "-1" is no unsigned).
template <typename Number>
    requires std::is_integral_v<Number>
std::optional<Number> ParseDecimal(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

template <typename Number>
    requires std::is_integral_v<Number>
std::string FormatDecimal(Number value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

} // namespace clocale
