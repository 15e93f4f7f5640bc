/*
 * Drives CQBRGSDoc through AppendSamples, SetOnline, SetCursors and its refresh locks, then reads
 * back its record set, cursors and the hints it sends to views. Samples arrive as name-value
 * pairs. A Local time sample after data starts a new record, and unknown names become variables.
 * RecordTimes and AppendAt are shorthands for reading each record's time and adding one timed
 * record.
 */
#include "document/QBRGSDoc.h"
#include "platform/framework/View.h"
#include "tests/support/QtTestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> RecordTimes(const CQBRGSDoc& document)
{
    const logger::RecordSet& set = *document.pack()->recordSet;
    std::vector<double> times;
    for (const logger::Record& record : set.Raw()) {
        double t = NAN;
        record.GetValue(set.GetTimeIndex(), t);
        times.push_back(t);
    }
    return times;
}

void AppendAt(CQBRGSDoc& document, double t)
{
    document.AppendSamples({{"Local time", t}, {"AcelX", 1.0}});
}

// Keeps every hint the document passes to OnUpdate, in order.
class HintRecorder : public platform::View {
public:
    void OnUpdate(platform::View*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

} // namespace

TEST(CQBRGSDoc, EachLocalTimeAfterDataStartsANewRecord)
{
    struct Case {
        const char* name;
        std::vector<TelemetrySample> samples;
        std::vector<double> times;
    };
    // A time before any data replaces the pending one, and a time with no data after it never
    // makes a record.
    const std::vector<Case> cases = {
        {"two records", {{"Local time", 1.0}, {"AcelX", 2}, {"Local time", 1.1}, {"AcelX", 3}}, {1.0, 1.1}},
        {"a lone trailing time is dropped", {{"Local time", 1.0}, {"AcelX", 2}, {"Local time", 1.1}}, {1.0}},
        {"the second of two leading times is kept", {{"Local time", 1.0}, {"Local time", 1.5}, {"AcelX", 2}}, {1.5}},
        {"an empty list adds nothing", {}, {}},
    };
    for (const Case& c : cases) {
        CQBRGSDoc document;
        document.AppendSamples(c.samples);
        EXPECT_EQ(RecordTimes(document), c.times) << c.name;
    }
}

TEST(CQBRGSDoc, UnknownSampleNamesBecomeVariables)
{
    CQBRGSDoc document;
    document.AppendSamples({{"Local time", 1.0}, {"NoSuchChannel", 7.0}});
    const logger::RecordSet& set = *document.pack()->recordSet;
    const int index = set.GetVariableIndex("NoSuchChannel");
    ASSERT_GE(index, 0);
    double value = 0;
    ASSERT_TRUE(set.Raw().at(0).GetValue(index, value));
    EXPECT_EQ(value, 7.0);
}

TEST(CQBRGSDoc, LastDataTimeFollowsTheNewestRecordAndIsPulledBackToTwoSecondsAhead)
{
    struct Case {
        double newest;
        double expected;
    };
    // The last data time is pulled back to newest+2 when it is further ahead. So 90 gives 92, 99
    // leaves 100 because 100 is under 101, and 101 is newer, so it is taken.
    for (const Case c : {Case{90, 92}, Case{99, 100}, Case{101, 101}}) {
        CQBRGSDoc document;
        AppendAt(document, 100);
        ASSERT_EQ(document.lastDataTime(), 100);
        // Records stay in time order, so only an emptied set can make the newest record
        // older than the last data time (a link tick counter that went back).
        document.pack()->recordSet->Clear();
        AppendAt(document, c.newest);
        EXPECT_EQ(document.lastDataTime(), c.expected) << "newest " << c.newest;
    }
}

TEST(CQBRGSDoc, RecordedTelemetryMarksTheDocumentModified)
{
    CQBRGSDoc document;
    document.SetOnline(true);
    EXPECT_FALSE(document.IsModified());
    // Appending while online is what marks the document; going online alone does not.
    AppendAt(document, 1.0);
    EXPECT_TRUE(document.IsModified());
}

TEST(CQBRGSDoc, GoingOnlineWhenEmptyKeepsCursorsAndGoingOfflineZeroesThem)
{
    CQBRGSDoc document;
    // With no records, going online leaves lastDataTime at 0 and the cursors where they were.
    document.SetCursors(3.0, 4.0);
    document.SetOnline(true);
    EXPECT_TRUE(document.online());
    EXPECT_EQ(document.lastDataTime(), 0.0);
    EXPECT_EQ(document.pack()->cursor1.Get(), 3.0);
    EXPECT_EQ(document.pack()->cursor2.Get(), 4.0);

    AppendAt(document, 5.0);
    // Going offline zeroes the cursors and the last data time but keeps the record.
    document.SetOnline(false);
    EXPECT_EQ(document.lastDataTime(), 0.0);
    EXPECT_EQ(document.pack()->cursor1.Get(), 0.0);
    EXPECT_EQ(document.pack()->cursor2.Get(), 0.0);
    EXPECT_EQ(document.pack()->recordSet->RecordCount(), 1u);
}

TEST(CQBRGSDoc, GoingOnlineWithRecordsTakesTheLastTimeAndMovesZeroCursorsThere)
{
    CQBRGSDoc document;
    AppendAt(document, 5.0);
    AppendAt(document, 6.0);
    // When the document goes online, zero cursors are moved to the last time, 6.0.
    document.SetCursors(0.0, 0.0);
    document.SetOnline(true);
    EXPECT_EQ(document.lastDataTime(), 6.0);
    EXPECT_EQ(document.pack()->cursor1.Get(), 6.0);
    EXPECT_EQ(document.pack()->cursor2.Get(), 6.0);
}

TEST(CQBRGSDoc, RefreshLockCountsLiveLockers)
{
    CQBRGSDoc document;
    {
        auto first = document.LockRefresh();
        // A copy shares its lock, so three handles count as two lockers, and the count returns to
        // 0 once all go out of scope.
        auto copy = first;
        auto second = document.LockRefresh();
        EXPECT_EQ(document.refreshLockCount(), 2);
    }
    EXPECT_EQ(document.refreshLockCount(), 0);
}

TEST(CQBRGSDoc, ViewsHearOfEachRecordAndOfGoingOnlineAndOfflineOnce)
{
    testsupport::QtTestApp();
    CQBRGSDoc document;
    HintRecorder view;
    document.AddView(&view);

    document.SetOnline(true);
    document.SetOnline(true);
    document.AppendSamples({{"Local time", 1.0}, {"AcelX", 2}, {"Local time", 1.1}, {"AcelX", 3}});
    AppendAt(document, 0.5);   // older than the last data time: still announced
    document.SetOnline(false);
    document.SetOnline(false);
    // 2 online, 1 for every record, 3 offline; a switch to the state it has tells nothing.
    EXPECT_EQ(view.hints, (std::vector<long>{2, 1, 1, 1, 3}));
    document.RemoveView(&view);
}
