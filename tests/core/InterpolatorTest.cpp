/*
 * Checks Interpolator, which reads one variable of a RecordSet as a polyline through its timed
 * samples and gives the min, max and mean of that line over bins. The constructor splits a time
 * range into equal bins. With zero bins the object is driven instead by Seek and then Step, each
 * step giving the bin from the previous position to the new time. The tests cover values held past
 * both ends, records lacking the value or a time, smoothed sets, next-sample lookup, collection
 * over a closed range and rescaling bins onto a target range.
 */
#include <cmath>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "RecordSetBuilder.h"
#include "core/Interpolator.h"
#include "core/RecordSet.h"

using logger::Interpolator;
using logger::RecordSet;

namespace {

// A set of "Alti" samples at the given times; NaN values are records without Alti.
void Fill(RecordSet& set, std::initializer_list<std::pair<double, double>> samples)
{
    // Speed is created through MakeRecord as 0 and then set to 1.0, so each record holds a value
    // besides its time even when Alti is left out.
    set.AddVariable("Local time", false);
    const int alti = set.AddVariable("Alti", false);
    const int speed = set.AddVariable("Speed", false);
    for (const auto& [t, v] : samples) {
        logger::Record record = MakeRecord(set, {{"Local time", t}, {"Speed", 0.0}});
        if (!std::isnan(v))
            logger::SetRecordValue(record.values, alti, v);
        logger::SetRecordValue(record.values, speed, 1.0);
        set.AddRecord(record);
    }
}

void ExpectBin(const Interpolator::Bin& bin, double min, double max, double mean)
{
    EXPECT_DOUBLE_EQ(bin.min, min);
    EXPECT_DOUBLE_EQ(bin.max, max);
    EXPECT_DOUBLE_EQ(bin.mean, mean);
}

}  // namespace

TEST(Interpolator, BinsInterpolateAtTheirEdges)
{
    RecordSet set;
    Fill(set, {{0.0, 0.0}, {10.0, 10.0}});
    // Two bins over [0, 10] on the line from 0 to 10: the first covers 0–5 with mean 2.5 and the
    // second 5–10 with mean 7.5, so bin edges take interpolated values, not sample values.
    const Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 10.0, 2);
    ASSERT_EQ(interpolator.Bins().size(), 2u);
    ExpectBin(interpolator.Bins()[0], 0.0, 5.0, 2.5);
    ExpectBin(interpolator.Bins()[1], 5.0, 10.0, 7.5);

    RecordSet falling;
    Fill(falling, {{0.0, -2.0}, {10.0, -4.0}});
    // On a falling line, min and max still come out ordered, as −4 and −2.
    ExpectBin(Interpolator(falling, falling.GetVariableIndex("Alti"), 0.0, 10.0, 1).Bins()[0], -4.0, -2.0, -3.0);
}

TEST(Interpolator, BinBetweenTwoSamplesTakesBothEdgeValues)
{
    RecordSet set;
    Fill(set, {{0.0, 0.0}, {10.0, 100.0}});
    // Zero bins over an empty range, so this object is used only through Seek and Step.
    Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 0.0, 0);
    interpolator.Seek(2.0);
    // Seek(2) then Step(4) on the line from 0 to 100 over 10 s gives 20 to 40 with mean 30; the
    // next step continues from 4.
    ExpectBin(interpolator.Step(4.0), 20.0, 40.0, 30.0);
    ExpectBin(interpolator.Step(6.0), 40.0, 60.0, 50.0);
}

TEST(Interpolator, ValuesAreHeldBeyondBothEndsOfTheSamples)
{
    RecordSet set;
    Fill(set, {{10.0, 4.0}, {20.0, 6.0}});
    Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 0.0, 0);
    interpolator.Seek(0.0);
    ExpectBin(interpolator.Step(5.0), 4.0, 4.0, 4.0);  // nothing earlier: held back, not from 0
    interpolator.Step(20.0);
    ExpectBin(interpolator.Step(30.0), 6.0, 6.0, 6.0);
    ExpectBin(interpolator.Step(40.0), 6.0, 6.0, 6.0);
}

