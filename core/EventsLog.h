#pragma once

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct EventsLogEntry {
    static constexpr int information = 0;
    static constexpr int warning = 1;
    static constexpr int error = 2;

    std::int64_t time = 0; // seconds since 1970-01-01 UTC, taken when the entry is built
    int level = information;
    std::wstring source;
    std::wstring text;

    EventsLogEntry() = default;
    EventsLogEntry(int level, std::wstring source, std::wstring text); // time = now
};

struct EventsLogEvent {
    int code = 0; // 0: an entry was added
};

// The application's in-memory journal. Any thread may add; the signal fires on the adding
// thread after the lock is released, so a slot may add entries itself.
class EventsLog {
public:
    using Signal = boost::signals2::signal<void(const EventsLogEvent&)>;

    void Add(const EventsLogEntry& entry);
    void AddInfo(const std::wstring& source, const std::wstring& text);
    void AddWarning(const std::wstring& source, const std::wstring& text);
    void AddError(const std::wstring& source, const std::wstring& text);

    // A copy of the entries in order of addition.
    std::vector<EventsLogEntry> Entries() const;

    boost::signals2::connection Connect(const Signal::slot_type& slot);

private:
    mutable std::mutex mutex;
    std::vector<EventsLogEntry> entries;
    Signal added;
};
