/*
 * Tests of the JKV text importer, each building its input inline and checking what comes back.
 * ReadJKVText turns header, comment, configuration, sample and marker lines into samples, markers,
 * a root view and a units flag. ReadJKVFile does the same from a file on disk and reports a failed
 * open by throwing. VarioEstimator and ParseDate are tested on their own, with the numbers each
 * expected result comes from. The last test reads fixture files through the whole path, from
 * samples to the view tree and its metadata.
 */
#include "core/StringConv.h"
#include "importer/JKVReader.h"
#include "importer/JKVViews.h"
#include "importer/VarioEstimator.h"
#include "tests/support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <fstream>
#include <string>

using importer::JKVSample;
using importer::ReadJKVText;

namespace {

// A format 2 header: "Time" stands at offset 3, so its sample lines begin with the time and then
// name eleven columns from Vin to SerIn2.
const std::string format2Header = "Nr\tTime\tVin\tAlti\tTemp1\tVario\tPress\tTemp2\tAltiV\tSer1\tSer2\n";

} // namespace

TEST(JKVReader, FormatComesFromWhereTheHeaderNamesTheTime)
{
    struct Case {
        const char* header;
        std::size_t samples;
    } cases[] = {
        {"Flags\tId\t  Time\tVin\n", 1},      // "Time" at 12: format 1
        {"Nr\tTime\tVin\n", 1},               // at 3: format 2
        {"Lp\tCzas\tVin\n", 1},               // the Polish header
        {"Time\tVin\n", 0},                   // at 0 and no "Czas": nothing is read
        {"Time Lp Czas\tVin\n", 1},           // "Time" at 0 gives way to "Czas" at 8
        {"Vin\tAlti\n", 0},
    };
    // Only a format 1 header is followed by lines that start with flags and an id. All the other
    // headers get a line that starts with the time.
    for (const Case& c : cases) {
        const std::string line = std::string(c.header).find("Flags") == 0 ? "1F\t0001\t12:34:56.78\t12.1\n"
                                                                           : "12:34:56.78\t12.1\n";
        const auto data = ReadJKVText(std::string(c.header) + line);
        EXPECT_EQ(data.samples.size(), c.samples) << c.header;
        ASSERT_TRUE(data.root) << c.header;
        // A root view exists even when nothing is read, and its count equals the number of
        // samples, 0 included.
        EXPECT_EQ(data.root->count, static_cast<int>(c.samples));
    }
}

TEST(JKVReader, Format1LineGivesFlagsTimeAndTheNineValues)
{
    // Flags read as hex ("1F" gives 0x1F) and the id as hex ("0001" gives 1). The time follows as
    // hh:mm:ss.cc, then nine values in the order Vin, Alti, Temp1, Vario, Press, Temp2,
    // AltiVoltage, SerIn1, SerIn2.
    const auto data = ReadJKVText("Flags\tId\t  Time\n"
                                  "1F\t0001\t12:34:56.78\t12.1\t100.5\t20.25\t1.5\t1013.2\t22.5\t3.3\t1500\t1600\n");
    ASSERT_EQ(data.samples.size(), 1u);
    const JKVSample& s = data.samples[0];
    EXPECT_EQ(s.flags, 0x1F);
    EXPECT_EQ(s.id, 1);
    EXPECT_EQ(s.hh, 12);
    EXPECT_EQ(s.mm, 34);
    EXPECT_EQ(s.ss, 56);
    EXPECT_EQ(s.cc, 78);
    EXPECT_FLOAT_EQ(s.Vin, 12.1f);
    EXPECT_FLOAT_EQ(s.Alti, 100.5f);
    EXPECT_FLOAT_EQ(s.Temp1, 20.25f);
    EXPECT_FLOAT_EQ(s.Vario, 1.5f);
    EXPECT_FLOAT_EQ(s.Press, 1013.2f);
    EXPECT_FLOAT_EQ(s.Temp2, 22.5f);
    EXPECT_FLOAT_EQ(s.AltiVoltage, 3.3f);
    EXPECT_FLOAT_EQ(s.SerIn1, 1500.0f);
    EXPECT_FLOAT_EQ(s.SerIn2, 1600.0f);
    EXPECT_TRUE(data.markers.empty());
}

