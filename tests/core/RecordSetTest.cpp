/*
 * Checks RecordSet, which keeps variable descriptions, reached by name, index and file column, and
 * a list of records in time order. Variables named in a catalogue take its group, description,
 * format and type; other names get unknown defaults. Derived variables take indices but no file
 * column. A record is inserted by its time and merged into an existing record when its time
 * repeats. The tests also cover the free functions that fill and read record slots, time ranges,
 * clearing, and the capacity of stored records.
 */
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "RecordSetBuilder.h"
#include "core/RecordSet.h"

using logger::Record;
using logger::RecordSet;
using logger::VariableType;

TEST(RecordSet, VariableTakesCatalogueEntryOrUnknownDefaults)
{
    RecordSet set;
    const logger::VariableDesc& alti = set.GetVariable(set.AddVariable("Alti", false));
    EXPECT_EQ(alti.name, "Alti");
    EXPECT_EQ(alti.group, L"Air");
    EXPECT_EQ(alti.description, L"wysokość barometryczna");
    EXPECT_EQ(alti.format, "%.1f");
    EXPECT_EQ(alti.type, VariableType::Real);
    EXPECT_FALSE(alti.derived);
    EXPECT_EQ(alti.unit.factor, 1.0);
    EXPECT_EQ(alti.unit.offset, 0.0);
    EXPECT_TRUE(alti.unitsText.empty());

    EXPECT_EQ(set.GetVariable(set.AddVariable("Local time", false)).type, VariableType::TimeOfDay);
    EXPECT_EQ(set.GetVariable(set.AddVariable("GSats", false)).type, VariableType::Integer);

    // The catalogue lookup is case-sensitive, so "alti" is not "Alti" and gets the unknown
    // defaults.
    const logger::VariableDesc& unknown = set.GetVariable(set.AddVariable("alti", false));
    EXPECT_EQ(unknown.group, L"unknown");
    EXPECT_EQ(unknown.description, L"Nieznana zmienna");
    EXPECT_EQ(unknown.format, "%f");
    EXPECT_EQ(unknown.type, VariableType::Real);
}

TEST(RecordSet, RepeatedHeaderNameIsRejectedButLookupReturnsExisting)
{
    RecordSet set;
    // true marks a name from a file header, where a repeat is an error and gives −1; false looks
    // the name up and returns the existing index. Neither adds a second entry.
    const int alti = set.AddVariable("Alti", true);
    EXPECT_EQ(set.AddVariable("Alti", true), -1);
    EXPECT_EQ(set.AddVariable("Alti", false), alti);
    EXPECT_EQ(set.ByName().size(), 1u);
    EXPECT_EQ(set.ByColumn().size(), 1u);
}

TEST(RecordSet, DerivedVariablesTakeIndicesButNoColumn)
{
    RecordSet set;
    EXPECT_EQ(set.AddVariable("Local time", true), 0);
    EXPECT_EQ(set.AddVariable("AcelX", true), 1);
    EXPECT_EQ(set.AddVariable("AcelY", true), 2);
    // A derived variable takes the next index, 3, and is refused with −1 when any variable already
    // uses its name.
    const int derived = set.AddDerived("Sum", L"mine", L"a sum");
    EXPECT_EQ(derived, 3);
    EXPECT_EQ(set.AddDerived("Sum", L"other", L"other"), -1);
    EXPECT_EQ(set.AddDerived("AcelX", L"other", L"other"), -1);
    EXPECT_EQ(set.AddVariable("AcelZ", true), 4);

    const logger::VariableDesc& sum = set.GetVariable(derived);
    EXPECT_TRUE(sum.derived);
    EXPECT_FALSE(sum.fileColumn.has_value());
    EXPECT_EQ(sum.format, "");
    EXPECT_EQ(sum.group, L"mine");
    // AcelZ gets index 4 but file column 3, because the derived variable took an index and no
    // column.
    EXPECT_EQ(set.GetVariable(4).fileColumn, 3);

    int column = 0;
    // ByColumn must list columns 0 to 3 without a gap, each pointing to the same description that
    // ByIndex holds for its index.
    for (const auto& [c, variable] : set.ByColumn()) {
        EXPECT_EQ(c, column++);
        EXPECT_EQ(variable->fileColumn, c);
        EXPECT_EQ(set.ByIndex().at(variable->index), variable);
    }
    EXPECT_EQ(column, 4);
    EXPECT_EQ(set.ByIndex().size(), 5u);
}