TEST(Interpolator, MissingValuesAndTimesDoNotBreakThePolyline)
{
    RecordSet set;
    // The record at 5 s has no Alti, so the line runs straight from 0 to 10 and the bins match the
    // two-sample case.
    Fill(set, {{0.0, 0.0}, {5.0, NAN}, {10.0, 10.0}});
    // A record with a value but no time, kept at the end of the set.
    set.AddRecord(logger::Record{{logger::MissingValue, 50.0}});
    const int alti = set.GetVariableIndex("Alti");
    const Interpolator interpolator(set, alti, 0.0, 10.0, 2);
    ExpectBin(interpolator.Bins()[0], 0.0, 5.0, 2.5);
    ExpectBin(interpolator.Bins()[1], 5.0, 10.0, 7.5);

    Interpolator stepper(set, alti, 0.0, 0.0, 0);
    stepper.Seek(10.0);
    ExpectBin(stepper.Step(20.0), 10.0, 10.0, 10.0);
    // The timeless record with Alti 50 is no sample: nothing follows 10 s, and CollectValues
    // leaves out its value.
    EXPECT_TRUE(std::isnan(stepper.NextSampleTime(10.0)));

    std::vector<double> values;
    std::pair<double, double> times{-1.0, -1.0};
    stepper.CollectValues(0.0, 100.0, values, times);
    EXPECT_EQ(values, (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(times, std::make_pair(0.0, 10.0));
}

TEST(Interpolator, SmoothedSetIsReadThroughItsFilteredValues)
{
    RecordSet set;
    Fill(set, {{0.0, 0.0}, {10.0, 10.0}, {20.0, 10.0}});
    // The expected filtered values fit each one moving halfway from the previous filtered value
    // toward the raw sample: 0, then 0 + 0.5·10 = 5, then 5 + 0.5·5 = 7.5.
    set.SetSmoothing(0.5);  // Alti filtered: 0, 5, 7.5
    const int alti = set.GetVariableIndex("Alti");
    const Interpolator interpolator(set, alti, 0.0, 20.0, 2);
    ExpectBin(interpolator.Bins()[0], 0.0, 5.0, 2.5);
    // The second bin spans 10–20 s of the filtered line from 5 to 7.5, so its mean is 6.25.
    ExpectBin(interpolator.Bins()[1], 5.0, 7.5, 6.25);

    std::vector<double> values;
    std::pair<double, double> times;
    interpolator.CollectValues(0.0, 20.0, values, times);
    EXPECT_EQ(values, (std::vector<double>{0.0, 5.0, 7.5}));
}

TEST(Interpolator, NextSampleTimeIsStrictlyLater)
{
    RecordSet set;
    Fill(set, {{1.0, 1.0}, {2.0, NAN}, {3.0, 3.0}});
    const Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 0.0, 0);
    EXPECT_EQ(interpolator.NextSampleTime(0.0), 1.0);
    // The next sample must be strictly later: after 1.0 comes 3.0, skipping the record at 2.0 that
    // has no Alti, and after the last sample the answer is NaN.
    EXPECT_EQ(interpolator.NextSampleTime(1.0), 3.0);
    EXPECT_TRUE(std::isnan(interpolator.NextSampleTime(3.0)));
}

TEST(Interpolator, CollectValuesTakesTheClosedRange)
{
    RecordSet set;
    Fill(set, {{1.0, 10.0}, {2.0, 20.0}, {3.0, NAN}, {4.0, 40.0}, {5.0, 50.0}});
    const Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 0.0, 0);
    std::vector<double> values;
    std::pair<double, double> times{-1.0, -1.0};
    // Both ends of [2, 4] are included, the record at 3 lacks Alti, and times receives the first
    // and last collected sample times.
    interpolator.CollectValues(2.0, 4.0, values, times);
    EXPECT_EQ(values, (std::vector<double>{20.0, 40.0}));
    EXPECT_EQ(times, std::make_pair(2.0, 4.0));

    values.clear();
    interpolator.CollectValues(6.0, 9.0, values, times);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(times, std::make_pair(2.0, 4.0)) << "left untouched";
}

TEST(Interpolator, RescaleMapsBinsOntoTheTargetRange)
{
    RecordSet set;
    Fill(set, {{0.0, 0.0}, {10.0, 10.0}});
    Interpolator interpolator(set, set.GetVariableIndex("Alti"), 0.0, 10.0, 2);
    // The target puts value 0 at 100 and value 10 at 0, so each v becomes 100 − 10·v, and min and
    // max follow the mapping without being swapped. The return value is the number of bins.
    EXPECT_EQ(interpolator.Rescale(100.0, 0.0, 0.0, 10.0), 2u);
    ExpectBin(interpolator.Bins()[0], 100.0, 50.0, 75.0);
    ExpectBin(interpolator.Bins()[1], 50.0, 0.0, 25.0);

    Interpolator empty(set, set.GetVariableIndex("Alti"), 0.0, 10.0, 0);
    EXPECT_EQ(empty.Rescale(100.0, 0.0, 0.0, 10.0), 0u);
}
