/*
 * Checks HsvToArgb, which packs hue, saturation, value and an alpha into a 32-bit ARGB word, and
 * ValueToColor, which maps a scalar onto that hue wheel at full saturation and value. The cases
 * cover each 60-degree sector, truncation of channels, hues outside the wheel, and NaN, infinite
 * or huge inputs that must still give a defined result.
 */
#include "core/Color.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(Color, HsvToArgbGivesEachSectorsChannels)
{
    struct Case {
        double hue, saturation, value;
        std::uint8_t alpha;
        std::uint32_t expected;
    };
    // 97.5 degrees is 1.625 sectors, so red is 1 − 0.625 = 0.375 of 255, which is 95.6, truncated
    // to 95 = 0x5F.
    const Case cases[] = {
        {0.0, 1.0, 1.0, 255, 0xFFFF0000u},
        {60.0, 1.0, 1.0, 255, 0xFFFFFF00u},
        {120.0, 1.0, 1.0, 255, 0xFF00FF00u},
        {180.0, 1.0, 1.0, 128, 0x8000FFFFu},
        {240.0, 1.0, 1.0, 255, 0xFF0000FFu},
        {300.0, 1.0, 1.0, 255, 0xFFFF00FFu},
        {97.5, 1.0, 1.0, 255, 0xFF5FFF00u}, // sector 1, f = 0.625
        {0.0, 0.0, 0.5, 255, 0xFF7F7F7Fu},  // 127.5 truncates to 127
        {10.0, 0.5, 0.0, 0, 0xFF000000u},   // value 0 is opaque black whatever the alpha
        {10.0, 0.5, 0.0, 17, 0xFF000000u},
        {360.0, 1.0, 1.0, 200, 0xC8000000u}, // outside [0, 360): alpha alone
        {-0.5, 1.0, 1.0, 200, 0xC8000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HsvToArgb(c.hue, c.saturation, c.value, c.alpha), c.expected)
            << c.hue << " " << c.saturation << " " << c.value;
}

TEST(Color, ValueToColorSpansVioletToBlueViolet)
{
    // The expected colours fit hue = 335·x − 70: 0 gives 290, 0.5 gives 97.5, 70/335 gives 0 and 1
    // gives 265. Negative hues are brought into [0, 360) by whole turns, as −20 gives −6770 +
    // 20·360.
    EXPECT_EQ(ValueToColor(0.5, 255), 0xFF5FFF00u);
    EXPECT_EQ(ValueToColor(0.0, 255), HsvToArgb(290.0, 1.0, 1.0, 255));
    EXPECT_EQ(ValueToColor(0.0, 255), 0xFFD400FFu);
    EXPECT_EQ(ValueToColor(1.0, 200), 0xC86A00FFu);
    EXPECT_EQ(ValueToColor(70.0 / 335.0, 255), 0xFFFF0000u);
    // Below the scale the hue wraps by whole turns.
    EXPECT_EQ(ValueToColor(-1.0, 255), HsvToArgb(315.0, 1.0, 1.0, 255));
    EXPECT_EQ(ValueToColor(-20.0, 255), HsvToArgb(std::fmod(-6770.0 + 7200.0, 360.0), 1.0, 1.0, 255));
}

TEST(Color, NonFiniteAndHugeInputsFinishWithoutUndefinedBehaviour)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double x : {nan, inf, -inf})
        EXPECT_EQ(ValueToColor(x, 100), 0x64000000u) << x;
    for (const double x : {1e300, -1e300, DBL_MAX, -DBL_MAX, 1e9, -1e9})
        EXPECT_EQ(ValueToColor(x, 100) >> 24, 100u) << x;

    EXPECT_EQ(HsvToArgb(nan, 1.0, 1.0, 255), 0xFF000000u);
    EXPECT_EQ(HsvToArgb(inf, 1.0, 1.0, 9), 0x09000000u);
    EXPECT_EQ(HsvToArgb(-1e300, 1.0, 1.0, 9), 0x09000000u);
    // Channels beyond what an int holds contribute 0.
    EXPECT_EQ(HsvToArgb(0.0, 1.0, 1e300, 255), 0xFF000000u);
    EXPECT_EQ(HsvToArgb(0.0, 1.0, inf, 255), 0xFF000000u);
    EXPECT_EQ(HsvToArgb(0.0, 1.0, nan, 255), 0xFF000000u);
    // At hue 0, red is the value alone, and the channels that depend on the NaN saturation count
    // as 0.
    EXPECT_EQ(HsvToArgb(0.0, nan, 1.0, 255), 0xFFFF0000u);
    // An in-range channel keeps its low 8 bits: 2·255 = 510 = 0x1FE.
    EXPECT_EQ(HsvToArgb(0.0, 0.0, 2.0, 255), 0xFFFEFEFEu);
}
