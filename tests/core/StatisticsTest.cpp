/*
 * Tests Distribution, which keeps finite samples and answers quantiles and histograms, and the
 * per-variable statistics RecordSet hands out through GetScalarStats. Distribution is tried with
 * no samples, equal samples, one sample per bin, fractions outside 0 to 1, a range wider than any
 * double difference, and non-finite input. The RecordSet cases check that a statistics object,
 * once asked for, is updated in place as records arrive. A value replaced by a merge is taken out
 * again, and a smoothed set counts filtered values.
 */
#include <array>
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "RecordSetBuilder.h"
#include "core/Distribution.h"
#include "core/RecordSet.h"

using logger::Distribution;
using logger::RecordSet;

namespace {

using Histogram = std::array<double, Distribution::histogramSize>;

// Adds the values in the given order to a fresh Distribution.
Distribution Of(std::initializer_list<double> values)
{
    Distribution distribution;
    for (const double v : values)
        distribution.Add(v);
    return distribution;
}

// Sums all histogram bins, the sample count the histogram covers.
double Total(const Histogram& histogram)
{
    return std::accumulate(histogram.begin(), histogram.end(), 0.0);
}

}  // namespace

TEST(Statistics, VariableWithoutValuesHasZeroStatistics)
{
    RecordSet set;
    Add(set, {{"Local time", 1.0}, {"Alti", 3.0}});
    // Speed is added after the only record, so it has no values.
    const int speed = set.AddVariable("Speed", false);
    const auto stats = set.GetScalarStats(speed);
    EXPECT_EQ(stats->count, 0);
    EXPECT_EQ(stats->min, 0.0);
    EXPECT_EQ(stats->max, 0.0);
    EXPECT_EQ(stats->sum, 0.0);
    EXPECT_EQ(stats->distribution.Quantile(0.5), 0.0);
    Histogram histogram;
    // Filling with -1 first shows that GetHistogram writes every bin, zeroing them when there are
    // no samples.
    histogram.fill(-1.0);
    stats->distribution.GetHistogram(histogram, 0.05, 0.95);
    EXPECT_EQ(histogram, Histogram{});
    // Even index -1 yields a statistics object, with a count of 0.
    EXPECT_EQ(set.GetScalarStats(-1)->count, 0);
}

TEST(Statistics, EqualValuesGiveThatValueAsEveryQuantileAndAnEmptyHistogram)
{
    // 0.1 has no float of its own: the quantile is the value as taken, not its sample.
    for (const auto& [value, count] : {std::pair{100.0, 10}, std::pair{0.1, 1}, std::pair{-18.5, 3}}) {
        Distribution constant;
        for (int i = 0; i < count; ++i)
            constant.Add(value);
        // Fractions below 0, above 1 and NaN still give the one value.
        for (const double q : {0.0, 0.05, 0.5, 0.95, 1.0, -1.0, 2.0, double(NAN)})
            EXPECT_EQ(constant.Quantile(q), value) << value << " " << q;
    }

    Distribution distribution;
    for (int i = 0; i < 10; ++i)
        distribution.Add(100.0);
    // Every bin is empty here, so no bin reaches a quantile: the histogram must not look
    // past the last bin for one.
    for (const auto& [low, high] : {std::pair{0.05, 0.95}, std::pair{0.0, 1.0}, std::pair{0.5, 2.0}}) {
        Histogram histogram;
        // The -1 fill proves that every bin is written to zero.
        histogram.fill(-1.0);
        distribution.GetHistogram(histogram, low, high);
        EXPECT_EQ(histogram, Histogram{}) << low << " " << high;
    }
}

TEST(Statistics, OneSamplePerBinGivesExactQuantiles)
{
    Distribution distribution;
    // 2048 samples 0 to 2047 put one sample in each bin, so quantile 0.5 is 1023 and the ends are
    // the extremes.
    for (int i = 0; i < 2048; ++i)
        distribution.Add(i);
    EXPECT_EQ(distribution.Quantile(0.5), 1023.0);
    EXPECT_EQ(distribution.Quantile(0.0), 0.0);
    EXPECT_EQ(distribution.Quantile(1.0), 2047.0);
    EXPECT_EQ(distribution.Quantile(0.5), 1023.0) << "a second call does not count the bins again";

    Histogram histogram;
    distribution.GetHistogram(histogram, 0.0, 1.0);
    // The histogram leaves out the sample of the lowest bin, so 2048 samples total 2047.
    EXPECT_EQ(histogram[0], 0.0);
    EXPECT_EQ(histogram[1], 8.0);  // bins 1 ... 8
    EXPECT_EQ(Total(histogram), 2047.0) << "every sample but the one in the lowest bin";
}

TEST(Statistics, TwoValuesFillTheEndBins)
{
    const Distribution distribution = Of({0.0, 10.0});
    // With two samples the median falls on the lower end bin and fraction 1 on the upper.
    EXPECT_EQ(distribution.Quantile(0.5), 0.0);
    EXPECT_EQ(distribution.Quantile(1.0), 10.0);
}

TEST(Statistics, FractionsOutsideZeroToOneAreClamped)
{
    const Distribution distribution = Of({0.0, 1.0, 2.0, 3.0, 10.0});
    EXPECT_EQ(distribution.Quantile(1.5), distribution.Quantile(1.0));
    EXPECT_EQ(distribution.Quantile(-1.0), distribution.Quantile(0.0));
    // A NaN fraction gives 0.0 here, the minimum, as fraction 0 does.
    EXPECT_EQ(distribution.Quantile(NAN), 0.0);

    Histogram wide;
    Histogram full;
    // Bounds of -0.5 and 3.0 are clamped to 0 and 1, so the histogram matches the full one. It
    // counts 4 of the 5 samples, all but the lowest bin's.
    distribution.GetHistogram(wide, -0.5, 3.0);
    distribution.GetHistogram(full, 0.0, 1.0);
    EXPECT_EQ(wide, full);
    EXPECT_EQ(Total(full), 4.0);
}

