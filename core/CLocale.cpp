#include "core/CLocale.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace clocale {

namespace {

locale_t CLocaleHandle()
{
    // Kept for the life of the process: formatting may run from static destructors.
    static const locale_t handle = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return handle;
}

// Switches the calling thread to the C locale for its own lifetime.
class ScopedCLocale {
public:
    ScopedCLocale() : previous(uselocale(CLocaleHandle())) {}
    ~ScopedCLocale() { uselocale(previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous;
};

std::string FormatV(const char* format, va_list args)
{
    const ScopedCLocale cLocale;
    char small[128];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// At most three digits of width and of precision: a format from a file must not be able to
// ask for gigabytes of padding.
const char* SkipDigits(const char* p)
{
    for (int n = 0; n < 3 && *p >= '0' && *p <= '9'; ++n)
        ++p;
    return p;
}

// True when the format holds exactly one conversion, of one of the given conversion letters,
// with no length modifier (or "l", when allowed, which changes nothing for a double).
bool HasSingleConversion(const char* format, const char* conversions, bool allowL)
{
    if (format == nullptr)
        return false;
    int count = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        p = SkipDigits(p);
        if (*p == '.')
            p = SkipDigits(p + 1);
        if (allowL && *p == 'l')
            ++p;
        if (*p == '\0' || std::strchr(conversions, *p) == nullptr)
            return false;
        ++count;
    }
    return count == 1;
}

// strto* need a terminated text; numbers are short, so the copy stays on the stack.
template <typename Convert>
auto ParseWith(std::string_view text, Trailing trailing, Convert convert)
{
    char small[64];
    std::string large;
    char* begin = small;
    if (text.size() < sizeof small) {
        // Not memcpy: an empty view may hold a null pointer, which memcpy must never get.
        std::copy(text.begin(), text.end(), small);
        small[text.size()] = '\0';
    } else {
        large.assign(text);
        begin = large.data();
    }
    char* end = begin;
    errno = 0;
    const auto value = convert(begin, &end);
    const bool complete = end == begin + text.size();
    const bool ok = end != begin && (trailing == Trailing::Allow || complete);
    return std::make_pair(ok, value);
}

} // namespace

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string FormatDouble(const char* format, double value)
{
    if (!HasSingleConversion(format, "fFeEgGaA", true))
        return {};
    return Format(format, value);
}

std::string FormatInt(const char* format, int value)
{
    if (!HasSingleConversion(format, "diouxXc", false))
        return {};
    return Format(format, value);
}

std::optional<double> ParseDouble(std::string_view text, Trailing trailing)
{
    const auto [ok, value] = ParseWith(text, trailing, [](const char* begin, char** end) {
        return strtod_l(begin, end, CLocaleHandle());
    });
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<float> ParseFloat(std::string_view text, Trailing trailing)
{
    const auto [ok, value] = ParseWith(text, trailing, [](const char* begin, char** end) {
        return strtof_l(begin, end, CLocaleHandle());
    });
    return ok ? std::optional<float>(value) : std::nullopt;
}

std::optional<int> ParseInt(std::string_view text, Trailing trailing)
{
    const auto [ok, value] = ParseWith(text, trailing, [](const char* begin, char** end) {
        return strtol_l(begin, end, 10, CLocaleHandle());
    });
    if (!ok || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace clocale
