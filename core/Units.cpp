/*
 * Defines the unit table and looks a units-line token up in it. FindUnit walks the entries in
 * table order, splits each entry's blank-separated alias text with the wide Tokenizer, and returns
 * the unit of the first exact match.
 */
#include "core/Units.h"

#include <numbers>

#include "core/Tokenizer.h"

namespace {
// Speed and acceleration are built from the base dimensions so the table can name them:
// length/time gives length 1 and time -1, and acceleration has time -2.
constexpr Dimension speed = dimensions::length / dimensions::time;
constexpr Dimension acceleration = speed / dimensions::time;
}  // namespace

const std::array<UnitDesc, 17> unitTable{{
    {{dimensions::length, 1, 0}, 9, L"m", L"meter", L"m"},
    {{dimensions::mass, 1, 0}, 9, L"kg", L"kilogram", L"kg"},
    {{dimensions::time, 1, 0}, 9, L"s", L"second", L"HH:MM_SS.hs s sec "},
    {{dimensions::electricCurrent, 1, 0}, 9, L"A", L"ampere", L"A"},
    {{dimensions::temperature, 1, 0}, 9, L"K", L"kelvin", L"K"},
    {{dimensions::luminousIntensity, 1, 0}, 9, L"cd", L"candela", L"cd"},
    {{dimensions::amountOfSubstance, 1, 0}, 9, L"mol", L"mol", L"mol"},
    {{dimensions::planeAngle, 1, 0}, 9, L"rad", L"radian", L"rad"},
    {{dimensions::solidAngle, 1, 0}, 9, L"sr", L"steradian", L"sr srad"},
    {{dimensions::temperature, 1, 273.15}, 10, L"\u00B0C", L"Celsius degree", L"\u00B0C DegC"},
    {{dimensions::planeAngle, std::numbers::pi / 180, 0}, 10, L"\u00B0", L"degree", L"\u00B0 deg"},
    {{dimensions::mass, 0.001, 0}, 10, L"g", L"gram", L"g"},
    {{acceleration, 9.81, 0}, 10, L"gF", L"g factor", L"gF"},
    {{dimensions::pascal, 1, 0}, 10, L"Pa", L"Pascal", L"Pa"},
    {{speed, 1, 0}, 10, L"m/s", L"Speed m/s", L"m/s"},
    {{speed, 1 / 3.6, 0}, 10, L"km/h", L"Speed km/h", L"km/h"},
    {{dimensions::volt, 1, 0}, 10, L"V", L"Volt", L"V"},
}};

Unit FindUnit(const std::wstring& token)
{
    for (const UnitDesc& desc : unitTable) {
        // Each entry gets a fresh wide tokenizer that works on its own copy of the aliases, so the
        // const table text is never written.
        logger::Tokenizer<wchar_t> aliases(desc.aliases, L" ");
        while (const wchar_t* alias = aliases.NextToken())
            if (token == alias)
                return desc.unit;
    }
    // No match gives a dimensionless unit with factor 1 and offset 0.
    return Unit{};
}
