/*
 * Checks that EventsLog stores entries with a level, a source, a text and a time in seconds, and
 * notifies connected slots once per addition. It also checks that concurrent adds keep each
 * writer's entries in order, and that a slot may read and add entries from inside its own
 * notification.
 */
#include "core/EventsLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Seconds since the epoch on the system clock, the scale the test expects of an entry's time.
std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST(EventsLog, AddWarningAppendsOneEntryAndSignalsOnce)
{
    EventsLog log;
    int signals = 0;
    int payload = -1;
    log.Connect([&](const EventsLogEvent& event) {
        ++signals;
        payload = event.code;
    });

    // The entry's time must fall between two readings taken around the add, which leaves room for
    // a second boundary to pass between them.
    const std::int64_t before = NowSeconds();
    log.AddWarning(L"GDAL", L"Warn# 1 Msg: zażółć");
    const std::int64_t after = NowSeconds();

    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, EventsLogEntry::warning);
    EXPECT_EQ(entries[0].source, L"GDAL");
    EXPECT_EQ(entries[0].text, L"Warn# 1 Msg: zażółć");
    EXPECT_GE(entries[0].time, before);
    EXPECT_LE(entries[0].time, after);
    EXPECT_EQ(signals, 1);
    // Adding a warning notifies with code 0.
    EXPECT_EQ(payload, 0);
}

TEST(EventsLog, EachAddKeepsItsLevelInOrderOfAddition)
{
    EventsLog log;
    log.AddInfo(L"Application", L"a");
    log.AddError(L"DataBrowser", L"b");
    log.Add(EventsLogEntry(EventsLogEntry::warning, L"Terrain 3D", L"c"));
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, EventsLogEntry::information);
    EXPECT_EQ(entries[1].level, EventsLogEntry::error);
    EXPECT_EQ(entries[2].level, EventsLogEntry::warning);
    EXPECT_EQ(entries[2].source, L"Terrain 3D");
}

TEST(EventsLog, TwoThreadsAddingAtOnceLoseNoEntry)
{
    EventsLog log;
    constexpr int perThread = 2000;
    const auto writer = [&](const wchar_t* source) {
        for (int i = 0; i < perThread; ++i)
            log.AddInfo(source, std::to_wstring(i));
    };
    std::thread first(writer, L"first");
    std::thread second(writer, L"second");
    first.join();
    second.join();

    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u * perThread);
    // Entries from the two threads may interleave, but each thread's own texts must come out as 0,
    // 1, 2 and so on, in the order it added them.
    int nextFirst = 0;
    int nextSecond = 0;
    for (const auto& entry : entries) {
        int& next = entry.source == L"first" ? nextFirst : nextSecond;
        EXPECT_EQ(entry.text, std::to_wstring(next));
        ++next;
    }
    EXPECT_EQ(nextFirst, perThread);
    EXPECT_EQ(nextSecond, perThread);
}

TEST(EventsLog, SlotThatAddsAnEntryDoesNotDeadlock)
{
    EventsLog log;
    log.Connect([&](const EventsLogEvent&) {
        // Only the first notification adds an entry; the follow-up's own notification sees two
        // entries and stops, so the log ends with exactly two.
        if (log.Entries().size() == 1)
            log.AddInfo(L"slot", L"follow-up");
    });
    log.AddInfo(L"Application", L"first");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, L"follow-up");
}
