#include "core/Units.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

const Dimension speed = dimensions::length / dimensions::time;

struct LookupCase {
    const wchar_t* token;
    Dimension dimension;
    double factor;
    double offset;
};

TEST(Units, FindUnitMatchesAliasesExactly)
{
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
        EXPECT_EQ(unit.dimension, c.dimension) << std::wstring(c.token).size();
        EXPECT_DOUBLE_EQ(unit.factor, c.factor);
        EXPECT_DOUBLE_EQ(unit.offset, c.offset);
    }
}

TEST(Units, TableHoldsSeventeenEntriesWithBaseUnitsFirst)
{
    ASSERT_EQ(unitTable.size(), 17u);
    for (std::size_t i = 0; i < unitTable.size(); ++i)
        EXPECT_EQ(unitTable[i].kind, i < 9 ? 9 : 10) << i;
    EXPECT_EQ(unitTable[2].aliases, L"HH:MM_SS.hs s sec ");
    EXPECT_EQ(unitTable[9].symbol, L"\u00B0C");
    EXPECT_EQ(unitTable[16].name, L"Volt");
}

TEST(Units, DimensionArithmeticIsExact)
{
    using Exponent = Dimension::Exponent;
    EXPECT_EQ(dimensions::newton, dimensions::mass * dimensions::length / pow(dimensions::time, 2));
    EXPECT_EQ(dimensions::joule, dimensions::newton * dimensions::length);
    EXPECT_EQ(dimensions::watt, dimensions::joule / dimensions::time);
    EXPECT_EQ(dimensions::volt, dimensions::watt / dimensions::electricCurrent);
    EXPECT_EQ(dimensions::ohm, dimensions::volt / dimensions::electricCurrent);
    EXPECT_EQ(dimensions::siemens, Dimension{} / dimensions::ohm);
    EXPECT_EQ(dimensions::farad, dimensions::coulomb / dimensions::volt);
    EXPECT_EQ(dimensions::lux, dimensions::lumen / pow(dimensions::length, 2));

    const Dimension root = pow(dimensions::pascal, Exponent(1, 2));
    EXPECT_EQ(root[Dimension::length], Exponent(-1, 2));
    EXPECT_EQ(root[Dimension::time], Exponent(-1));
    EXPECT_EQ(pow(root, 2), dimensions::pascal);
    EXPECT_EQ(pow(Dimension{}, Exponent(3, 4)), Dimension{});
}

}  // namespace