TEST(JKVReader, Format1LineEndingAfterTheTimeZeroesTheFirstFourValuesAndKeepsTheRest)
{
    // The second sample stops after its time. Vin to Vario come out as 0, while Press and every
    // later field keep the first sample's values.
    const auto data = ReadJKVText("Flags\tId\t  Time\n"
                                  "; a comment\n"
                                  "Cfg 1 2 3\n"
                                  "1F\t0001\t12:34:56.78\t12.1\t100.5\t20.25\t1.5\t1013.2\t22.5\t3.3\t1500\t1600\n"
                                  "1F\t0001\t12:34:57.00\n");
    ASSERT_EQ(data.samples.size(), 2u) << "the comment and the Cfg line are skipped";
    const JKVSample& s = data.samples[1];
    EXPECT_EQ(s.ss, 57);
    EXPECT_EQ(s.cc, 0);
    EXPECT_EQ(s.Vin, 0.0f);
    EXPECT_EQ(s.Alti, 0.0f);
    EXPECT_EQ(s.Temp1, 0.0f);
    EXPECT_EQ(s.Vario, 0.0f);
    EXPECT_FLOAT_EQ(s.Press, 1013.2f);
    EXPECT_FLOAT_EQ(s.Temp2, 22.5f);
    EXPECT_FLOAT_EQ(s.SerIn2, 1600.0f);
}

TEST(JKVReader, TruncatedOrEmptyFieldsKeepTheirEarlierValues)
{
    // The second line stops after Alti. The third has an empty field between two tabs, so Alti
    // keeps 101 and 22 still lands in Temp1.
    const auto data = ReadJKVText(format2Header +
                                  "10:00:00.00\t12.0\t100\t20\t1\t1000\t21\t3\t1500\t1600\n"
                                  "10:00:00.20\t11.5\t101\n"
                                  "10:00:00.40\t11.0\t\t22\n");
    ASSERT_EQ(data.samples.size(), 3u);
    const JKVSample& truncated = data.samples[1];
    EXPECT_FLOAT_EQ(truncated.Vin, 11.5f);
    EXPECT_FLOAT_EQ(truncated.Alti, 101.0f);
    EXPECT_FLOAT_EQ(truncated.Temp1, 20.0f) << "the last value is not copied into the later fields";
    EXPECT_FLOAT_EQ(truncated.SerIn2, 1600.0f);
    const JKVSample& empty = data.samples[2];
    EXPECT_FLOAT_EQ(empty.Alti, 101.0f) << "an empty field does not take the next field's value";
    EXPECT_FLOAT_EQ(empty.Temp1, 22.0f);
}

TEST(JKVReader, HexFieldsScanAsTheCLibraryDoes)
{
    // Format 1: flags "%x" and id "%4x"; format 2 session headers: id "%6x" and flags "%4x".
    // The expected values are what glibc's sscanf gives for the same fields.
    const std::string format1 = "Flags\tId\t  Time\n";
    // The tab after the id ends the hex fields and the time follows, so each case changes only the
    // flags and the id.
    const std::string times = "\t12:00:00.00\t12.5\n";
    struct Case {
        std::string text;
        int flags;
        int id;
    } cases[] = {
        {format1 + "\t0001" + times, 0xFF, 1},  // flags that cannot be read keep every channel
        {format1 + "zz\t0001" + times, 0xFF, 1},
        {format1 + "0x1F\t0x1F" + times, 0x1F, 0x1F},
        {format1 + "0X1f\t0X1f" + times, 0x1F, 0x1F},
        {format1 + "+1F\t+001F" + times, 0x1F, 0x1},    // the sign counts in the width
        {format1 + "-1F\t-1" + times, 0xE1, 0xFFFF},    // negated in unsigned arithmetic
        {format1 + "-0x1F\t-0x1F" + times, 0xE1, 0xFFFF},  // "%4x" stops after "-0x1"
        {format1 + "0x\t0xg" + times, 0x00, 0},        // a prefix without digits reads 0
        {format1 + "1F\t12345" + times, 0x1F, 0x1234},
        {format2Header + "#session id=0xAB12 flags=0x1F period=200 nr=1\n" + "10:00:00.00\t12.5\n", 0x1F, 0xAB12},
        {format2Header + "#session id=-1 flags=-0x1 period=200 nr=1\n" + "10:00:00.00\t12.5\n", 0xFF, 0xFFFF},
    };
    // Worked example: "+001F" read as "%4x" takes only "+001", giving 1. "-1F" read as flags gives
    // 0x100 - 0x1F = 0xE1, because the expected values keep flags to 8 bits and ids to 16.
    for (const Case& c : cases) {
        const auto data = ReadJKVText(c.text);
        ASSERT_EQ(data.samples.size(), 1u) << c.text;
        EXPECT_EQ(int{data.samples[0].flags}, c.flags) << c.text;
        EXPECT_EQ(data.samples[0].id, c.id) << c.text;
    }
}

