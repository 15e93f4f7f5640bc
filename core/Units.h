#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include <boost/rational.hpp>

// A physical dimension as exact rational exponents of the SI base quantities, in the
// order of the Quantity enumeration. The default is dimensionless. Everything is
// constexpr so that the named dimensions below are constant-initialised and safe to use
// from other static initialisers.
class Dimension {
public:
    using Exponent = boost::rational<int>;

    enum Quantity {
        length,
        mass,
        time,
        electricCurrent,
        temperature,
        luminousIntensity,
        amountOfSubstance,
        planeAngle,
        solidAngle,
        quantityCount
    };

    constexpr Dimension() = default;
    // Integer exponents in Quantity order; quantities not named stay 0.
    constexpr Dimension(std::initializer_list<int> exponents)
    {
        int q = 0;
        for (int e : exponents)
            if (q < quantityCount)
                exponents_[q++] = e;
    }

    constexpr const Exponent& operator[](Quantity quantity) const { return exponents_[quantity]; }

    friend constexpr Dimension operator*(const Dimension& a, const Dimension& b)
    {
        Dimension result = a;
        for (int q = 0; q < quantityCount; ++q)
            result.exponents_[q] += b.exponents_[q];
        return result;
    }

    friend constexpr Dimension operator/(const Dimension& a, const Dimension& b)
    {
        Dimension result = a;
        for (int q = 0; q < quantityCount; ++q)
            result.exponents_[q] -= b.exponents_[q];
        return result;
    }

    friend constexpr Dimension pow(const Dimension& a, const Exponent& power)
    {
        Dimension result = a;
        for (int q = 0; q < quantityCount; ++q)
            result.exponents_[q] *= power;
        return result;
    }

    friend constexpr bool operator==(const Dimension& a, const Dimension& b)
    {
        for (int q = 0; q < quantityCount; ++q)
            if (a.exponents_[q] != b.exponents_[q])
                return false;
        return true;
    }

private:
    std::array<Exponent, quantityCount> exponents_{};
};

// Named dimensions: the nine base quantities and the SI derived units with special names.
namespace dimensions {
//                                          m   kg   s   A   K  cd mol rad  sr
inline constexpr Dimension length            {1};
inline constexpr Dimension mass              {0,  1};
inline constexpr Dimension time              {0,  0,  1};
inline constexpr Dimension electricCurrent   {0,  0,  0,  1};
inline constexpr Dimension temperature       {0,  0,  0,  0,  1};
inline constexpr Dimension luminousIntensity {0,  0,  0,  0,  0,  1};
inline constexpr Dimension amountOfSubstance {0,  0,  0,  0,  0,  0,  1};
inline constexpr Dimension planeAngle        {0,  0,  0,  0,  0,  0,  0,  1};
inline constexpr Dimension solidAngle        {0,  0,  0,  0,  0,  0,  0,  0,  1};

inline constexpr Dimension newton            {1,  1, -2};
inline constexpr Dimension pascal            {-1, 1, -2};
inline constexpr Dimension joule             {2,  1, -2};
inline constexpr Dimension watt              {2,  1, -3};
inline constexpr Dimension hertz             {0,  0, -1};
inline constexpr Dimension coulomb           {0,  0,  1,  1};
inline constexpr Dimension volt              {2,  1, -3, -1};
inline constexpr Dimension farad             {-2, -1, 4,  2};
inline constexpr Dimension ohm               {2,  1, -3, -2};
inline constexpr Dimension siemens           {-2, -1, 3,  2};
inline constexpr Dimension weber             {2,  1, -2, -1};
inline constexpr Dimension tesla             {0,  1, -2, -1};
inline constexpr Dimension henry             {2,  1, -2, -2};
inline constexpr Dimension lumen             {0,  0,  0,  0,  0,  1,  0,  0,  1};
inline constexpr Dimension lux               {-2, 0,  0,  0,  0,  1,  0,  0,  1};
inline constexpr Dimension gray              {2,  0, -2};
inline constexpr Dimension sievert           {2,  0, -2};
inline constexpr Dimension becquerel         {0,  0, -1};
inline constexpr Dimension katal             {0,  0, -1,  0,  0,  0,  1};
}  // namespace dimensions

// A value q in this unit is q * factor + offset in the coherent SI unit of the dimension.
struct Unit {
    Dimension dimension;
    double factor = 1.0;
    double offset = 0.0;
};

// One entry of the unit table. aliases holds the blank-separated tokens of a units line
// that denote this unit.
struct UnitDesc {
    Unit unit;
    int kind;  // 9 for the SI base units, 10 for the others
    std::wstring symbol;
    std::wstring name;
    std::wstring aliases;
};

extern const std::array<UnitDesc, 17> unitTable;

// The unit of the first table entry that has the token among its aliases (exact,
// case-sensitive), or the default unit when none has.
Unit FindUnit(const std::wstring& token);