TEST(Statistics, RangeThatNoDoubleHoldsKeepsItsQuantiles)
{
    // A log may hold any finite value, and a float narrowed from beyond its range is
    // infinite: the bins must still be found without a NaN for an index.
    const Distribution extreme = Of({-1e308, 0.0, 1e308});
    EXPECT_EQ(extreme.Quantile(0.0), -1e308);
    EXPECT_EQ(extreme.Quantile(1.0), 1e308);
    // With bins of width 2e308 / 2047, bin 1023 starts at -1e308 + 1023 · 2e308 / 2047 = -1e308 /
    // 2047.
    EXPECT_NEAR(extreme.Quantile(0.7) / 1e308, -1.0 / 2047, 1e-12) << "0 lies in bin 1023";
    Histogram histogram;
    extreme.GetHistogram(histogram, 0.0, 1.0);
    // Two samples lie beyond the lowest bin.
    EXPECT_EQ(Total(histogram), 2.0);
}

TEST(Statistics, NonFiniteSamplesAreRefused)
{
    // NaN and both infinities are dropped, leaving 1, 2 and 3 as the only samples, minimum and
    // maximum.
    const Distribution distribution = Of({NAN, 1.0, INFINITY, 2.0, -INFINITY, 3.0, NAN});
    EXPECT_EQ(distribution.Samples().size(), 3u);
    EXPECT_EQ(distribution.Min(), 1.0);
    EXPECT_EQ(distribution.Max(), 3.0);
    EXPECT_EQ(distribution.Quantile(0.0), 1.0);
    EXPECT_EQ(distribution.Quantile(1.0), 3.0);
    Histogram histogram;
    distribution.GetHistogram(histogram, 0.0, 1.0);
    EXPECT_EQ(Total(histogram), 2.0) << "the samples after the first bin";

    const Distribution none = Of({NAN, INFINITY});
    EXPECT_TRUE(none.Samples().empty());
    // With every sample refused, the distribution is empty and its quantile is 0.
    EXPECT_EQ(none.Quantile(0.5), 0.0);
}

TEST(Statistics, RecordsArrivingUpdateCachedStatistics)
{
    RecordSet set;
    const int alti = set.AddVariable("Alti", false);
    const auto stats = set.GetScalarStats(alti);  // asked for before any value exists
    Add(set, {{"Local time", 1.0}, {"Alti", 5.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 7.0}});
    Add(set, {{"Local time", 3.0}, {"Speed", 1.0}});
    // The same shared object is handed back and was updated in place. The record at time 3 has no
    // Alti, so it adds nothing.
    EXPECT_EQ(set.GetScalarStats(alti), stats);
    EXPECT_EQ(stats->count, 2);
    EXPECT_EQ(stats->min, 5.0);
    EXPECT_EQ(stats->max, 7.0);
    EXPECT_EQ(stats->sum, 12.0);
    EXPECT_EQ(stats->distribution.Samples().size(), 2u);
}

TEST(Statistics, MergedRecordIsCountedOnce)
{
    RecordSet set;
    Add(set, {{"Local time", 1.0}, {"Alti", 5.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 7.0}});
    const int alti = set.GetVariableIndex("Alti");
    const int speed = set.AddVariable("Speed", false);
    const auto speedStats = set.GetScalarStats(speed);
    set.GetScalarStats(alti);

    // Time 2 merges Alti 9 over 7, and time 1 merges 1 over 5. Each replaced value leaves the
    // statistics, so the count stays 2 and the sum is 1 + 9 = 10.
    Add(set, {{"Local time", 2.0}, {"Alti", 9.0}, {"Speed", 3.0}});
    Add(set, {{"Local time", 1.0}, {"Alti", 1.0}});  // merges into the older record
    const auto stats = set.GetScalarStats(alti);
    EXPECT_EQ(stats->count, 2);
    EXPECT_EQ(stats->min, 1.0);
    EXPECT_EQ(stats->max, 9.0);
    EXPECT_EQ(stats->sum, 10.0);
    EXPECT_EQ(stats->distribution.Samples().size(), 2u);

    // A value that fills a gap of the merged record is simply one more sample.
    EXPECT_EQ(set.GetScalarStats(speed), speedStats);
    EXPECT_EQ(speedStats->count, 1);
    EXPECT_EQ(speedStats->sum, 3.0);
}

TEST(Statistics, SmoothedMergeKeepsStatisticsOfTheFilteredValues)
{
    RecordSet set;
    set.SetSmoothing(0.5);
    Add(set, {{"Local time", 1.0}, {"Alti", 0.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 10.0}});
    const int alti = set.GetVariableIndex("Alti");
    set.GetScalarStats(alti);
    // Filtered Alti was 0 and 5. The merge at time 2 blends raw 20 with 0, giving 10. Time 3
    // blends raw 10 with that 10, giving 10. The replaced 5 leaves the statistics, so the sum is
    // 20 and the maximum is 10.
    Add(set, {{"Local time", 2.0}, {"Alti", 20.0}});
    Add(set, {{"Local time", 3.0}, {"Alti", 10.0}});
    const auto stats = set.GetScalarStats(alti);
    EXPECT_EQ(stats->count, 3);
    EXPECT_EQ(stats->sum, 0.0 + 10.0 + 10.0);
    EXPECT_EQ(stats->max, 10.0);
}
