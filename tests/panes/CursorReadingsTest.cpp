/*
 * Checks the cursor readings helpers: the formatters that turn times, sample numbers and floats
 * into wide text, ValueAt's lookup of one variable at a cursor time, and the two updaters that
 * fill a row's cursor 1, cursor 2 and difference columns. PushItemUpdater writes into a
 * DisplayItem as soon as a cursor is set. PullItemUpdater reads a DocumentPack's cursors only when
 * a text is asked for, and caches each column until it is Reset. Samples builds the small record
 * sets that these tests read.
 */
#include "core/Missing.h"
#include "core/RecordSet.h"
#include "document/DocumentPack.h"
#include "panes/CursorReadings.h"
#include "panes/DisplayItem.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace readings;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A set of "Local time" and "Alti" records; a missing altitude leaves its slot empty.
boost::shared_ptr<logger::RecordSet> Samples(std::initializer_list<std::pair<double, std::optional<double>>> samples)
{
    auto set = boost::make_shared<logger::RecordSet>();
    const int time = set->AddVariable(logger::RecordSet::timeName, false);
    const int alti = set->AddVariable("Alti", false);
    for (const auto& [t, v] : samples) {
        logger::Record record;
        logger::SetRecordValue(record.values, time, t);
        // An absent altitude becomes logger::MissingValue, which ValueAt passes over when it looks
        // for neighbouring samples.
        logger::SetRecordValue(record.values, alti, v.value_or(logger::MissingValue));
        set->AddRecord(record);
    }
    return set;
}

} // namespace

