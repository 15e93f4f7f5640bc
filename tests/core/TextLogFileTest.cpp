
/*
 * Tests reading and writing the tab-separated text log through RecordSet::Load and Save. Cases
 * cover the line parser's token readers and the midnight rollover of times. They also cover record
 * order when lines are parsed on several threads and across read buffers, and the listing and
 * counting of bad lines by kind. Other cases check memory use on bad lines, header and units
 * lines, malformed and Windows-1250 input, and saving raw values without derived variables. On the
 * save side they check replacing a file while keeping its permissions, and failing without
 * touching the old file. The helpers write bytes to a temporary folder, load them, and turn an
 * ArchiveException into its cause. Problems keeps the warning and error entries of an events log.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/ArchiveException.h"
#include "core/EventsLog.h"
#include "core/LineParser.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "core/Units.h"
#include "tests/core/RecordSetBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

namespace {

namespace fs = std::filesystem;
using logger::ArchiveException;
using logger::RecordSet;

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps CR LF and every other byte as stored, so saved files can be compared byte
    // for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::wstring> Texts(const EventsLog& log, int level)
{
    std::vector<std::wstring> texts;
    for (const EventsLogEntry& entry : log.Entries())
        if (entry.level == level)
            texts.push_back(entry.text);
    return texts;
}

std::vector<std::wstring> Problems(const EventsLog& log)
{
    std::vector<std::wstring> texts;
    // Keeps every entry above the information level, in log order: the warnings and errors a load
    // or save reported.
    for (const EventsLogEntry& entry : log.Entries())
        if (entry.level != EventsLogEntry::information)
            texts.push_back(entry.text);
    return texts;
}

// Loads the bytes as a ".log" file; the cause of the archive exception, or 0 on success.
int LoadBytes(RecordSet& set, EventsLog& log, const std::string& bytes)
{
    // The folder and the file are removed when this returns, after Load has read it.
    testsupport::TempFolder scratch;
    const fs::path path = scratch.path() / "in.log";
    WriteBytes(path, bytes);
    try {
        set.Load(path.wstring(), log);
    } catch (const ArchiveException& e) {
        // Every archive exception names the file it was loading.
        EXPECT_EQ(e.fileName, path.wstring());
        return e.cause;
    }
    return 0;
}

// Saves the set and returns the file's bytes.
std::string SaveBytes(const RecordSet& set)
{
    testsupport::TempFolder scratch;
    EventsLog log;
    const fs::path path = scratch.path() / "out.log";
    // The save's own log is discarded here. The bytes are read before the temporary folder goes
    // away.
    set.Save(path.wstring(), log);
    return ReadBytes(path);
}

// Marks an expected missing value. ExpectValues compares it with isnan, since NaN never equals
// NaN.
const double missing = std::numeric_limits<double>::quiet_NaN();

void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "record " << i << ": " << actual[i];
        else
            EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "record " << i;
    }
}

// QBRGS_FIXTURES_DIR is given by the build and locates the fixture files.
const std::string fixture = std::string(QBRGS_FIXTURES_DIR) + "/logs/canonical.log";

TEST(TextLogFile, CanonicalFileSavesBackByteForByte)
{
    RecordSet set;
    EventsLog log;
    set.Load(fs::path(fixture).wstring(), log);

    EXPECT_TRUE(Problems(log).empty());
    ASSERT_EQ(set.RecordCount(), 6u);
    EXPECT_TRUE(set.HasUnits());
    // 86399.99 is followed by 86400.01: a time of day that goes back past midnight is read with a
    // day added.
    ExpectValues(Column(set, set.Raw(), "Local time"), {45005.25, 45005.5, 45006, 86399.99, 86400.01, 86401});
    ExpectValues(Column(set, set.Raw(), "RPM1"), {1500, 1510, missing, -3, missing, 0});
    ExpectValues(Column(set, set.Raw(), "GLong"), {52.12345, missing, 52.1235, -0.00001, missing, 19});
    const logger::VariableDesc& pompa = set.GetVariable(set.GetVariableIndex("Pompa"));
    EXPECT_EQ(pompa.format, "%f");
    EXPECT_EQ(pompa.unitsText, "DegC");
    // A unit of DegC carries an offset of 273.15.
    EXPECT_DOUBLE_EQ(pompa.unit.offset, 273.15);
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("RPM1")).unitsText, "-");

    const std::string original = ReadBytes(fixture);
    // Saving reproduces the fixture exactly, including each variable's format, its units text and
    // the missing entries.
    EXPECT_EQ(SaveBytes(set), original);

    // Numbers are written in the C locale whatever the user's locale says.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Without that locale on the machine this check is skipped. The previous locale is restored so
    // that later tests are unaffected.
    if (std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr) {
        EXPECT_EQ(SaveBytes(set), original);
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST(TextLogFile, LoadReportsSuccessWithRecordCount)
{
    RecordSet set;
    EventsLog log;
    set.Load(fs::path(fixture).wstring(), log);
    const std::vector<EventsLogEntry> entries = log.Entries();
    // A clean load logs exactly one entry, the information one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, L"Document " + fs::path(fixture).wstring());
    // rfind with position 0 tests for a prefix, since the timings that follow differ between runs.
    EXPECT_EQ(entries[0].text.rfind(L"File loaded succesfully, records #6 File load time ", 0), 0u) << entries[0].text;
    EXPECT_NE(entries[0].text.find(L" [s] Precomputing variables time "), std::wstring::npos);
}

// One token reader case: the reader, the token text, the result it must return and, when that is
// true, the value it must store.
struct TokenCase {
    logger::LineParser::Reader read;
    const char* token;
    bool valid;
    double value;
};

TEST(TextLogFile, ValueTokensAreReadByType)
{
    using namespace logger;
    // ReadReal takes a comma as the decimal point, reads the leading number, ignores the rest, and
    // reads text without a number as a valid 0. It refuses infinities, NaN and overflow, but
    // accepts underflow as 0. ReadNonZeroReal also refuses zero, underflow included. ReadInteger
    // truncates and saturates to the 32-bit range. ReadTimeOfDay needs hours, minutes, seconds and
    // exactly two hundredths digits, each in range. Any run of ':', ',' or '.' separates them. For
    // example, 12:30:05.25 gives 12·3600 + 30·60 + 5.25 = 45005.25.
    const TokenCase cases[] = {
        {ReadReal, "1,5", true, 1.5},
        {ReadReal, ",5", true, 0.5},
        {ReadReal, "-,5", true, -0.5},
        {ReadReal, "1,5,3", true, 1.5},
        {ReadReal, "1x,5", true, 1},
        {ReadReal, "-2.25e1", true, -22.5},
        {ReadReal, "+2.5", true, 2.5},
        {ReadReal, "abc", true, 0},  // text that is no number reads as 0
        {ReadReal, "3.5kg", true, 3.5},
        {ReadReal, "inf", false, 0},
        {ReadReal, "-infinity", false, 0},
        {ReadReal, "nan", false, 0},
        {ReadReal, "1e999", false, 0},
        {ReadReal, "-1e999", false, 0},
        {ReadReal, "1e-400", true, 0},
        {ReadReal, "-1,5e-400", true, 0},
        {ReadReal, "1e-310", true, 1e-310},
        {ReadNonZeroReal, "1e-400", false, 0},
        {ReadNonZeroReal, "0", false, 0},
        {ReadNonZeroReal, "0,0", false, 0},
        {ReadNonZeroReal, "-0.00001", true, -0.00001},
        {ReadNonZeroReal, "nan", false, 0},
        {ReadInteger, "1500", true, 1500},
        {ReadInteger, "-3", true, -3},
        {ReadInteger, "1.7", true, 1},
        {ReadInteger, "x", true, 0},
        {ReadInteger, "2147483648", true, 2147483647},
        {ReadInteger, "99999999999999999999999", true, 2147483647},
        {ReadInteger, "-2147483649", true, -2147483648.0},
        {ReadTimeOfDay, "12:30:05.25", true, 45005.25},
        {ReadTimeOfDay, "12,30.05:25", true, 45005.25},
        {ReadTimeOfDay, "12::30:05.25", true, 45005.25},
        {ReadTimeOfDay, "23:59:59.99", true, 86399.99},
        {ReadTimeOfDay, "00:00:00.00", true, 0},
        {ReadTimeOfDay, "24:00:00.00", false, 0},
        {ReadTimeOfDay, "12:60:00.00", false, 0},
        {ReadTimeOfDay, "12:30:60.00", false, 0},
        {ReadTimeOfDay, "12:30:05", false, 0},
        {ReadTimeOfDay, "12:30:05.100", false, 0},
        {ReadTimeOfDay, "12:30:05.25:01", false, 0},
        {ReadTimeOfDay, "12:30:05.2x", false, 0},
        {ReadTimeOfDay, "-1:30:05.25", false, 0},
        {ReadTimeOfDay, "99999999999:30:05.25", false, 0},
        {ReadTimeOfDay, "45005.25", false, 0},
    };
    for (const TokenCase& c : cases) {
        std::string token = c.token;
        // Starting at -1 shows whether a reader wrote the value. The value is checked only for
        // valid tokens.
        double value = -1;
        EXPECT_EQ(c.read(token.data(), token.data() + token.size(), value), c.valid) << c.token;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.token;
        }
    }
}

TEST(TextLogFile, MidnightRolloverAddsADay)
{
    RecordSet set;
    EventsLog log;
    // In these files "000" stands for a missing value, as the expected columns show. The third
    // line repeats time 00:00:00.50, so its Speed 7 fills the second record.
    ASSERT_EQ(LoadBytes(set, log,
                        ";Local time\tAlti\tSpeed\t\r\n"
                        "23:59:59.00\t1\t000\t\r\n"
                        "00:00:00.50\t2\t000\t\r\n"
                        "00:00:00.50\t000\t7\t\r\n"
                        "23:00:00.00\t3\t000\t\r\n"
                        "00:00:01.00\t4\t000\t\r\n"),
              0);
    // Each step back in time of day adds a day. 00:00:00.50 becomes 86400.5, 23:00:00 becomes
    // 86400 + 82800 = 169200, and 00:00:01 becomes 2·86400 + 1 = 172801.
    ExpectValues(Column(set, set.Raw(), "Local time"), {86399, 86400.5, 169200, 172801});
    ExpectValues(Column(set, set.Raw(), "Alti"), {1, 2, 3, 4});
    ExpectValues(Column(set, set.Raw(), "Speed"), {missing, 7, missing, missing});
}

// Enough lines for the reader to parse them on several threads: the records, their order,
// merges across midnight and every problem's line number must come out as one thread gives.
TEST(TextLogFile, LargeFileLoadsInLineOrder)
{
    std::string bytes = ";Local time\tAlti\tGLong\t\r\n";
    std::vector<std::wstring> expectedProblems;
    std::vector<double> times;
    std::vector<double> altis;
    const int lines = 6000;
    for (int n = 1; n <= lines; ++n) {
        // From 23:59:30.00 on, a line every 0.01 s; line 3100 repeats the time of line 3099.
        const int step = n == 3100 ? n - 1 : n;
        const long hundredths = (8637000L + step) % 8640000L;
        char time[16];
        std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld.%02ld", hundredths / 360000, hundredths / 6000 % 60,
                      hundredths / 100 % 60, hundredths % 100);
        // Empty lines come every 1000th line and lines without a time every 1300th. Lines with
        // GLong 0, which the loader refuses as invalid, come every 700th. Below 6000 no line falls
        // into two of these kinds.
        if (n % 1000 == 0) {
            bytes += "\r\n";
            expectedProblems.push_back(L"Skipping empty line #" + std::to_wstring(n));
        } else if (n % 1300 == 0) {
            bytes += "xx:00:00.00\t1\t1\t\r\n";
            expectedProblems.push_back(L"Skipping incorrect line #" + std::to_wstring(n) + L", reason: no time stamp ");
        } else if (n % 700 == 0) {
            bytes += std::string(time) + "\t" + std::to_string(n) + "\t0\t\r\n";
            expectedProblems.push_back(L"Warnings in line #" + std::to_wstring(n)
                                       + L" detected problems:some entries are skipped as having invalid format ");
        } else {
            bytes += std::string(time) + "\t" + (n == 3100 ? "000" : std::to_string(n)) + "\t1.5\t\r\n";
        }
        if (n % 1000 != 0 && n % 1300 != 0 && n != 3100) {
            times.push_back(static_cast<double>(8637000L + step) / 100);
            altis.push_back(n);
        }
    }
    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, bytes), 0);
    // The problems must come in line order, with their line numbers, whatever the number of
    // threads.
    EXPECT_EQ(Problems(log), expectedProblems);
    ASSERT_EQ(set.RecordCount(), times.size());
    ExpectValues(Column(set, set.Raw(), "Local time"), times);
    ExpectValues(Column(set, set.Raw(), "Alti"), altis);
}

// A log of several read buffers: each buffer's lines are parsed while the next is read, and a
// line or a CR LF may straddle two buffers. Every value must land in its record, every problem
// keep its line number, and a line too long late in the file fail the load with its number.
TEST(TextLogFile, LogOfManyReadBuffersLoadsEveryLineOnce)
{
    // Each line takes one of these ends at random. "\n\r" counts as one line end, as the
    // malformed-file cases also show.
    const char* const lineEnds[] = {"\r\n", "\n", "\r", "\n\r"};
    for (const bool tooLongAtTheEnd : {false, true}) {
        std::string bytes = ";Local time\tAlti\tGLong\t\r\n";
        std::vector<std::wstring> expectedProblems;
        std::vector<double> times;
        std::vector<double> altis;
        std::vector<double> longitudes;
        // A fixed-seed linear congruential generator makes every run build the same file.
        unsigned random = 12345;
        int lineNumber = 0;
        long hundredths = 8639000;  // 23:59:50.00, so that midnight falls early in the file
        long dayOffset = 0;
        // About 20 MiB of text, enough for many read buffers.
        while (bytes.size() < (std::size_t(20) << 20)) {
            ++lineNumber;
            random = random * 1103515245u + 12345u;
            // Empty lines come before the time step, so they neither advance the clock nor add a
            // record.
            if (lineNumber % 5003 == 0) {
                bytes += "\r\n";
                expectedProblems.push_back(L"Skipping empty line #" + std::to_wstring(lineNumber));
                continue;
            }
            // Every 997th line repeats the time before it: its GLong merges into that record.
            const bool merge = lineNumber % 997 == 0 && !times.empty();
            if (!merge) {
                // 8640000 hundredths is a day. The written time wraps to 00:00:00.00, and the
                // expected times add 86400.
                if (++hundredths == 8640000) {
                    hundredths = 0;
                    dayOffset += 86400;
                }
            }
            char time[32];
            std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld.%02ld", hundredths / 360000, hundredths / 6000 % 60,
                          hundredths / 100 % 60, hundredths % 100);
            // 0 to 699 trailing spaces vary the line lengths, so that lines and CR LF pairs fall
            // across buffer edges at changing offsets.
            const std::string padding((random >> 16) % 700, ' ');
            if (merge) {
                // The merged line has a missing Alti and fills the previous record's missing GLong
                // with lineNumber + 0.5.
                bytes += std::string(time) + "\t000\t" + std::to_string(lineNumber) + ".5\t" + padding;
                longitudes.back() = lineNumber + 0.5;
            } else {
                bytes += std::string(time) + "\t" + std::to_string(lineNumber) + "\t000\t" + padding;
                times.push_back(double(hundredths) / 100 + double(dayOffset));
                altis.push_back(lineNumber);
                longitudes.push_back(missing);
            }
            bytes += lineEnds[(random >> 8) % 4];
        }
        if (tooLongAtTheEnd) {
            // 9000 spaces pass the 8192-character line limit. The reported number is that of the
            // last line before it, as in the malformed-file cases.
            bytes += "10:00:00.00\t1" + std::string(9000, ' ') + "\r\n";
            expectedProblems.push_back(L"Load error: error reading line #" + std::to_wstring(lineNumber));
        }
        SCOPED_TRACE(tooLongAtTheEnd ? "with a line too long at the end" : "whole");
        RecordSet set;
        EventsLog log;
        ASSERT_EQ(LoadBytes(set, log, bytes), tooLongAtTheEnd ? ArchiveException::badSchema : 0);
        EXPECT_EQ(Problems(log), expectedProblems);
        if (tooLongAtTheEnd) {
            // A failed load keeps none of the records parsed before the failure.
            EXPECT_EQ(set.RecordCount(), 0u);
            continue;
        }
        ASSERT_EQ(set.RecordCount(), times.size());
        // Returns the index of the first mismatch, or the size when all match, so a failure prints
        // one index instead of millions of lines.
        const auto firstDifference = [](const std::vector<double>& actual, const std::vector<double>& expected) {
            for (std::size_t i = 0; i < expected.size(); ++i)
                if (!(actual[i] == expected[i] || (std::isnan(actual[i]) && std::isnan(expected[i]))))
                    return i;
            return expected.size();
        };
        EXPECT_EQ(firstDifference(Column(set, set.Raw(), "Local time"), times), times.size());
        EXPECT_EQ(firstDifference(Column(set, set.Raw(), "Alti"), altis), altis.size());
        EXPECT_EQ(firstDifference(Column(set, set.Raw(), "GLong"), longitudes), longitudes.size());
    }
}

// A log with a great many bad lines of every kind, over several parsing batches: the first
// 100 of each kind are listed by line number, in file order, and the rest of each kind come
// as one entry with their count; every good line is loaded all the same.
TEST(TextLogFile, ProblemLinesBeyondTheFirstOfTheirKindAreCounted)
{
    std::string bytes = ";Local time\tAlti\t\r\n";
    std::vector<std::wstring> expectedProblems;
    std::vector<double> times;
    std::vector<double> altis;
    int listed[3] = {};
    // Lists a problem only while fewer than 100 of its kind have been listed. Kind 2 is shared by
    // both kinds of warning lines.
    const auto list = [&](int kind, const std::wstring& text) {
        if (listed[kind]++ < 100)
            expectedProblems.push_back(text);
    };
    for (int n = 1; n <= 300000; ++n) {
        const std::wstring number = std::to_wstring(n);
        // 3600000 hundredths is 10:00:00.00. Adding at most 300000 hundredths stays well before
        // midnight.
        const long hundredths = 3600000L + n;  // from 10:00:00.01 on
        char time[16];
        std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld.%02ld", hundredths / 360000, hundredths / 6000 % 60,
                      hundredths / 100 % 60, hundredths % 100);
        // Ending digit 1 gives an empty line, 4 a line without a time, 6 a time alone (a short
        // line), 8 a NaN value, and any other digit a good line.
        switch (n % 10) {
        case 1:
            bytes += "\r\n";
            list(0, L"Skipping empty line #" + number);
            continue;
        case 4:
            bytes += "xx:00:00.00\t" + std::to_string(n) + "\t\r\n";
            list(1, L"Skipping incorrect line #" + number + L", reason: no time stamp ");
            continue;
        case 6:
            bytes += std::string(time) + "\r\n";
            list(2, L"Warnings in line #" + number + L" detected problems: line has less entries than expected");
            // A line with warnings still yields a record, with Alti missing.
            altis.push_back(missing);
            break;
        case 8:
            bytes += std::string(time) + "\tnan\t\r\n";
            list(2, L"Warnings in line #" + number + L" detected problems:some entries are skipped as having invalid format ");
            altis.push_back(missing);
            break;
        default:
            bytes += std::string(time) + "\t" + std::to_string(n) + "\t\r\n";
            altis.push_back(n);
        }
        times.push_back(double(hundredths) / 100);
    }
    // Each kind has 30000 lines, or 60000 for the two warning kinds. After 100 listed, 29900 and
    // 59900 remain, and the last lines are 299991, 299994 and 299998.
    expectedProblems.push_back(L"Skipping 29900 more empty lines, the last #299991");
    expectedProblems.push_back(L"Skipping 29900 more incorrect lines, the last #299994, reason: no time stamp ");
    expectedProblems.push_back(L"Warnings in 59900 more lines, the last #299998 detected problems:some entries are "
                               L"skipped as having invalid format  line has less entries than expected");

    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, bytes), 0);
    EXPECT_EQ(Problems(log), expectedProblems);
    const std::vector<EventsLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), expectedProblems.size() + 1);
    // The summary of empty lines is a warning, that of lines without a time an error, and that of
    // warnings a warning.
    EXPECT_EQ(entries.end()[-4].level, EventsLogEntry::warning);
    EXPECT_EQ(entries.end()[-3].level, EventsLogEntry::error);
    EXPECT_EQ(entries.end()[-2].level, EventsLogEntry::warning);
    // 300000 lines less the 60000 empty or timeless ones leave 240000 records.
    EXPECT_EQ(entries.back().text.rfind(L"File loaded succesfully, records #240000 ", 0), 0u) << entries.back().text;
    ExpectValues(Column(set, set.Raw(), "Local time"), times);
    ExpectValues(Column(set, set.Raw(), "Alti"), altis);
}

// A figure of /proc/self/status in bytes ("VmRSS", resident memory, or "VmHWM", its peak).
double MemoryFigure(const std::string& name)
{
    // A line reads like "VmRSS:  1234 kB". stod skips the spaces and stops before " kB", and the
    // kilobytes are turned into bytes. A figure that is absent gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1)) * 1024;
    return 0;
}

// Starts the peak resident memory of the process anew from the present.
bool ResetPeakMemory()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    // Writing 5 to clear_refs resets the process's peak resident memory on Linux. The stream's
    // state after the flush tells whether the write succeeded.
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

// Small files of bad lines between two good ones: whatever the bad lines are, the loaded log
// holds the two records and a bounded events log, and loading takes little memory (a few
// hundred MB when each bad line kept an entry, its values or its parsing state).
TEST(TextLogFile, BadLinesTakeNoMemoryOfTheirOwn)
{
    std::string wideHeader = ";Local time\t";
    // A header of 1000 names, Local time and V1 to V999.
    for (int i = 1; i < 1000; ++i)
        wideHeader += "V" + std::to_string(i) + "\t";
    const struct {
        const char* name;
        std::string header;
        std::string badLine;
        std::size_t lines;
        std::size_t entries;  // 100 listed, 1 counting the rest, 1 for the load, warnings of good lines
    } cases[] = {
        {"empty lines", ";Local time\tAlti\t", "\n", 2000000, 102},
        {"lines without a time under a wide header", wideHeader, "x\n", 40000, 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two good lines, at 10:00:00 and 10:00:01, frame the bad ones.
        std::string bytes = c.header + "\r\n10:00:00.00\t1\t\r\n";
        for (std::size_t i = 0; i < c.lines; ++i)
            bytes += c.badLine;
        bytes += "10:00:01.00\t2\t\r\n";
        RecordSet set;
        EventsLog log;
        ASSERT_TRUE(ResetPeakMemory());
        const double before = MemoryFigure("VmRSS");
        ASSERT_EQ(LoadBytes(set, log, bytes), 0);
        // The peak since the reset, less the memory before loading, must stay under 64 MB.
        EXPECT_LT(MemoryFigure("VmHWM") - before, 64e6);
        EXPECT_EQ(log.Entries().size(), c.entries);
        ExpectValues(Column(set, set.Raw(), "Local time"), {36000, 36001});
    }
}

TEST(TextLogFile, TimesAreWrittenRoundedToHundredthsModuloADay)
{
    RecordSet set;
    // Records are kept in time order, so 0.004 comes first. 0.004 rounds to 00:00:00.00, 59.996 to
    // 00:01:00.00, and 86401.5 less a day is 1.5, written as 00:00:01.50.
    for (double t : {59.996, 86401.5, 45005.25, 0.004})
        Add(set, {{"Local time", t}});
    EXPECT_EQ(SaveBytes(set),
              ";Local time\t\r\n"
              "00:00:00.00\t\r\n"
              "00:01:00.00\t\r\n"
              "12:30:05.25\t\r\n"
              "00:00:01.50\t\r\n");
}

TEST(TextLogFile, IntegersAreTruncatedAndSaturated)
{
    RecordSet set;
    // These integer columns truncate toward zero, so -2.7 and 2.7 give -2 and 2. They saturate to
    // the 32-bit range, so 1e12 and -1e12 give 2147483647 and -2147483648.
    Add(set, {{"Local time", 1}, {"RPM1", -2.7}, {"RPM2", 1e12}, {"GSats", 5}});
    Add(set, {{"Local time", 2}, {"RPM1", 2.7}, {"RPM2", -1e12}, {"GSats", 0}});
    EXPECT_EQ(SaveBytes(set),
              ";Local time\tRPM1\tRPM2\tGSats\t\r\n"
              "00:00:01.00\t-2\t2147483647\t5\t\r\n"
              "00:00:02.00\t2\t-2147483648\t0\t\r\n");
}

TEST(TextLogFile, HeaderOnlyFileIsALogOfZeroRecords)
{
    RecordSet empty;
    empty.AddVariable("Local time", true);
    empty.AddVariable("Alti", true);
    const std::string saved = SaveBytes(empty);
    EXPECT_EQ(saved, ";Local time\tAlti\t\r\n");

    // The saved text, a header without a line end, and a header naming nothing each load as a log
    // of zero records without problems.
    for (const std::string& bytes : {saved, std::string(";Local time\tAlti\t"), std::string(";\r\n")}) {
        RecordSet set;
        EventsLog log;
        EXPECT_EQ(LoadBytes(set, log, bytes), 0) << bytes;
        EXPECT_EQ(set.RecordCount(), 0u);
        EXPECT_TRUE(Problems(log).empty());
    }
}

TEST(TextLogFile, HeaderWithUnitsAndOneDataLineWithoutLineEndLoad)
{
    RecordSet set;
    EventsLog log;
    // A units line with no data lines still counts as units.
    ASSERT_EQ(LoadBytes(set, log, ";Local time\tAlti\t\r\n;s\tm\t\r\n"), 0);
    EXPECT_EQ(set.RecordCount(), 0u);
    EXPECT_TRUE(set.HasUnits());

    // Loading into the same set replaces its content. Without a units line HasUnits is false, and
    // a last line without a line end is still read.
    ASSERT_EQ(LoadBytes(set, log, ";Local time\tAlti\t\n10:00:00.00\t5\t"), 0);
    EXPECT_FALSE(set.HasUnits());
    ExpectValues(Column(set, set.Raw(), "Alti"), {5});
}

TEST(TextLogFile, RepeatedHeaderNameKeepsEveryValueInItsVariable)
{
    RecordSet set;
    EventsLog log;
    // The second Alti column adds no variable. Alti keeps the first column's value 1 and unit m,
    // and Speed still takes the fourth column, 3 with m/s.
    ASSERT_EQ(LoadBytes(set, log,
                        ";Local time\tAlti\tAlti\tSpeed\t\r\n"
                        ";s\tm\tkm/h\tm/s\t\r\n"
                        "10:00:00.00\t1\t2\t3\t\r\n"),
              0);
    EXPECT_TRUE(Problems(log).empty());
    EXPECT_EQ(set.ByColumn().size(), 3u);
    ExpectValues(Column(set, set.Raw(), "Alti"), {1});
    ExpectValues(Column(set, set.Raw(), "Speed"), {3});
    EXPECT_TRUE(set.HasUnits());
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("Alti")).unitsText, "m");
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("Speed")).unitsText, "m/s");
}

TEST(TextLogFile, UnitsLineSetsUnitsOfItsColumns)
{
    RecordSet set;
    EventsLog log;
    // The units line is one entry short, so Speed has no units text. On saving Speed is written
    // with "-". Alti and Speed are written with one and three decimals respectively.
    ASSERT_EQ(LoadBytes(set, log, ";Local time\tAlti\tSpeed\t\r\n;HH:MM_SS.hs\tm\t\r\n10:00:00.00\t1\t2\t\r\n"), 0);
    EXPECT_TRUE(Problems(log).empty());
    EXPECT_TRUE(set.HasUnits());
    EXPECT_EQ(set.GetVariable(set.GetTimeIndex()).unit.dimension, dimensions::time);
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("Alti")).unit.dimension, dimensions::length);
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("Speed")).unitsText, "");
    EXPECT_EQ(SaveBytes(set), ";Local time\tAlti\tSpeed\t\r\n;HH:MM_SS.hs\tm\t-\t\r\n10:00:00.00\t1.0\t2.000\t\r\n");

    const std::string tooMany = ";s\tm\tm/s\tV\t";
    EventsLog secondLog;
    // A units line with more entries than the header is refused with a warning naming it, and the
    // data line still loads.
    ASSERT_EQ(LoadBytes(set, secondLog, ";Local time\tAlti\tSpeed\t\r\n" + tooMany + "\r\n10:00:00.00\t1\t2\t\r\n"), 0);
    EXPECT_EQ(Problems(secondLog), std::vector<std::wstring>{L"Load warning: invalid units descriptor line: " + std::wstring(tooMany.begin(), tooMany.end())});
    EXPECT_FALSE(set.HasUnits());
    EXPECT_EQ(set.GetVariable(set.GetVariableIndex("Speed")).unitsText, "m/s");
    EXPECT_EQ(set.RecordCount(), 1u);
}

// One malformed input: a label, the file's bytes, the expected exception cause, the records left
// and the problems logged.
struct BadInput {
    const char* name;
    std::string bytes;
    int cause;  // 0 = loads
    std::size_t records;
    std::vector<std::wstring> problems;  // warnings and errors, in order
};

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

// A header of two variables, for the cases that follow.
const std::string header = ";Local time\tAlti\t\r\n";

TEST(TextLogFile, MalformedFilesLoadWhatIsValidOrFail)
{
    using namespace std::string_literals;
    // The byte order mark is not skipped, so the header goes unrecognized. A header longer than
    // the line limit is reported with empty text. A line of 8192 characters loads, while 8193
    // fails the load. A NUL ends a line's text. Comment lines are skipped quietly, spaces also
    // separate tokens, and extra tokens are ignored. CR CR makes an empty line between the two
    // ends.
    const BadInput cases[] = {
        {"empty file", "", 7, 0, {L"Load error: unrecognized header: "}},
        {"byte order mark", "\xEF\xBB\xBF" + header, 7, 0, {L"Load error: unrecognized header: \uFEFF;Local time\tAlti\t"}},
        {"no header", "10:00:00.00\t1\t\r\n", 7, 0, {L"Load error: unrecognized header: 10:00:00.00\t1\t"}},
        {"binary", "\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE\n\x01\x02"s, 7, 0, {L"Load error: unrecognized header: \u007F" L"ELF\u0002\u0001\u0001"}},
        {"header too long", ";" + Repeat('a', 8192) + "\r\n", 7, 0, {L"Load error: unrecognized header: "}},
        {"binary after header", header + "\x01\x02\xFF\xFE\x80\t\x90\r\n" + "10:00:00.00\t1\t\r\n", 0, 1,
         {L"Skipping incorrect line #1, reason: no time stamp "}},
        {"line of 8192 characters", header + "10:00:00.00\t1" + Repeat(' ', 8192 - 13) + "\r\n", 0, 1, {}},
        {"line of 8193 characters", header + "10:00:00.00\t1\t\r\n" + "10:00:01.00\t1" + Repeat(' ', 8193 - 13) + "\r\n",
         7, 0, {L"Load error: error reading line #1"}},
        {"line of 8193 characters at the end", header + "10:00:00.00\t1" + Repeat(' ', 8193 - 13), 7, 0,
         {L"Load error: error reading line #0"}},
        {"NUL ends a line's text", header + "10:00:00.00\t1\0\t2\t\r\n"s + "\0\t10:00:01.00\t3\t\r\n"s + "10:00:02.00\t4\t\r\n", 0, 2,
         {L"Skipping empty line #2"}},
        {"empty lines", header + "\r\n10:00:00.00\t1\t\r\n\n\n10:00:01.00\t2\t\r\n", 0, 2,
         {L"Skipping empty line #1", L"Skipping empty line #3", L"Skipping empty line #4"}},
        {"blank line", header + " \t \r\n", 0, 0, {L"Skipping incorrect line #1, reason: no time stamp "}},
        {"no Local time column", ";Alti\tSpeed\t\r\n1\t2\t\r\n3\t4\t\r\n", 0, 0,
         {L"Skipping incorrect line #1, reason: no time stamp ", L"Skipping incorrect line #2, reason: no time stamp "}},
        {"invalid time", header + "24:00:00.00\t1\t\r\n12:30:05\t1\t\r\n000\t1\t\r\n", 0, 0,
         {L"Skipping incorrect line #1, reason: no time stamp ", L"Skipping incorrect line #2, reason: no time stamp ",
          L"Skipping incorrect line #3, reason: no time stamp "}},
        {"short line and invalid token", ";Local time\tAlti\tGLong\tSpeed\t\r\n10:00:00.00\t1\t0\t\r\n", 0, 1,
         {L"Warnings in line #1 detected problems:some entries are skipped as having invalid format  line has less entries than expected"}},
        {"short line", header + "10:00:00.00\r\n", 0, 1, {L"Warnings in line #1 detected problems: line has less entries than expected"}},
        {"non-finite values", header + "10:00:00.00\tnan\t\r\n10:00:01.00\t1e999\t\r\n", 0, 2,
         {L"Warnings in line #1 detected problems:some entries are skipped as having invalid format ",
          L"Warnings in line #2 detected problems:some entries are skipped as having invalid format "}},
        {"comment lines and extra tokens", header + ";note\r\n10:00:00.00 1 2 3\r\n", 0, 1, {}},
        {"every line end", header + "10:00:00.00\t1\n10:00:01.00\t2\r10:00:02.00\t3\n\r10:00:03.00\t4\r\n10:00:04.00\t5", 0, 5, {}},
        {"CR CR is two line ends", header + "10:00:00.00\t1\r\r10:00:01.00\t2", 0, 2, {L"Skipping empty line #2"}},
    };
    for (const BadInput& c : cases) {
        RecordSet set;
        EventsLog log;
        EXPECT_EQ(LoadBytes(set, log, c.bytes), c.cause) << c.name;
        EXPECT_EQ(set.RecordCount(), c.records) << c.name;
        EXPECT_EQ(Problems(log), c.problems) << c.name;
        // A failed load leaves no variables and no information entry.
        if (c.cause != 0) {
            EXPECT_TRUE(set.ByName().empty()) << c.name;
            EXPECT_TRUE(Texts(log, EventsLogEntry::information).empty()) << c.name;
        }
    }
}

TEST(TextLogFile, FailedLoadLeavesNoPartOfTheFileBehind)
{
    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, header + "10:00:00.00\t1\t\r\n"), 0);
    ASSERT_EQ(set.RecordCount(), 1u);
    // The failed second load also clears what the first load left: no records, no variables and no
    // time index.
    EXPECT_EQ(LoadBytes(set, log, header + "10:00:00.00\t1\t\r\n" + Repeat('1', 9000)), ArchiveException::badSchema);
    EXPECT_EQ(set.RecordCount(), 0u);
    EXPECT_TRUE(set.ByName().empty());
    EXPECT_EQ(set.GetTimeIndex(), -1);
}

TEST(TextLogFile, MissingFileOrFolderFailsToOpen)
{
    testsupport::TempFolder scratch;
    // A folder with a log file's name fails to open just as a missing file does.
    fs::create_directory(scratch.path() / "folder.log");
    for (const char* name : {"none.log", "folder.log"}) {
        SCOPED_TRACE(name);
        RecordSet set;
        EventsLog log;
        const fs::path path = scratch.path() / name;
        try {
            set.Load(path.wstring(), log);
            FAIL() << "no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.cause, ArchiveException::generic);
            EXPECT_EQ(e.fileName, path.wstring());
        }
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, EventsLogEntry::error);
        EXPECT_EQ(log.Entries()[0].text, L"Load error: error opening file");
        EXPECT_EQ(log.Entries()[0].source, L"Document " + path.wstring());
    }
}

TEST(TextLogFile, Windows1250NamesAndUnitsAreShownInUtf8AndSavedAsRead)
{
    // Names and units that are not valid UTF-8 are read as Windows-1250 and looked up in their
    // UTF-8 form. The degree unit gets a factor of pi/180 and the Celsius unit an offset of
    // 273.15, and saving writes the original bytes back.
    const std::string bytes = ";Local time\tPr\xEA" "dko\x9C\xE6\t\r\n;\xB0" "C\t\xB0\t\r\n10:00:00.00\t1.000000\t\r\n";
    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, bytes), 0);
    const int index = set.GetVariableIndex("Prędkość");
    ASSERT_GE(index, 0);
    EXPECT_EQ(set.GetVariable(index).unitsText, "°");
    EXPECT_DOUBLE_EQ(set.GetVariable(index).unit.factor, std::numbers::pi / 180);
    EXPECT_EQ(set.GetVariable(set.GetTimeIndex()).unitsText, "°C");
    EXPECT_DOUBLE_EQ(set.GetVariable(set.GetTimeIndex()).unit.offset, 273.15);
    EXPECT_EQ(SaveBytes(set), bytes);
}

// 600 names, 599 of them with four Windows-1250 letters: a header of 7,201 bytes, which in
// UTF-8 would be 9,597, past the 8,192 a line may hold.
TEST(TextLogFile, WideWindows1250HeaderSavesBackWithinTheLineLimit)
{
    std::string header = ";Local time\t";
    std::string data = "10:00:00.00\t";
    // Names 100 to 698 give 599 variables, 600 with Local time. Every value is "000", a missing
    // entry.
    for (int i = 100; i < 699; ++i) {
        header += "Pr\xEA" "dko\x9C\xE6" + std::to_string(i) + "\t";
        data += "000\t";
    }
    const std::string bytes = header + "\r\n" + data + "\r\n";
    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, bytes), 0);
    ASSERT_EQ(set.ByColumn().size(), 600u);
    EXPECT_GE(set.GetVariableIndex("Prędkość698"), 0);
    // Names are written back in their original encoding, so the header stays under the line limit.
    EXPECT_EQ(SaveBytes(set), bytes);
}

TEST(TextLogFile, DerivedVariablesAreComputedButNotSaved)
{
    RecordSet set;
    EventsLog log;
    ASSERT_EQ(LoadBytes(set, log, ";Local time\tAcelX\tAcelY\tAcelZ\t\r\n10:00:00.00\t3\t4\t0\t\r\n"), 0);
    // Acel.Len is computed on loading as sqrt(3² + 4² + 0²) = 5, yet the saved header holds only
    // the three columns read.
    ExpectValues(Column(set, set.Raw(), "Acel.Len"), {5});
    EXPECT_EQ(SaveBytes(set), ";Local time\tAcelX\tAcelY\tAcelZ\t\r\n10:00:00.00\t3.000\t4.000\t0.000\t\r\n");
}

TEST(TextLogFile, SaveWritesTheRawValuesOfASmoothedSet)
{
    RecordSet set;
    Add(set, {{"Local time", 1}, {"Alti", 0}});
    Add(set, {{"Local time", 2}, {"Alti", 10}});
    set.SetSmoothing(0.5);
    ASSERT_EQ(ValueOf(set, set.Filtered()[1], "Alti"), 5.0);
    // Smoothing makes the filtered value 5, but Save writes the raw 10.
    EXPECT_EQ(SaveBytes(set), ";Local time\tAlti\t\r\n00:00:01.00\t0.0\t\r\n00:00:02.00\t10.0\t\r\n");
}

TEST(TextLogFile, SaveReportsRecordCount)
{
    testsupport::TempFolder scratch;
    RecordSet set;
    Add(set, {{"Local time", 1}});
    Add(set, {{"Local time", 2}});
    EventsLog log;
    const fs::path path = scratch.path() / "out.log";
    set.Save(path.wstring(), log);
    const std::vector<EventsLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, EventsLogEntry::information);
    EXPECT_EQ(entries[0].source, L"Document " + path.wstring());
    // Only the prefix is checked, since the timing that follows differs between runs.
    EXPECT_EQ(entries[0].text.rfind(L"Succesfully saved, records 2 time ", 0), 0u) << entries[0].text;
}

TEST(TextLogFile, SaveReplacesAFileKeepingItsPermissions)
{
    testsupport::TempFolder scratch;
    const fs::path path = scratch.path() / "flight.log";
    WriteBytes(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    RecordSet set;
    Add(set, {{"Local time", 1}});
    EventsLog log;
    set.Save(path.wstring(), log);
    EXPECT_EQ(ReadBytes(path), ";Local time\t\r\n00:00:01.00\t\r\n");
    // The file is replaced with the new content and keeps its owner-only read and write
    // permissions.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The cause of the archive exception of a save to path, with the events log's problems.
int SaveFails(const RecordSet& set, const fs::path& path, std::vector<std::wstring>& problems)
{
    // The cause stays 0 when Save does not throw.
    EventsLog log;
    int cause = 0;
    try {
        set.Save(path.wstring(), log);
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.fileName, path.wstring());
        cause = e.cause;
    }
    problems = Problems(log);
    return cause;
}

TEST(TextLogFile, FailedSaveLeavesTheOldFileAsItWas)
{
    testsupport::TempFolder scratch;
    const fs::path path = scratch.path() / "flight.log";
    const std::string old = ";Local time\t\r\n10:00:00.00\t\r\n";
    WriteBytes(path, old);

    // "%f" of 1e300 takes over 300 characters: 30 of them exceed the line limit.
    RecordSet tooLong;
    Add(tooLong, {{"Local time", 1}});
    logger::Record record = MakeRecord(tooLong, {{"Local time", 2}});
    for (int i = 0; i < 30; ++i)
        logger::SetRecordValue(record.values, tooLong.AddVariable(("X" + std::to_string(i)).c_str(), false), 1e300);
    tooLong.AddRecord(record);
    std::vector<std::wstring> problems;
    // The failing record is the second one added, reported as #1.
    EXPECT_EQ(SaveFails(tooLong, path, problems), ArchiveException::badSchema);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"Error saving record #1"});
    EXPECT_EQ(ReadBytes(path), old);

    RecordSet longNames;
    // Ten names of 1001 characters make a header longer than 8192, so the save fails at the
    // header.
    for (int i = 0; i < 10; ++i)
        longNames.AddVariable((std::to_string(i) + Repeat('n', 1000)).c_str(), true);
    EXPECT_EQ(SaveFails(longNames, path, problems), ArchiveException::badSchema);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"Error saving header"});
    EXPECT_EQ(ReadBytes(path), old);

    // Nothing but the old file is left in the folder.
    std::vector<fs::path> files(fs::directory_iterator(scratch.path()), fs::directory_iterator());
    EXPECT_EQ(files, std::vector<fs::path>{path});
}

TEST(TextLogFile, SaveBeyondAFileSizeLimitReportsTheErrorAndLeavesTheOldFile)
{
    RecordSet set;
    for (int i = 0; i < 2000; ++i)
        Add(set, {{"Local time", i * 0.5}, {"Alti", i * 0.25}});
    // Every limit lies below the size of the saved file, so writing fails and reports the system's
    // text for a file that is too large. outcome.report carries the lambda's result: the cause and
    // the problems.
    for (const std::uint64_t limit : {0, 1000, 20000}) {
        testsupport::TempFolder scratch;
        const fs::path path = scratch.path() / "flight.log";
        const std::string old = ";Local time\t\r\n10:00:00.00\t\r\n";
        WriteBytes(path, old);
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            std::vector<std::wstring> problems;
            const int cause = SaveFails(set, path, problems);
            std::string report = std::to_string(cause);
            for (const std::wstring& problem : problems)
                report += "|" + WStringToString(problem);
            return report;
        });
        EXPECT_EQ(outcome.report, std::to_string(ArchiveException::generic) + "|Save error: error writing file: "
                                      + testsupport::FileTooLargeText())
            << limit;
        // The old file is unchanged, and no temporary file is left beside it.
        EXPECT_EQ(ReadBytes(path), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(scratch.path()), std::vector<std::string>{"flight.log"}) << limit;
    }
}

TEST(TextLogFile, SaveThatCannotWriteReportsAnError)
{
    testsupport::TempFolder scratch;
    RecordSet set;
    Add(set, {{"Local time", 1}});
    std::vector<std::wstring> problems;

    // A missing parent folder fails at opening, with the system's message.
    EXPECT_EQ(SaveFails(set, scratch.path() / "missing" / "flight.log", problems), ArchiveException::generic);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"Save error: error opening file: No such file or directory"});

    // A folder in the way of the file: it is refused before a temporary file is made.
    fs::create_directory(scratch.path() / "flight.log");
    EXPECT_EQ(SaveFails(set, scratch.path() / "flight.log", problems), ArchiveException::generic);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"Save error: error opening file: Is a directory"});
    std::vector<fs::path> files(fs::directory_iterator(scratch.path()), fs::directory_iterator());
    EXPECT_EQ(files, std::vector<fs::path>{scratch.path() / "flight.log"});

    // A named pipe stays a pipe, and the user reads why.
    ASSERT_EQ(::mkfifo((scratch.path() / "pipe.log").c_str(), 0600), 0);
    EXPECT_EQ(SaveFails(set, scratch.path() / "pipe.log", problems), ArchiveException::generic);
    EXPECT_EQ(problems, std::vector<std::wstring>{L"Save error: error opening file: not a regular file"});
    EXPECT_TRUE(fs::is_fifo(scratch.path() / "pipe.log"));
}

}  // namespace