TEST(RecordSet, SetRecordValueFillsGapsWithMissing)
{
    std::vector<double> values{1.0, 2.0};
    // Writing slot 5 of a two-slot vector grows it to six, fills slots 2 to 4 with missing values
    // and returns true. A write into an existing slot returns false, and a negative index changes
    // nothing.
    EXPECT_TRUE(logger::SetRecordValue(values, 5, 7.0));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_TRUE(std::isnan(values[2]) && std::isnan(values[3]) && std::isnan(values[4]));
    EXPECT_EQ(values[5], 7.0);

    EXPECT_FALSE(logger::SetRecordValue(values, 3, 4.0));
    EXPECT_EQ(values[3], 4.0);
    EXPECT_FALSE(logger::SetRecordValue(values, -1, 9.0));
    EXPECT_EQ(values.size(), 6u);
}

TEST(RecordSet, GetValueIsFalseForEveryMissingSlot)
{
    // Index 1 holds the missing marker, 2 holds a NaN, 3 and 100 lie past the end and −1 lies
    // before it; each gives false and leaves out unchanged.
    const Record record{{1.0, logger::MissingValue, NAN}};
    for (const int index : {-1, 1, 2, 3, 100}) {
        double out = 42.0;
        EXPECT_FALSE(record.GetValue(index, out)) << index;
        EXPECT_EQ(out, 42.0) << index;
    }
    double out = 0.0;
    EXPECT_TRUE(record.GetValue(0, out));
    EXPECT_EQ(out, 1.0);
}

TEST(RecordSet, GetVariableWithUnknownIndexThrows)
{
    RecordSet set;
    // Ten variables make sure 999 and −1 are looked up in a filled set, not an empty one.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
        set.AddVariable(name, false);
    try {
        set.GetVariable(999);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Missing variable");
    }
    EXPECT_THROW(set.GetVariable(-1), std::exception);
}

TEST(RecordSet, TimeIndexIsFoundOnceTheSetGainsLocalTime)
{
    RecordSet set;
    set.AddVariable("Alti", false);
    // The time index is −1 until a variable named Local time is added, and then it is that
    // variable's index.
    EXPECT_EQ(set.GetTimeIndex(), -1);
    const int time = set.AddVariable("Local time", false);
    EXPECT_EQ(set.GetTimeIndex(), time);
}

TEST(RecordSet, TimeRangeSkipsMissingTimesAtBothEnds)
{
    RecordSet set;
    // (0, 0) stands for no range: it is returned with no records, with no time variable, or when
    // no record holds a time.
    EXPECT_EQ(set.GetTimeRange(), std::make_pair(0.0, 0.0));
    Add(set, {{"Alti", 1.0}});
    EXPECT_EQ(set.GetTimeRange(), std::make_pair(0.0, 0.0)) << "no time variable";

    RecordSet timed;
    timed.AddVariable("Local time", false);
    EXPECT_EQ(timed.GetTimeRange(), std::make_pair(0.0, 0.0)) << "no records";
    Add(timed, {{"Alti", 1.0}});
    EXPECT_EQ(timed.GetTimeRange(), std::make_pair(0.0, 0.0)) << "no valid time";
    // Records without a time are skipped, so the range runs from 10 to 20.
    Add(timed, {{"Local time", 10.0}, {"Alti", 1.0}});
    Add(timed, {{"Local time", 20.0}, {"Alti", 1.0}});
    Add(timed, {{"Alti", 1.0}});
    EXPECT_EQ(timed.GetTimeRange(), std::make_pair(10.0, 20.0));
}

