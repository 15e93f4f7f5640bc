/*
 * Checks unit lookup, the unit table and dimension arithmetic. FindUnit maps a token to a Unit
 * holding a dimension, a factor and an offset. It matches case-sensitively against each entry's
 * space-separated aliases only. A token that matches nothing yields an empty dimension with factor
 * 1 and offset 0. The table test pins every entry and its position.
 */
#include "core/Units.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include <gtest/gtest.h>

namespace {

// Length over time, shared by the km/h and m/s lookups and table rows.
const Dimension speed = dimensions::length / dimensions::time;

struct LookupCase {
    const wchar_t* token;
    Dimension dimension;
    double factor;
    double offset;
};

TEST(Units, FindUnitMatchesAliasesExactly)
{
    // Each case pairs a token with the Unit FindUnit should return. sec s matches nothing, even
    // though both of its words are aliases of the second.
    const LookupCase cases[] = {
        {L"DegC", dimensions::temperature, 1, 273.15},
        {L"\u00B0C", dimensions::temperature, 1, 273.15},
        {L"degc", {}, 1, 0},
        {L"DEGC", {}, 1, 0},
        {L"sec", dimensions::time, 1, 0},
        {L"HH:MM_SS.hs", dimensions::time, 1, 0},
        {L"s", dimensions::time, 1, 0},
        {L"-", {}, 1, 0},
        {L"", {}, 1, 0},
        {L"km/h", speed, 1 / 3.6, 0},
        {L"m/s", speed, 1, 0},
        {L"deg", dimensions::planeAngle, std::numbers::pi / 180, 0},
        {L"\u00B0", dimensions::planeAngle, std::numbers::pi / 180, 0},
        {L"srad", dimensions::solidAngle, 1, 0},
        {L"gF", speed / dimensions::time, 9.81, 0},
        {L"g", dimensions::mass, 0.001, 0},
        {L"V", dimensions::volt, 1, 0},
        {L"Pa", dimensions::pascal, 1, 0},
        // Only aliases count, never the symbol or the name.
        {L"meter", {}, 1, 0},
        {L"Celsius degree", {}, 1, 0},
        {L"sec s", {}, 1, 0},
    };
    for (const LookupCase& c : cases) {
        const Unit unit = FindUnit(c.token);
        // The token length is streamed so that a failing case, the empty token included, can be
        // told apart.
        EXPECT_EQ(unit.dimension, c.dimension) << std::wstring(c.token).size();
        // For km/h the factor is 1/3.6, since 1 km/h is 1000 m over 3600 s.
        EXPECT_DOUBLE_EQ(unit.factor, c.factor);
        EXPECT_DOUBLE_EQ(unit.offset, c.offset);
    }
}

TEST(Units, TableHoldsEveryUnitInOrder)
{
    using namespace dimensions;
    // Mirrors the UnitDesc fields, one row per table entry in order. The first nine rows carry
    // kind 9 and the rest kind 10.
    const struct {
        const wchar_t* symbol;
        const wchar_t* name;
        const wchar_t* aliases;
        int kind;
        double factor;
        double offset;
        Dimension dimension;
    } expected[] = {
        {L"m", L"meter", L"m", 9, 1, 0, length},
        {L"kg", L"kilogram", L"kg", 9, 1, 0, mass},
        {L"s", L"second", L"HH:MM_SS.hs s sec ", 9, 1, 0, dimensions::time},
        {L"A", L"ampere", L"A", 9, 1, 0, electricCurrent},
        {L"K", L"kelvin", L"K", 9, 1, 0, temperature},
        {L"cd", L"candela", L"cd", 9, 1, 0, luminousIntensity},
        {L"mol", L"mol", L"mol", 9, 1, 0, amountOfSubstance},
        {L"rad", L"radian", L"rad", 9, 1, 0, planeAngle},
        {L"sr", L"steradian", L"sr srad", 9, 1, 0, solidAngle},
        {L"\u00B0C", L"Celsius degree", L"\u00B0C DegC", 10, 1, 273.15, temperature},
        {L"\u00B0", L"degree", L"\u00B0 deg", 10, std::numbers::pi / 180, 0, planeAngle},
        {L"g", L"gram", L"g", 10, 0.001, 0, mass},
        {L"gF", L"g factor", L"gF", 10, 9.81, 0, length / pow(dimensions::time, 2)},
        {L"Pa", L"Pascal", L"Pa", 10, 1, 0, pascal},
        {L"m/s", L"Speed m/s", L"m/s", 10, 1, 0, speed},
        {L"km/h", L"Speed km/h", L"km/h", 10, 1 / 3.6, 0, speed},
        {L"V", L"Volt", L"V", 10, 1, 0, volt},
    };
    // ASSERT rather than EXPECT, so a size mismatch stops the test before the loop indexes past
    // the end of expected.
    ASSERT_EQ(unitTable.size(), std::size(expected));
    for (std::size_t i = 0; i < unitTable.size(); ++i) {
        const UnitDesc& unit = unitTable[i];
        EXPECT_EQ(unit.symbol, expected[i].symbol) << i;
        EXPECT_EQ(unit.name, expected[i].name) << i;
        EXPECT_EQ(unit.aliases, expected[i].aliases) << i;
        EXPECT_EQ(unit.kind, expected[i].kind) << i;
        EXPECT_DOUBLE_EQ(unit.unit.factor, expected[i].factor) << i;
        // Offsets are compared exactly, while factors such as pi/180 use a tolerant compare.
        EXPECT_EQ(unit.unit.offset, expected[i].offset) << i;
        EXPECT_EQ(unit.unit.dimension, expected[i].dimension) << i;
    }
}

TEST(Units, DimensionArithmeticIsExact)
{
    using Exponent = Dimension::Exponent;
    EXPECT_EQ(dimensions::newton, dimensions::mass * dimensions::length / pow(dimensions::time, 2));
    EXPECT_EQ(dimensions::joule, dimensions::newton * dimensions::length);
    EXPECT_EQ(dimensions::watt, dimensions::joule / dimensions::time);
    EXPECT_EQ(dimensions::volt, dimensions::watt / dimensions::electricCurrent);
    EXPECT_EQ(dimensions::ohm, dimensions::volt / dimensions::electricCurrent);
    // Dividing the empty dimension gives the reciprocal, so siemens is ohm to the power -1.
    EXPECT_EQ(dimensions::siemens, Dimension{} / dimensions::ohm);
    EXPECT_EQ(dimensions::farad, dimensions::coulomb / dimensions::volt);
    EXPECT_EQ(dimensions::lux, dimensions::lumen / pow(dimensions::length, 2));

    // Exponent holds a fraction. Pascal is kg m^-1 s^-2, so its square root has length -1/2 and
    // time -1.
    const Dimension root = pow(dimensions::pascal, Exponent(1, 2));
    EXPECT_EQ(root[Dimension::length], Exponent(-1, 2));
    EXPECT_EQ(root[Dimension::time], Exponent(-1));
    // Squaring doubles each exponent back, -1/2 to -1 and -1 to -2, restoring pascal exactly.
    EXPECT_EQ(pow(root, 2), dimensions::pascal);
    // A fractional power of the empty dimension stays empty.
    EXPECT_EQ(pow(Dimension{}, Exponent(3, 4)), Dimension{});
}

}  // namespace
