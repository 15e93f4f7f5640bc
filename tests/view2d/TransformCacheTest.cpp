/*
 * Tests fftw3::TransformCache and the power computation of TransformR2C1D. The cache returns one
 * transform per size, reports its count and bytes, and drops least-recently-used sizes under entry
 * and byte limits. It reads these limits from the settings only at construction or on ResetLimits.
 */
#include "view2d/TransformCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds settings with both cache limits under the keys the cache reads.
SettingsTree Limits(unsigned megabytes, unsigned entries)
{
    SettingsTree settings;
    PutSettingUInt("FFT/Cache/MaxMemUsageMB", settings, megabytes);
    PutSettingUInt("FFT/Cache/MaxEntriesCount", settings, entries);
    return settings;
}

TEST(TransformCache, SameSizeIsReusedAndCounted)
{
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    const auto first = cache.Get(1024);
    const auto second = cache.Get(1024);
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.count(), 1);
    // A size of 1024 costs 16 bytes per point, 16384 in all. An empty settings tree gives the
    // limits 64 MB and 128 entries.
    EXPECT_EQ(cache.bytes(), 16384);
    EXPECT_EQ(cache.maxMemMB(), 64);
    EXPECT_EQ(cache.maxEntries(), 128);
}

TEST(TransformCache, LeastRecentlyUsedGoesFirstAndFewerThanTheLimitStay)
{
    const SettingsTree settings = Limits(64, 3);
    fftw3::TransformCache cache(settings);
    const auto t16 = cache.Get(16);
    const auto t32 = cache.Get(32);
    cache.Get(64);
    EXPECT_EQ(cache.count(), 2);
    // Three sizes under a limit of 3 leave only two, so the cache stays below the limit: 16 × (32
    // + 64) = 1536 bytes.
    EXPECT_EQ(cache.bytes(), 16 * (32 + 64));
    // 32 becomes the most recent, so the next new size drops 64.
    EXPECT_EQ(cache.Get(32), t32);
    cache.Get(128);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.bytes(), 16 * (32 + 128));
    EXPECT_EQ(cache.Get(32), t32);
    // Size 16 was dropped, so asking again builds a different transform.
    EXPECT_NE(cache.Get(16), t16);
}

TEST(TransformCache, TransformAsLargeAsTheByteLimitIsReturnedButNotKept)
{
    const SettingsTree settings = Limits(1, 128);
    fftw3::TransformCache cache(settings);
    // 1 MB is 1048576 bytes, exactly 16 × 65536, so a transform at the limit is still handed out
    // but is not stored.
    const auto transform = cache.Get(65536);
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->size(), 65536);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(TransformCache, LimitsOf2048MegabytesAndMoreKeepTransforms)
{
    // 2048 MB is 2³¹ bytes; the test checks that limits this large and above still keep both small
    // transforms.
    for (unsigned megabytes : {2048u, 4096u, 100000u}) {
        const SettingsTree settings = Limits(megabytes, 128);
        fftw3::TransformCache cache(settings);
        cache.Get(1024);
        cache.Get(2048);
        EXPECT_EQ(cache.count(), 2) << megabytes;
    }
}

TEST(TransformCache, ResetLimitsRereadsTheSettings)
{
    SettingsTree settings = Limits(64, 128);
    fftw3::TransformCache cache(settings);
    cache.Get(16);
    cache.Get(32);
    PutSettingUInt("FFT/Cache/MaxEntriesCount", settings, 2);
    // The new setting is not read yet, so Trim keeps both entries.
    cache.Trim();
    EXPECT_EQ(cache.count(), 2);
    cache.ResetLimits();
    cache.Trim();
    EXPECT_EQ(cache.maxEntries(), 2);
    // After ResetLimits, the limit of 2 is applied, and Trim leaves one entry, below the limit.
    EXPECT_EQ(cache.count(), 1);
}

TEST(TransformR2C1D, PowerOfASineAndOfAConstant)
{
    fftw3::TransformR2C1D transform(64);
    for (int i = 0; i < 64; ++i)
        transform.real()[i] = 3.0 + 2.0 * std::cos(2 * M_PI * 8 * i / 64.0);
    // ExecutePower returns 64/2 + 1 bins and writes the power into real() in place; bin 0 holds 3²
    // = 9.
    ASSERT_EQ(transform.ExecutePower(), 33);
    EXPECT_NEAR(transform.real()[0], 9.0, 1e-12);
    EXPECT_NEAR(transform.real()[8], 1.0, 1e-12);  // (A/2)^2
    EXPECT_NEAR(transform.real()[7], 0.0, 1e-12);
}

} // namespace
