/*
 * Checks where a DocumentPack puts its two cursors: on the earliest and latest record times of the
 * set it is given, and at 0 when there are no records or no valid time.
 */
#include "document/DocumentPack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets the Local time and Alti variables of a new record; the record is not added to set here.
logger::Record TimedRecord(logger::RecordSet& set, double t, double alti)
{
    logger::Record record;
    logger::SetRecordValue(record.values, set.AddVariable("Local time", false), t);
    logger::SetRecordValue(record.values, set.AddVariable("Alti", false), alti);
    return record;
}

} // namespace

TEST(DocumentPack, CursorsStartAtTheFirstAndLastRecordTimes)
{
    boost::shared_ptr<logger::RecordSet> set(new logger::RecordSet);
    set->AddRecord(TimedRecord(*set, 10.0, 1));
    set->AddRecord(TimedRecord(*set, 12.5, 2));
    // The 11.0 record is added last, yet cursor2 takes 12.5, so the cursors follow the times and
    // not the order of adding.
    set->AddRecord(TimedRecord(*set, 11.0, 3));

    DocumentPack pack(set);
    EXPECT_EQ(pack.recordSet, set);
    EXPECT_EQ(pack.cursor1.Get(), 10.0);
    EXPECT_EQ(pack.cursor2.Get(), 12.5);
}

TEST(DocumentPack, CursorsStayZeroWithoutRecordsOrValidTimes)
{
    DocumentPack empty;
    EXPECT_EQ(empty.recordSet->RecordCount(), 0u);
    EXPECT_EQ(empty.cursor1.Get(), 0.0);
    EXPECT_EQ(empty.cursor2.Get(), 0.0);

    boost::shared_ptr<logger::RecordSet> set(new logger::RecordSet);
    set->AddRecord(TimedRecord(*set, NAN, 1));
    DocumentPack untimed(set);
    EXPECT_EQ(untimed.cursor1.Get(), 0.0);
    EXPECT_EQ(untimed.cursor2.Get(), 0.0);
}
