#include "core/Color.h"

#include <cmath>

namespace {

// The low 8 bits of the value truncated toward zero. A value no int can hold (NaN included)
// gives 0, as the x86 conversion does with its "integer indefinite" result, instead of the
// undefined behaviour of a plain cast.
std::uint32_t LowByte(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<std::uint32_t>(static_cast<int>(value)) & 0xFFu;
}

} // namespace

std::uint32_t HsvToArgb(double hue, double saturation, double value, std::uint8_t alpha)
{
    if (value == 0.0)
        return 0xFF000000u;
    const std::uint32_t alphaBits = std::uint32_t(alpha) << 24;
    const double h = hue / 60.0;
    const double sector = std::floor(h);
    // Tested on the double so that a NaN or huge hue never reaches an int conversion.
    if (!(sector >= 0.0 && sector <= 5.0))
        return alphaBits;
    const double f = h - sector;
    const double v255 = value * 255.0;
    const std::uint32_t V = LowByte(v255);
    const std::uint32_t P = LowByte((1.0 - saturation) * v255);
    const std::uint32_t Q = LowByte((1.0 - f * saturation) * v255);
    const std::uint32_t T = LowByte((1.0 - (1.0 - f) * saturation) * v255);
    std::uint32_t r, g, b;
    switch (static_cast<int>(sector)) {
    case 0: r = V; g = T; b = P; break;
    case 1: r = Q; g = V; b = P; break;
    case 2: r = P; g = V; b = T; break;
    case 3: r = P; g = Q; b = V; break;
    case 4: r = T; g = P; b = V; break;
    default: r = V; g = P; b = Q; break;
    }
    return alphaBits | r << 16 | g << 8 | b;
}

std::uint32_t ValueToColor(double x, std::uint8_t alpha)
{
    double hue = 335.0 * x - 70.0;
    if (hue < 0.0) {
        // Adding 360 one turn at a time never ends for -inf and takes forever for a huge
        // negative hue; far below 0 the remainder does it in one step. Near the scale (all
        // x the callers pass) the turns are added one by one, as always.
        if (hue < -360.0 * 16)
            hue = std::fmod(hue, 360.0);
        while (hue < 0.0)
            hue += 360.0;
    }
    hue = std::fmod(hue, 360.0);
    return HsvToArgb(hue, 1.0, 1.0, alpha);
}