TEST(JKVReader, RealFieldsReadAsFloatsDirectly)
{
    struct Case {
        const char* field;
        float value;
    } cases[] = {
        {"3.4028235e38", FLT_MAX},  // within half a unit of the largest float
        {"-3.4028235e38", -FLT_MAX},
        {"3.4028236e38", INFINITY},
        {"1.00000005960464477550", std::nextafter(1.0f, 2.0f)},  // just above a tie: no rounding through a double
        {"12,5", 12.5f},
    };
    for (const Case& c : cases) {
        const auto data = ReadJKVText(format2Header + "10:00:00.00\t" + c.field + "\n");
        ASSERT_EQ(data.samples.size(), 1u) << c.field;
        // EXPECT_EQ rather than EXPECT_FLOAT_EQ, so the float must match exactly. This includes
        // the overflow to infinity and the value one step above 1.0f.
        EXPECT_EQ(data.samples[0].Vin, c.value) << c.field;
    }
}

TEST(JKVReader, ImperialFilesAreConvertedToMetric)
{
    struct Case {
        const char* line2;
        bool metric;
    } cases[] = {
        {"; units [m]\n", true},
        {"; units [ft]\n", false},
        {"; no units named\n", false},
    };
    for (const Case& c : cases) {
        // The units come only from the second line of the file. "[m]" keeps the values, while
        // "[ft]" or no units at all converts them.
        const auto data = ReadJKVText(format2Header + c.line2 + "; [ft] on line 3 changes nothing\n" +
                                      "10:00:00.00\t12.5\t1000\t212\t100\t298.0\t212\t3\t1500\t1600\n"
                                      "10:00:00.20\t12.5\t1000\t0\t100\t298.0\t0\t3\t1500\t1600\n");
        EXPECT_EQ(data.fileMetric, c.metric) << c.line2;
        ASSERT_EQ(data.samples.size(), 2u);
        const JKVSample& s = data.samples[0];
        if (c.metric) {
            EXPECT_FLOAT_EQ(s.Alti, 1000.0f);
            EXPECT_FLOAT_EQ(s.Temp1, 212.0f);
            continue;
        }
        // Worked numbers: 1000 ft becomes 304.8 m, and 212 in Temp1 becomes (212 - 32) * 5 / 9 =
        // 100. Press 298.0 becomes 29.8 times 3386.39.
        EXPECT_FLOAT_EQ(s.Alti, 304.8f);
        EXPECT_FLOAT_EQ(s.Vario, 100 * 0.005077399779111147f);
        EXPECT_FLOAT_EQ(s.Temp1, 100.0f);
        EXPECT_FLOAT_EQ(s.Press, 29.8f * 3386.389892578125f);
        EXPECT_FLOAT_EQ(s.Temp2, 212.0f) << "Temp2 is never converted";
        EXPECT_FLOAT_EQ(s.Vin, 12.5f);
        // A plain conversion would turn 0 into (0 - 32) * 5 / 9 = -17.8, so a zero is left alone.
        EXPECT_EQ(data.samples[1].Temp1, 0.0f) << "0 stays 0";
    }
}

