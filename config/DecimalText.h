#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// Decimal numbers of the settings and of the registry as text. std::from_chars and
// std::to_chars ignore the process locale, so "1,5" never appears and the text reads back
// under any locale.

// The whole text (blanks around it allowed) as a number of the type; nothing when it is not a
// decimal number or does not fit (so "-1" is no unsigned).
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
