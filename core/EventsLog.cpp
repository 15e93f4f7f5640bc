/*
 * Builds journal entries stamped with the current time and keeps them in a vector guarded by one
 * mutex. Add appends a copy and then fires the signal with code 0 for every connected slot.
 * Entries returns a copy taken under the same mutex.
 */
#include "core/EventsLog.h"

#include <chrono>
#include <utility>

// Whole seconds since the system clock's epoch; the fraction of a second is cut off.
EventsLogEntry::EventsLogEntry(int level, std::wstring source, std::wstring text)
    : time(std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count()),
      level(level), source(std::move(source)), text(std::move(text))
{
}

void EventsLog::Add(const EventsLogEntry& entry)
{
    {
        const std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    added(EventsLogEvent{0});
}

void EventsLog::AddInfo(const std::wstring& source, const std::wstring& text)
{
    Add(EventsLogEntry(EventsLogEntry::information, source, text));
}

void EventsLog::AddWarning(const std::wstring& source, const std::wstring& text)
{
    Add(EventsLogEntry(EventsLogEntry::warning, source, text));
}

void EventsLog::AddError(const std::wstring& source, const std::wstring& text)
{
    Add(EventsLogEntry(EventsLogEntry::error, source, text));
}

std::vector<EventsLogEntry> EventsLog::Entries() const
{
    const std::lock_guard lock(mutex);
    // The copy is made under the lock, so the caller may walk it while other threads keep adding.
    return entries;
}

boost::signals2::connection EventsLog::Connect(const Signal::slot_type& slot)
{
    return added.connect(slot);
}
