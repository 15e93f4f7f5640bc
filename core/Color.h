#pragma once

#include <cstdint>

// Colours are 0xAARRGGBB.

// hue in degrees [0, 360), saturation and value 0 ... 1. Value 0 gives opaque black whatever
// the alpha; a hue outside [0, 360) (NaN included) gives alpha << 24 alone.
std::uint32_t HsvToArgb(double hue, double saturation, double value, std::uint8_t alpha);

// Colour scale of the flight path and its legend: x = 0 violet, about 0.209 red, 1 blue-violet.
std::uint32_t ValueToColor(double x, std::uint8_t alpha);
