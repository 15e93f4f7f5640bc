/*
 * Checks the clocale helpers while the process runs under a Polish locale, where printf writes a
 * decimal comma. Formatting must still write a point, parsing must accept only point text, and
 * neither may change the process locale. Before each test the fixture saves the current locale,
 * switches to pl_PL.UTF-8 and proves the switch worked with PrintfInProcessLocale; afterwards it
 * restores the saved name. The tests cover which format strings are accepted, the Trailing policy
 * of each parser, int and float range limits, empty views and use from four threads at once.
 */
#include "core/CLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using clocale::Trailing;

namespace {

// Formats through the process locale, so the result shows which decimal separator the C library
// uses at that moment: "1,50" for 1.5 means the comma locale is in effect.
std::string PrintfInProcessLocale(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Every test runs under a locale whose decimal separator is a comma, as the application does
// once Qt has set the user's locale.
class CLocaleTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // setlocale may return null, and falling back to "C" keeps TearDown from being handed a
        // name built from a null pointer.
        saved = current != nullptr ? current : "C";
        ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr)
            << "the pl_PL.UTF-8 locale must be generated on this machine";
        // Without this check, a machine whose locale still used a point would pass every test
        // below without testing anything.
        ASSERT_EQ(PrintfInProcessLocale(1.5), "1,50");
    }

    void TearDown() override { std::setlocale(LC_ALL, saved.c_str()); }

    std::string saved;
};

} // namespace

TEST_F(CLocaleTest, FormatsWithADecimalPoint)
{
    EXPECT_EQ(clocale::Format("%.3f", 1.5), "1.500");
    // The expected -0.2 for -0.25 shows the tie rounding to the even digit, as printf does.
    EXPECT_EQ(clocale::Format("%d\t%.1f", 12, -0.25), "12\t-0.2");
    EXPECT_EQ(clocale::FormatDouble("%f", 2.0), "2.000000");
    EXPECT_EQ(clocale::FormatDouble("%5.2f", 3.14159), " 3.14");
    EXPECT_EQ(clocale::FormatDouble("%.5f", 50.123456), "50.12346");
    EXPECT_EQ(clocale::FormatDouble("%e", 1234.5), "1.234500e+03");
    EXPECT_EQ(clocale::FormatDouble("%lf", 0.5), "0.500000");
    EXPECT_EQ(clocale::FormatDouble("%.2f%%", 1.5), "1.50%");
    EXPECT_EQ(clocale::FormatInt("%d", -42), "-42");
    EXPECT_EQ(clocale::FormatInt("%.1d", 7), "7");
    EXPECT_EQ(clocale::FormatInt("%04d", 7), "0007");
    // %.150f of 1.0 is "1." followed by 150 zeros, 152 characters in all.
    EXPECT_EQ(clocale::FormatDouble("%.150f", 1.0).size(), 152u); // beyond the stack buffer
    // The process locale is untouched afterwards.
    EXPECT_EQ(PrintfInProcessLocale(1.5), "1,50");
}

TEST_F(CLocaleTest, FormatFromDataMustConvertExactlyOneValueOfItsType)
{
    // Each of these formats either converts no double, converts more than one value or a value of
    // another type, takes a width or precision from an argument, asks for a 9999-character field,
    // or is cut off; FormatDouble answers all of them with an empty string instead of formatting.
    for (const char* format : {"%s", "%d", "%f%f", "%n", "%*f", "%.*f", "%Lf", "none", "%%", "",
                               "%9999f", "%", "%.2"})
        EXPECT_EQ(clocale::FormatDouble(format, 1.0), "") << format;
    // FormatInt accepts a single plain int conversion only, so long and long long lengths are
    // refused, as are %n and starred widths.
    for (const char* format : {"%s", "%f", "%d%d", "%ld", "%lld", "%n", "%*d"})
        EXPECT_EQ(clocale::FormatInt(format, 1), "") << format;
    EXPECT_EQ(clocale::FormatDouble(nullptr, 1.0), "");
}

