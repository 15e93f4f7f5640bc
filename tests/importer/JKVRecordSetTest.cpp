/*
 * Tests of CreateRecordSetFromView, which turns the samples of one view into a RecordSet. The
 * flags decide which variables exist and which records hold them. Local time is measured in
 * seconds of the day, and steps back or long gaps become 60 seconds. The view's start and count
 * are clamped to the samples that exist.
 */
#include "core/RecordSet.h"
#include "importer/JKVReader.h"
#include "importer/JKVRecordSet.h"
#include "importer/JKVViews.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the variable names in column order, so a test can check the whole layout at once.
std::vector<std::string> VariableNames(const logger::RecordSet& set)
{
    std::vector<std::string> names;
    for (const auto& [column, variable] : set.ByColumn())
        names.push_back(variable->name);
    return names;
}

double Value(const logger::RecordSet& set, std::size_t record, const char* name)
{
    // -1 shows up in a failure message when the record lacks the variable. EXPECT_TRUE lets the
    // test go on to its later checks.
    double value = -1;
    EXPECT_TRUE(set.Raw().at(record).GetValue(set.GetVariableIndex(name), value)) << name;
    return value;
}

} // namespace

TEST(JKVRecordSet, FlagsChooseTheVariablesInTheirFixedOrder)
{
    // Flags 0x0A on the first sample and 0xFF on the second. A variable exists when any sample's
    // flags select it, and a record holds only what its own flags select.
    const auto data = importer::ReadJKVText("Flags\tId\t  Time\n"
                                            "0A\t0001\t12:00:00.00\t12.5\t100\t20.5\t1.5\t1013\t21\t3\t1500\t1600\n"
                                            "FF\t0001\t12:00:00.20\t12.4\t101\t20.5\t1.5\t1013\t21\t3\t1500\t1600\n");
    const auto set = importer::CreateRecordSetFromView(data, *data.root);
    ASSERT_EQ(set->RecordCount(), 2u);
    EXPECT_EQ(VariableNames(*set), (std::vector<std::string>{"Local time", "Temp1", "Vin", "SerIn1", "SerIn2", "Alti",
                                                             "AltiVoltage", "Press", "Vario", "VarioTheoretical",
                                                             "Temp2"}));
    // 12:00:00.00 is 12 * 3600 = 43200 seconds of the day.
    EXPECT_DOUBLE_EQ(Value(*set, 0, "Local time"), 43200.0);
    EXPECT_DOUBLE_EQ(Value(*set, 0, "Vin"), 12.5);
    double alti = 0;
    EXPECT_FALSE(set->Raw()[0].GetValue(set->GetVariableIndex("Alti"), alti)) << "flags 0x0A have no altitude";
    EXPECT_DOUBLE_EQ(Value(*set, 1, "Local time"), 43200.2);
    EXPECT_DOUBLE_EQ(Value(*set, 1, "Alti"), 101.0);
    EXPECT_DOUBLE_EQ(Value(*set, 1, "SerIn2"), 1600.0);
    EXPECT_EQ(set->GetTimeRange(), std::make_pair(43200.0, 43200.2));
    const auto altiStats = set->GetScalarStats(set->GetVariableIndex("Alti"));
    EXPECT_EQ(altiStats->count, 1) << "statistics count the records that have the variable";
    EXPECT_DOUBLE_EQ(altiStats->max, 101.0);
}

TEST(JKVRecordSet, StepsBackAndLongGapsBecomeSixtySeconds)
{
    struct Case {
        const char* first;
        const char* second;
        double step;
    } cases[] = {
        {"23:59:59.90", "00:00:00.10", 60.0},
        {"10:00:00.00", "10:03:00.00", 60.0},
        {"10:00:00.00", "10:02:00.00", 120.0},
        {"10:00:00.00", "10:00:00.20", 0.2},
    };
    for (const Case& c : cases) {
        const auto data = importer::ReadJKVText(std::string("Nr\tTime\n") + c.first + "\t1\n" + c.second + "\t2\n" +
                                                c.second + "\t3\n");
        const auto set = importer::CreateRecordSetFromView(data, *data.root);
        ASSERT_EQ(set->RecordCount(), 2u) << "equal times merge";
        EXPECT_NEAR(Value(*set, 1, "Local time") - Value(*set, 0, "Local time"), c.step, 1e-9) << c.second;
        // The third line has the second one's time, so it merges with it and its value 3 is the
        // one kept.
        EXPECT_DOUBLE_EQ(Value(*set, 1, "Vin"), 3.0);
    }
}

TEST(JKVRecordSet, ARangeBeyondTheSamplesReadsOnlyExistingOnes)
{
    const auto data = importer::ReadJKVText("Nr\tTime\n10:00:00.00\t1\n10:00:00.20\t2\n10:00:00.40\t3\n");
    struct Case {
        int start;
        int count;
        std::size_t records;
    } cases[] = {{1, 2, 2}, {2, 100, 1}, {5, 1, 0}, {-3, 2, 2}, {0, -1, 0}};
    for (const Case& c : cases) {
        // data is const, but root is a shared pointer, so the view it points to can still be
        // changed.
        data.root->start = c.start;
        data.root->count = c.count;
        EXPECT_EQ(importer::CreateRecordSetFromView(data, *data.root)->RecordCount(), c.records)
            << c.start << " " << c.count;
    }
}
