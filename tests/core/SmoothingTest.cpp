/*
 * Tests how a RecordSet takes in records. A record is appended, merged into one of equal time, or
 * inserted in place when older. Raw values are kept beside Filtered ones, which are blended with
 * their predecessor by the smoothing factor. Derived vector lengths are computed as records
 * arrive, and each added record raises one signal to connected slots. The RecordSetBuilder helpers
 * (Add, MakeRecord, ValueOf, Column) build records by variable name and read columns back. Other
 * cases cover SetSmoothing rebuilds, ComputeDerived on a set without records, and LowerBound over
 * the time column.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "RecordSetBuilder.h"
#include "core/RecordSet.h"

using logger::Record;
using logger::RecordSet;

TEST(RecordSetAdd, FirstRecordIsAppendedDerivedAndSignalledOnce)
{
    RecordSet set;
    int calls = 0;
    set.Connect([&calls](const logger::RecordSetEvent& event) {
        EXPECT_EQ(event.what, 0);
        ++calls;
    });
    set.SetSmoothing(0.5);
    // The first record has no predecessor to blend with, so its filtered AcelX is the raw 3.
    // Acel.Len is sqrt(3² + 4² + 0²) = 5, filled into both Raw and Filtered.
    Add(set, {{"Local time", 1.0}, {"AcelX", 3.0}, {"AcelY", 4.0}, {"AcelZ", 0.0}});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(set.RecordCount(), 1u);
    ASSERT_EQ(set.Filtered().size(), 1u);
    EXPECT_EQ(ValueOf(set, set.Filtered()[0], "AcelX"), 3.0);
    EXPECT_EQ(ValueOf(set, set.Filtered()[0], "Acel.Len"), 5.0);
    EXPECT_EQ(ValueOf(set, set.Raw()[0], "Acel.Len"), 5.0);
}

TEST(RecordSetAdd, EqualTimeMergesValidValuesAndKeepsTheRest)
{
    RecordSet set;
    Add(set, {{"Local time", 1.0}, {"Alti", 10.0}, {"Speed", 20.0}});
    Record second = MakeRecord(set, {{"Local time", 1.0}, {"Alti", 11.0}, {"Vario", 2.0}});
    // Speed is marked missing in the incoming record, so the merge must leave the stored 20 alone.
    logger::SetRecordValue(second.values, set.GetVariableIndex("Speed"), logger::MissingValue);
    // Equal time 1.0 merges the record. The valid Alti 11 replaces 10, the new Vario 2 fills an
    // empty slot, and the missing Speed keeps 20.
    set.AddRecord(second);
    ASSERT_EQ(set.RecordCount(), 1u);
    const Record& merged = set.Filtered()[0];
    EXPECT_EQ(ValueOf(set, merged, "Alti"), 11.0);
    EXPECT_EQ(ValueOf(set, merged, "Speed"), 20.0);
    EXPECT_EQ(ValueOf(set, merged, "Vario"), 2.0);
}

TEST(RecordSetAdd, SmoothingBlendsEachRecordWithItsPredecessor)
{
    RecordSet set;
    set.SetSmoothing(0.5);
    Add(set, {{"Local time", 1.0}, {"Alti", 0.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 10.0}});
    // With factor 0.5 the second filtered Alti lies halfway between its raw 10 and the previous
    // filtered 0, giving 5.
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), (std::vector<double>{0, 5}));
    EXPECT_EQ(Column(set, set.Raw(), "Alti"), (std::vector<double>{0, 10}));
    EXPECT_EQ(Column(set, set.Filtered(), "Local time"), (std::vector<double>{1, 2})) << "times are not smoothed";

    // Time 2 merges into the last record. The filtered value is blended again from the new raw 20
    // and the predecessor's 0, giving 10, not a blend of the old 5 with 20.
    Add(set, {{"Local time", 2.0}, {"Alti", 20.0}});
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), (std::vector<double>{0, 10}));
    EXPECT_EQ(Column(set, set.Raw(), "Alti"), (std::vector<double>{0, 20}));
}

TEST(RecordSetAdd, MergeIntoLastRecordBlendsItOnlyOnce)
{
    RecordSet set;
    set.SetSmoothing(0.5);
    Add(set, {{"Local time", 1.0}, {"Alti", 0.0}, {"Speed", 0.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 10.0}, {"Speed", 10.0}});
    Add(set, {{"Local time", 2.0}, {"Alti", 20.0}});
    // Speed was not in the merged record: it keeps its one blend, 10 with 0.
    EXPECT_EQ(ValueOf(set, set.Filtered()[1], "Speed"), 5.0);
    EXPECT_EQ(ValueOf(set, set.Filtered()[1], "Alti"), 10.0);

    // The same as smoothing the final raw records from scratch.
    const std::vector<double> live = Column(set, set.Filtered(), "Speed");
    // Setting the factor it already has keeps everything as is, so it first goes to 0 and then
    // back to 0.5 to force a full rebuild from Raw.
    set.SetSmoothing(0.0);
    set.SetSmoothing(0.5);
    EXPECT_EQ(Column(set, set.Filtered(), "Speed"), live);
}

TEST(RecordSetAdd, OlderRecordIsInsertedInPlaceWithoutSmoothing)
{
    RecordSet set;
    set.SetSmoothing(0.5);
    Add(set, {{"Local time", 1.0}, {"Alti", 0.0}});
    Add(set, {{"Local time", 3.0}, {"Alti", 10.0}});
    // Time 2 is older than the last record (3), so it is inserted between them and keeps its raw
    // 100 unblended. The record at 3 keeps the 5 it got from blending with 0 on arrival. Time 0.5
    // goes to the front with its raw 7.
    Add(set, {{"Local time", 2.0}, {"Alti", 100.0}});
    Add(set, {{"Local time", 0.5}, {"Alti", 7.0}});
    EXPECT_EQ(Column(set, set.Raw(), "Local time"), (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_EQ(Column(set, set.Filtered(), "Local time"), (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), (std::vector<double>{7, 0, 100, 5}));
}

TEST(RecordSetAdd, SetSmoothingRebuildsFilteredAndDropsStatistics)
{
    RecordSet set;
    for (int i = 0; i < 4; ++i)
        Add(set, {{"Local time", double(i)}, {"Alti", i * 8.0}});
    // The statistics are cached with the default factor, which the next step shows to be 0.
    const int alti = set.GetVariableIndex("Alti");
    const auto before = set.GetScalarStats(alti);

    set.SetSmoothing(0.0);
    EXPECT_EQ(set.GetScalarStats(alti), before) << "same factor: cache kept";

    set.SetSmoothing(0.5);
    // Each filtered value blends the raw value with the previous filtered one. For raw 0, 8, 16,
    // 24 that gives 4 = (0+8)/2, then 10 = (4+16)/2, then 17 = (10+24)/2.
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), (std::vector<double>{0, 4, 10, 17}));
    EXPECT_EQ(Column(set, set.Raw(), "Alti"), (std::vector<double>{0, 8, 16, 24}));
    const auto after = set.GetScalarStats(alti);
    // A new factor drops the cached statistics. The new object sums the filtered values, 0+4+10+17
    // = 31.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->sum, 31.0);

    set.SetSmoothing(0.0);
    // Factor 0 turns smoothing off, so Filtered equals Raw again.
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), Column(set, set.Raw(), "Alti"));
}

TEST(RecordSetAdd, DerivedLengthsNeedAllThreeComponents)
{
    RecordSet set;
    Add(set, {{"Local time", 1.0}, {"AcelX", 3.0}, {"AcelY", 4.0}, {"AcelZ", 0.0}, {"MagnX", 1.0}, {"MagnY", 1.0}});
    // The second record has no AcelZ, so its length is NaN rather than a length of two components.
    Add(set, {{"Local time", 2.0}, {"AcelX", 3.0}, {"AcelY", 4.0}});
    EXPECT_EQ(ValueOf(set, set.Filtered()[0], "Acel.Len"), 5.0);
    EXPECT_TRUE(std::isnan(ValueOf(set, set.Filtered()[1], "Acel.Len")));
    // Magn.Len is never created, because MagnZ is not among the set's variables.
    EXPECT_EQ(set.GetVariableIndex("Magn.Len"), -1) << "the set has no MagnZ";

    const logger::VariableDesc& length = set.GetVariable(set.GetVariableIndex("Acel.Len"));
    EXPECT_TRUE(length.derived);
    EXPECT_EQ(length.group, L"accelerometer");
    EXPECT_EQ(length.description, L"długość wektora przyśpieszenia");
}

// The reader creates the derived variables before the first record, so that every record
// it parses has their slots.
TEST(RecordSetAdd, ComputeDerivedCreatesTheVariableEvenForNoRecords)
{
    RecordSet set;
    for (const char* name : {"Local time", "MagnX", "MagnY", "MagnZ"})
        set.AddVariable(name, true);
    // ComputeDerived over zero records still adds Magn.Len, as index 4 after the four named
    // variables. It adds no Acel.Len, since no Acel component exists.
    set.ComputeDerived(0, 0);
    EXPECT_EQ(set.GetVariableIndex("Acel.Len"), -1);
    const int length = set.GetVariableIndex("Magn.Len");
    ASSERT_EQ(length, 4);
    EXPECT_TRUE(set.GetVariable(length).derived);

    // AppendOrMergeLast stores the record as given. The first record has no slot 4 and no length
    // is computed, hence NaN.
    set.AppendOrMergeLast(Record{{1.0, 2.0, 3.0, 6.0}});
    set.AppendOrMergeLast(Record{{2.0, 2.0, 3.0, 6.0, 99.0}});
    EXPECT_TRUE(std::isnan(ValueOf(set, set.Raw()[0], "Magn.Len")));

    // The first record gets sqrt(2² + 3² + 6²) = sqrt(49) = 7. The second keeps its 99.
    set.ComputeDerived(0, set.RecordCount());
    EXPECT_EQ(ValueOf(set, set.Raw()[0], "Magn.Len"), 7.0);
    EXPECT_EQ(ValueOf(set, set.Raw()[1], "Magn.Len"), 99.0) << "a valid value is never recomputed";
}

TEST(RecordSetAdd, LowerBoundFindsFirstRecordNotBeforeTime)
{
    RecordSet set;
    // An empty set gives 0.
    EXPECT_EQ(set.LowerBound(0, 1.0), 0u);
    // Two records at one time only arise from files; here the records come first, without
    // a time, and "Local time" then names their first slot.
    for (const double t : {1.0, 2.0, 2.0, 3.0})
        set.AddRecord(Record{{t}});
    EXPECT_EQ(set.LowerBound(set.RecordCount(), 2.0), 0u) << "no time variable";
    set.AddVariable("Local time", false);
    const struct {
        double t;
        std::size_t expected;
    } cases[] = {{2.0, 1}, {2.5, 3}, {4.0, 4}, {0.0, 0}, {1.0, 0}, {3.0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(set.LowerBound(set.RecordCount(), c.t), c.expected) << c.t;
    // The first argument limits the search to the first two records. Nothing there reaches 4.0, so
    // the result is 2.
    EXPECT_EQ(set.LowerBound(2, 4.0), 2u);
}

TEST(RecordSetAdd, DisconnectedSlotIsNotCalled)
{
    RecordSet set;
    int calls = 0;
    boost::signals2::connection connection = set.Connect([&calls](const logger::RecordSetEvent&) { ++calls; });
    Add(set, {{"Local time", 1.0}, {"Alti", 1.0}});
    // Once disconnected, the slot misses the second Add, so the count stays at 1.
    connection.disconnect();
    Add(set, {{"Local time", 2.0}, {"Alti", 1.0}});
    EXPECT_EQ(calls, 1);
}