TEST_F(CLocaleTest, ParsesDecimalPointTextOnly)
{
    struct Case {
        const char* text;
        Trailing trailing;
        std::optional<double> expected;
    };
    // Under Reject the whole text must be the number: leading white space is skipped but trailing
    // space is not. Under Allow the longest number at the start is taken, so "1,5" reads as 1 and
    // "12abc" as 12, while text with no number at its start still fails.
    const Case cases[] = {
        {"1.5", Trailing::Reject, 1.5},
        {"-3e2", Trailing::Reject, -300.0},
        {" 2.25", Trailing::Reject, 2.25},
        {"1,5", Trailing::Reject, std::nullopt},
        {"1,5", Trailing::Allow, 1.0},
        {"12abc", Trailing::Reject, std::nullopt},
        {"12abc", Trailing::Allow, 12.0},
        {"2.5 ", Trailing::Reject, std::nullopt},
        {"", Trailing::Allow, std::nullopt},
        {"abc", Trailing::Allow, std::nullopt},
        {"-", Trailing::Allow, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clocale::ParseDouble(c.text, c.trailing), c.expected) << c.text;

    // A 102-character text must still parse, to about 0.1111111111.
    const std::string longText = "0." + std::string(100, '1');
    EXPECT_NEAR(clocale::ParseDouble(longText).value(), 0.1111111111, 1e-9);
    // The view's end bounds the number even when more digits follow in memory.
    const std::string_view view = std::string_view("1.25999").substr(0, 4);
    EXPECT_EQ(clocale::ParseDouble(view), 1.25);
}

TEST_F(CLocaleTest, ParsesFloatsWithoutRoundingThroughADouble)
{
    // 3.4028235e38 must come out as FLT_MAX itself, not overflow.
    EXPECT_EQ(clocale::ParseFloat("3.4028235e38"), FLT_MAX);
    // 1.00000005960464477550 lies just above 1 + 2^-24, the midpoint between 1 and the next float,
    // yet closer to that midpoint than to any other double. Parsing to double first would land
    // exactly on the midpoint and then round to even, giving 1.0f, so only a direct parse to float
    // yields the next float.
    EXPECT_EQ(clocale::ParseFloat("1.00000005960464477550"), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(clocale::ParseFloat("2.5"), 2.5f);
    EXPECT_EQ(clocale::ParseFloat("1,5"), std::nullopt);
    EXPECT_EQ(clocale::ParseFloat("1,5", Trailing::Allow), 1.0f);
}

TEST_F(CLocaleTest, ParsesIntegersWithinIntRange)
{
    EXPECT_EQ(clocale::ParseInt("42"), 42);
    // -2147483647 - 1 writes INT_MIN without an int literal that overflows; one past INT_MAX and a
    // twenty-digit value are out of range and give nullopt.
    EXPECT_EQ(clocale::ParseInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(clocale::ParseInt("2147483648"), std::nullopt);
    EXPECT_EQ(clocale::ParseInt("99999999999999999999"), std::nullopt);
    EXPECT_EQ(clocale::ParseInt("1.5"), std::nullopt);
    // Allow stops at the point, so "1.5" reads as 1, while "x1" has no number at its start.
    EXPECT_EQ(clocale::ParseInt("1.5", Trailing::Allow), 1);
    EXPECT_EQ(clocale::ParseInt("x1", Trailing::Allow), std::nullopt);
    EXPECT_EQ(clocale::ParseInt(""), std::nullopt);
}

// An empty view need not point anywhere (an empty field of a split line, a default view): it is
// no number, as "" is, and is read without touching memory through its null pointer.
TEST_F(CLocaleTest, AnEmptyViewWithoutTextIsNoNumber)
{
    const std::string_view empty;
    ASSERT_EQ(empty.data(), nullptr);
    for (const Trailing trailing : {Trailing::Reject, Trailing::Allow}) {
        EXPECT_EQ(clocale::ParseDouble(empty, trailing), std::nullopt);
        EXPECT_EQ(clocale::ParseFloat(empty, trailing), std::nullopt);
        EXPECT_EQ(clocale::ParseInt(empty, trailing), std::nullopt);
    }
}

TEST_F(CLocaleTest, ThreadsFormatAndParseAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                // Multiples of 1/8 are exact in binary and need at most three decimals, so the
                // %.3f text must parse back to exactly the same double, and any difference is a
                // real failure.
                const double value = t + i / 8.0;
                const std::string text = clocale::FormatDouble("%.3f", value);
                // A comma in the text would mean the thread formatted through the process locale.
                if (text.find(',') != std::string::npos || clocale::ParseDouble(text) != value)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