TEST(JKVReader, WindowsLineEndsDecimalCommasAndTheEndMark)
{
    const std::string lf = format2Header + "10:00:00.00\t12.5\t100.25\n10:00:00.20\t12.4\t100.5\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string comma = lf;
    comma.replace(comma.find("100.25"), 6, "100,25");

    // All five texts must give the same two samples. These are plain LF, CRLF, a decimal comma,
    // CRLF followed by 0x1A and one more line, and LF followed by an empty line and one more line.
    for (const std::string& text : {lf, crlf, comma, crlf + "\x1a" + "10:00:01.00\t1\t1\r\n",
                                    lf + "\n10:00:01.00\t1\t1\n"}) {
        const auto data = ReadJKVText(text);
        ASSERT_EQ(data.samples.size(), 2u) << "0x1A and an empty line end the file";
        EXPECT_FLOAT_EQ(data.samples[0].Alti, 100.25f);
        EXPECT_FLOAT_EQ(data.samples[1].Alti, 100.5f);
        // ".20" after the seconds is read as 20 hundredths.
        EXPECT_EQ(data.samples[1].cc, 20);
    }
}

TEST(JKVReader, NumbersScanInTheCLocaleWhateverTheUsersLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8"))
        GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
    const auto data = ReadJKVText(format2Header + "10:00:00.00\t12.5\t100.25\n");
    // The locale is restored before any ASSERT, because a failing ASSERT returns from the test and
    // would leave later tests in the Polish locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(data.samples.size(), 1u);
    EXPECT_FLOAT_EQ(data.samples[0].Vin, 12.5f);
    EXPECT_FLOAT_EQ(data.samples[0].Alti, 100.25f);
}

TEST(JKVReader, SessionHeadersGiveTheFollowingSamplesTheirFlagsAndPeriod)
{
    // One sample comes before the session header and one after it. An "@" line and a "!" line
    // follow the last sample.
    const auto data = ReadJKVText(format2Header +
                                  "10:00:00.00\t12.5\t100\n"
                                  "#session id=00AB12 flags=001F period=500 nr=7\n"
                                  "10:00:00.50\t12.5\t100\n"
                                  "@[label] first\n"
                                  "!mark\n");
    ASSERT_EQ(data.samples.size(), 2u);
    // The header's flags and id apply only from the sample after it.
    EXPECT_EQ(data.samples[0].flags, 0xFF) << "before any header every channel counts";
    EXPECT_EQ(data.samples[1].flags, 0x1F);
    EXPECT_EQ(data.samples[1].id, 0xAB12);
    ASSERT_EQ(data.markers.size(), 3u);
    EXPECT_EQ(data.markers[0].type, importer::JKVMarker::sessionHeader);
    EXPECT_EQ(data.markers[0].value1, 7);
    // sampleIndex is the index of the next sample to be read, so the "@" line after the second
    // sample gets 2.
    EXPECT_EQ(data.markers[0].sampleIndex, 1);
    // The marker's label keeps the whole header line, and value1 holds its nr.
    EXPECT_EQ(data.markers[0].label, L"#session id=00AB12 flags=001F period=500 nr=7");
    EXPECT_EQ(data.markers[1].type, importer::JKVMarker::metadata);
    EXPECT_EQ(data.markers[1].sampleIndex, 2);
    EXPECT_EQ(data.markers[2].type, importer::JKVMarker::mark);
}

TEST(JKVReader, MissingFileThrowsCannotOpenFile)
{
    testsupport::TempFolder folder;
    try {
        // The folder exists but the file does not, so only the open can fail.
        importer::ReadJKVFile(StringToWString((folder / "missing.jkv").string()));
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cannot open file");
    }
}

TEST(JKVReader, ReadsAFileFromDisk)
{
    testsupport::TempFolder folder;
    // The file name has a non-ASCII letter and the sample line ends in CRLF, so both the path
    // conversion and the line-end handling are exercised.
    const auto path = folder / "zapis ł.jkv";
    std::ofstream(path, std::ios::binary) << format2Header << "10:00:00.00\t12.5\t100\r\n";
    const auto data = importer::ReadJKVFile(StringToWString(path.string()));
    ASSERT_EQ(data.samples.size(), 1u);
    EXPECT_FLOAT_EQ(data.samples[0].Vin, 12.5f);
}