// The clock wraps at a day, so 90000 s (25 h) shows as 1:00:00, and it rounds to hundredths, so
// 3725.996 s shows as 1:02:06.00. Negatives get a leading minus, and NaN, infinities and
// magnitudes of 1e20 or more give empty text.
TEST(CursorFormatters, FormatTimesOfDayAndRefuseWhatIsNoTime)
{
    struct Case {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {3725.996, L" 1:02:06.00"}, {90000.0, L" 1:00:00.00"}, {0.5, L" 0:00:00.50"},  {-0.25, L"- 0:00:00.25"},
        {37925.5, L"10:32:05.50"},  {notANumber, L""},                {inf, L""},            {-inf, L""},
        {1e300, L""},               {-1e20, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(CursorFormatters, SampleNumbersAndFloatsAreCLocaleTextsOrEmpty)
{
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The cases are formatted in the array initializer while the Polish locale, which uses a
    // decimal comma, is active. The dots in the expected texts therefore show that the formatters
    // ignore the process locale. The locale is restored before any expectation runs.
    const bool polish = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
    // FormatSampleNumber truncates toward zero (3.9 gives 3, -3.9 gives -3) and gives empty text
    // for NaN, infinities and 1e10. FormatFloat shows six decimals.
    struct Case {
        std::wstring text;
        const wchar_t* expected;
    } cases[] = {
        {FormatSampleNumber(3.9), L"3"},   {FormatSampleNumber(-3.9), L"-3"},      {FormatSampleNumber(notANumber), L""},
        {FormatSampleNumber(1e10), L""},   {FormatSampleNumber(-inf), L""},        {FormatInt(-42), L"-42"},
        {FormatFloat(15.0), L"15.000000"}, {FormatFloat(-0.125), L"-0.125000"},    {FormatFloat(notANumber), L""},
        {FormatTime(0.5), L" 0:00:00.50"},
    };
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(polish) << "pl_PL.UTF-8 is not installed; the locale half of this test did not run";
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// ValueAt interpolates linearly between the nearest samples that have a value. In gap the
// neighbours of 2.5 are 10 at 1 and 40 at 4, so the result is 10 + 1.5 / 3 * 30 = 25. Outside the
// valid samples it holds the edge value, and with no valid sample it returns 0.
TEST(ValueAt, InterpolatesBetweenTheNearestValidSamples)
{
    const auto two = Samples({{1.0, 10.0}, {2.0, 20.0}});
    const auto gap = Samples({{1.0, 10.0}, {2.0, std::nullopt}, {3.0, std::nullopt}, {4.0, 40.0}});
    const auto one = Samples({{1.0, 10.0}});
    const auto none = Samples({{1.0, std::nullopt}, {2.0, std::nullopt}});
    const auto empty = Samples({});
    struct Case {
        const logger::RecordSet& set;
        double t;
        double expected;
    } cases[] = {
        {*two, 1.5, 15.0},  {*two, 2.0, 20.0},   {*two, 0.5, 10.0},   {*two, 3.0, 20.0}, {*two, 1.0, 10.0},
        {*gap, 2.5, 25.0},  {*gap, 3.0, 30.0},   {*gap, 0.0, 10.0},   {*gap, 9.0, 40.0},
        {*one, 2.0, 10.0},  {*one, 0.0, 10.0},   {*none, 1.5, 0.0},   {*empty, 1.0, 0.0},
    };
    const int alti = two->GetVariableIndex("Alti");
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ValueAt(c.set, alti, c.t), c.expected) << c.t;
}

// Only index -1 yields the missing marker. An index past the record's slots, or a set with no time
// variable, yields 0, the same as a set without samples.
TEST(ValueAt, AVariableTheSetLacksIsMissing)
{
    const auto two = Samples({{1.0, 10.0}, {2.0, 20.0}});
    EXPECT_TRUE(logger::IsMissing(ValueAt(*two, -1, 1.5)));
    EXPECT_DOUBLE_EQ(ValueAt(*two, 7, 1.5), 0.0);   // an index beyond every record: no sample

    logger::RecordSet timeless;   // no "Local time": no sample has a time to compare
    const int alti = timeless.AddVariable("Alti", false);
    logger::Record record;
    logger::SetRecordValue(record.values, alti, 5.0);
    timeless.AddRecord(record);
    EXPECT_DOUBLE_EQ(ValueAt(timeless, alti, 1.0), 0.0);
}

// Columns 1 and 2 show the cursors and column 3 shows cursor 2 minus cursor 1, each through the
// given formatter. So 7 - 3 = 4, and 10.25 - 10.5 = -0.25 appears as a negative time.
TEST(PushItemUpdater, ShowsBothCursorsAndTheirSignedDifference)
{
    const auto position = DisplayItem::CreateValueRow(nullptr, L"By position");
    PushItemUpdater byPosition(position, FormatSampleNumber);
    byPosition.SetCursor1(3);
    EXPECT_EQ(position->ColumnText(1), L"3");
    EXPECT_EQ(position->ColumnText(3), L"");   // no difference before both cursors are known
    byPosition.SetCursor2(7);
    EXPECT_EQ(position->ColumnText(2), L"7");
    EXPECT_EQ(position->ColumnText(3), L"4");

    const auto time = DisplayItem::CreateValueRow(nullptr, L"By time");
    PushItemUpdater byTime(time, FormatTime);
    byTime.SetCursor1(10.5);
    byTime.SetCursor2(10.25);
    EXPECT_EQ(time->ColumnText(1), L" 0:00:10.50");
    EXPECT_EQ(time->ColumnText(3), L"- 0:00:00.25");

    // The value already shown is not pushed again.
    time->SetColumnText(1, L"kept");
    // Setting an unchanged cursor writes nothing, so text placed in the cell in the meantime
    // survives.
    byTime.SetCursor1(10.5);
    EXPECT_EQ(time->ColumnText(1), L"kept");
}

// IsCurrent tells whether column 1, 2 or 3 holds a cached text, and Reset drops that one cache.
TEST(PullItemUpdater, ComputesOnDemandAndKeepsValuesUntilTheirCursorMoves)
{
    auto pack = boost::make_shared<DocumentPack>(Samples({{1.0, 10.0}, {2.0, 20.0}}));
    pack->cursor1.Set(1.5);
    pack->cursor2.Set(2.0);
    PullItemUpdater updater(pack, pack->recordSet->GetVariableIndex("Alti"));
    EXPECT_FALSE(updater.IsCurrent(1));
    EXPECT_EQ(updater.Cursor1Text(), L"15.000000");
    EXPECT_EQ(updater.Cursor2Text(), L"20.000000");
    EXPECT_EQ(updater.DifferenceText(), L"5.000000");
    EXPECT_TRUE(updater.IsCurrent(1) && updater.IsCurrent(2) && updater.IsCurrent(3));

    // Cached: a cursor that moved without a reset reads as before.
    pack->cursor1.Set(1.0);
    // Cursor 1 now sits at 1.0, but column 3 was not reset, so the cached difference 20 - 15 is
    // still shown.
    EXPECT_EQ(updater.DifferenceText(), L"5.000000");

    updater.Reset(1);
    updater.Reset(3);
    EXPECT_FALSE(updater.IsCurrent(1));
    EXPECT_TRUE(updater.IsCurrent(2));
    EXPECT_FALSE(updater.IsCurrent(3));
    EXPECT_EQ(updater.Cursor1Text(), L"10.000000");
    // Column 1 is recomputed at cursor 1 = 1.0, giving 10, so the difference becomes 20 - 10 = 10.
    EXPECT_EQ(updater.DifferenceText(), L"10.000000");

    PullItemUpdater absent(pack, -1);
    EXPECT_EQ(absent.Cursor1Text(), L"");
    EXPECT_EQ(absent.DifferenceText(), L"");

    auto emptyPack = boost::make_shared<DocumentPack>();
    // Over a pack built without records the reading is 0, shown as 0.000000.
    PullItemUpdater onEmpty(emptyPack, 0);
    EXPECT_EQ(onEmpty.Cursor2Text(), L"0.000000");
}

// Leaves with a plot description in average, min-max, 1 or 2 mode each give an (index, name) pair.
// The pairs come in depth-first order, and duplicates and index -1 are kept. Points, segments and
// spectrum leaves, a leaf without a description, and everything under a node of type 7 are
// skipped.
TEST(CollectTimePlotVariables, ListsTimePlotLeavesDepthFirst)
{
    auto leaf = [](const char* name, int index, int mode) {
        view2d::DrawTreeNode node;
        node.desc = view2d::DrawDesc{};
        node.desc->varYName = name;
        node.desc->varYIndex = index;
        node.desc->mode = mode;
        return node;
    };
    auto node = [](int type, std::initializer_list<view2d::DrawTreeNode> children) {
        view2d::DrawTreeNode n;
        n.type = type;
        n.childNodes.assign(children.begin(), children.end());
        return n;
    };
    view2d::DrawTreeNode bare;   // a leaf a layout file left without its plot
    view2d::DrawTreeNode odd = node(7, {leaf("Hidden", 9, view2d::ModeAverage)});
    const view2d::Layout layout = node(
        view2d::NodeDivide,
        {node(view2d::NodeJoin, {leaf("Alti", 1, view2d::ModeAverage), leaf("Alti", 1, view2d::ModeMinMax)}),
         leaf("GLati", 2, view2d::ModePoints), leaf("GLong", 3, view2d::ModeSegments),
         leaf("AcelZ", 4, view2d::ModeSpectrum), bare, odd,
         node(view2d::NodeJoinEqualScale, {leaf("Speed", -1, 1), leaf("APhi", 5, 2)})});
    const std::vector<std::pair<int, std::string>> expected{{1, "Alti"}, {1, "Alti"}, {-1, "Speed"}, {5, "APhi"}};
    EXPECT_EQ(CollectTimePlotVariables(layout), expected);
    EXPECT_TRUE(CollectTimePlotVariables(view2d::Layout{}).empty());
}