TEST(RecordSet, ClearEmptiesEverything)
{
    RecordSet set;
    Add(set, {{"Local time", 1.0}, {"Alti", 5.0}});
    set.SetHasUnits(true);
    set.SetSmoothing(0.5);
    set.GetScalarStats(1);
    set.Clear();
    EXPECT_TRUE(set.ByName().empty());
    EXPECT_TRUE(set.ByIndex().empty());
    EXPECT_TRUE(set.ByColumn().empty());
    EXPECT_FALSE(set.HasUnits());
    EXPECT_EQ(set.RecordCount(), 0u);
    EXPECT_TRUE(set.Filtered().empty());
    EXPECT_EQ(set.GetSmoothing(), 0.0);
    EXPECT_EQ(set.GetTimeIndex(), -1);
    EXPECT_EQ(set.AddVariable("Speed", false), 0) << "indices start again at 0";
}

TEST(RecordSet, RecordsAreKeptInTimeOrder)
{
    RecordSet set;
    // Times arrive out of order and 30 appears twice: the records end up sorted, and the second
    // record at 30 merges into the first, leaving five.
    for (const double t : {10.0, 30.0, 20.0, 5.0, 30.0, 40.0})
        Add(set, {{"Local time", t}, {"Alti", t}});
    EXPECT_EQ(Column(set, set.Raw(), "Local time"), (std::vector<double>{5, 10, 20, 30, 40}));
    // With no smoothing set, Filtered holds the same values in the same order.
    EXPECT_EQ(Column(set, set.Filtered(), "Alti"), (std::vector<double>{5, 10, 20, 30, 40}));
}

TEST(RecordSet, RecordWithoutTimeDoesNotBreakTheOrderOfLaterRecords)
{
    RecordSet set;
    Add(set, {{"Local time", 10.0}, {"Alti", 1.0}});
    Add(set, {{"Local time", 20.0}, {"Alti", 2.0}});
    Add(set, {{"Alti", 3.0}});                         // no time: goes to the end
    Add(set, {{"Local time", 15.0}, {"Alti", 4.0}});   // older than the last timed record
    Add(set, {{"Local time", 20.0}, {"Speed", 5.0}});  // same time as the last timed record
    Add(set, {{"Local time", 30.0}, {"Alti", 6.0}});

    // Six adds make five records: the record at 15 is inserted before 20, and the second record at
    // 20 merges its Speed into the existing one. The timeless record does not stop later records
    // from being sorted.
    EXPECT_EQ(set.RecordCount(), 5u);
    std::vector<double> times;
    for (const double t : Column(set, set.Raw(), "Local time")) {
        if (!std::isnan(t))
            times.push_back(t);
    }
    EXPECT_EQ(times, (std::vector<double>{10, 15, 20, 30}));
    // Raw()[2] is the record at 20 s, which gains Speed 5 and keeps Alti 2.
    EXPECT_EQ(ValueOf(set, set.Raw()[2], "Speed"), 5.0) << "merged into the record at 20 s";
    EXPECT_EQ(ValueOf(set, set.Raw()[2], "Alti"), 2.0);
    // LowerBound over all records finds the record at 15 at position 1.
    EXPECT_EQ(set.LowerBound(set.RecordCount(), 15.0), 1u);
}

TEST(RecordSet, StoredRecordsKeepNoSpareCapacity)
{
    RecordSet set;
    for (const char* name : {"Local time", "AcelX", "AcelY", "AcelZ"})
        set.AddVariable(name, true);
    // Records go in through AppendOrMergeLast, ComputeDerived and Add; after these, every stored
    // record's values vector must hold no capacity beyond its size.
    for (int i = 0; i < 3; ++i)
        set.AppendOrMergeLast(Record{{double(i), 3.0, 4.0, 0.0}});
    set.ComputeDerived(0, set.RecordCount());
    Add(set, {{"Local time", 9.0}, {"AcelX", 1.0}, {"AcelY", 1.0}, {"AcelZ", 1.0}});
    for (const Record& record : set.Raw())
        EXPECT_EQ(record.values.capacity(), record.values.size());
}