TEST(VarioEstimator, FiltersTheAltitudeAndDropsImplausibleEstimates)
{
    auto at = [](int ss, int cc) {
        JKVSample sample;
        sample.hh = 12;
        sample.ss = static_cast<std::uint8_t>(ss);
        sample.cc = static_cast<std::uint8_t>(cc);
        return sample;
    };
    importer::VarioEstimator vario;
    // The first call has nothing to filter against, so it starts the filter at the altitude and
    // gives 0.
    EXPECT_EQ(vario.Estimate(100.0f, 200, at(0, 0)), 0.0f) << "a long gap restarts the filter at the altitude";
    EXPECT_EQ(vario.Estimate(200.0f, 200, at(0, 20)), 0.0f) << "87.5 / 1.6 = 54.7 m/s is beyond 30";
    // The expected numbers fit a filter that moves one eighth of the way toward each altitude. It
    // goes 100, then 112.5 (200 - 112.5 = 87.5), then 112.5 + (150 - 112.5) / 8 = 117.1875. It
    // moves even when the estimate is dropped.
    EXPECT_FLOAT_EQ(vario.Estimate(150.0f, 200, at(0, 40)), (150.0f - 117.1875f) / 1.6f);
    EXPECT_EQ(vario.Estimate(0.0f, 200, at(0, 60)), 0.0f) << "no altitude, no estimate";

    // A period of zero or below never yields an estimate, not even on the second call.
    for (int period : {0, -200}) {
        importer::VarioEstimator fresh;
        EXPECT_EQ(fresh.Estimate(100.0f, period, at(0, 0)), 0.0f) << "period " << period;
        EXPECT_EQ(fresh.Estimate(120.0f, period, at(0, 20)), 0.0f) << "period " << period;
    }
}

TEST(JKVReader, ParseDateTakesDayMonthYearOrYearMonthDay)
{
    struct Case {
        const wchar_t* text;
        std::array<int, 3> date;
    } cases[] = {
        {L" 12.05.2024", {2024, 5, 12}},
        {L"2024-05-12", {2024, 5, 12}},
        {L"dnia 3/4/21", {21, 4, 3}},
        {L"", {0, 0, 0}},
        {L"2024", {2024, 0, 0}},
        {L"99999999999999.1.1", {INT_MAX, 1, 1}},
    };
    // Leading text is skipped and the year is not widened, so "3/4/21" gives 21. Missing parts
    // give 0, and a number too big for int saturates at INT_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(importer::ParseDate(c.text), c.date) << std::wstring(c.text).size();
}

TEST(JKVReader, FixtureFilesFromDiskReadWithTheirTrees)
{
    // QBRGS_FIXTURES_DIR is a string literal, joined to the suffix at compile time.
    const std::string folder = QBRGS_FIXTURES_DIR "/jkv/";
    const auto imperial = importer::ReadJKVFile(StringToWString(folder + "sessions-imperial.jkv"));
    EXPECT_FALSE(imperial.fileMetric);
    ASSERT_EQ(imperial.samples.size(), 2u) << "the 0x1A mark ends the file";
    EXPECT_FLOAT_EQ(imperial.samples[0].Alti, 304.8f);
    // The first session's first view carries the metadata read from the fixture. That is its label
    // with the blank kept, id 40 from a "[view id]" line, and its date.
    const auto& session = *imperial.root->children.at(0);
    const auto& view = *session.children.at(0);
    EXPECT_EQ(view.GetDisplayText(), L" Climb");
    EXPECT_EQ(view.id, 40);
    EXPECT_EQ(view.date, (std::array<int, 3>{2024, 5, 12}));
    EXPECT_EQ(imperial.root->model, L" QBR 2");

    const auto format1 = importer::ReadJKVFile(StringToWString(folder + "format1.jkv"));
    ASSERT_EQ(format1.samples.size(), 2u);
    EXPECT_EQ(format1.root->GetDisplayText(), L"Samples 2");
}
