#include <algorithm>
#include <cmath>
#include <optional>

#include "core/RecordSet.h"

namespace logger {

namespace {

struct DerivedLength {
    const char* name;
    const char* components[3];
    const wchar_t* group;
    const wchar_t* description;
};

const DerivedLength derivedLengths[] = {
    {"Acel.Len", {"AcelX", "AcelY", "AcelZ"}, L"accelerometer", L"długość wektora przyśpieszenia"},
    {"Magn.Len", {"MagnX", "MagnY", "MagnZ"}, L"magnetic", L"długość wektora kierunku magnetycznego"},
};

void ComputeDerivedIn(std::vector<Record>& records, std::size_t first, std::size_t end, const int components[3],
                      int derived)
{
    for (std::size_t p = first; p < end; ++p) {
        Record::Values& values = records[p].values;
        double x, y, z, existing;
        if (records[p].GetValue(derived, existing))
            continue;
        if (!records[p].GetValue(components[0], x) || !records[p].GetValue(components[1], y)
            || !records[p].GetValue(components[2], z))
            continue;
        // A record stored before the variable existed grows by exactly its slot: the arena
        // does not take back what a vector's doubling would leave unused.
        if (static_cast<std::size_t>(derived) >= values.size())
            values.reserve(static_cast<std::size_t>(derived) + 1);
        SetRecordValue(values, derived, std::sqrt(x * x + y * y + z * z));
    }
}

// A copy of the values in the arena, with a slot for every variable the set has, so that
// filling in a derived value later does not move the record within the arena.
Record Stored(const Record::Values& values, std::size_t width, RecordArena& arena)
{
    Record stored{Record::Values(std::max(values.size(), width), MissingValue, &arena)};
    std::copy(values.begin(), values.end(), stored.values.begin());
    return stored;
}

}  // namespace

void RecordSet::InsertRecord(std::size_t position, Record&& record)
{
    if (KeepsFilteredCopy())
        filtered_.insert(filtered_.begin() + position, Stored(record.values, 0, filteredArena_));
    raw_.insert(raw_.begin() + position, std::move(record));
}

void RecordSet::MergeInto(std::size_t position, const Record& record)
{
    MergeRecord(raw_[position].values, record.values);
    if (KeepsFilteredCopy())
        MergeRecord(filtered_[position].values, record.values);
}

void RecordSet::Resmooth(std::size_t position)
{
    if (!KeepsFilteredCopy())
        return;
    // Rebuilt from the raw record so that a merge blends the record once, not on top of
    // its already smoothed values.
    filtered_[position] = raw_[position];
    if (position > 0)
        Blend(filtered_[position], filtered_[position - 1], smoothing_, GetTimeIndex());
}

void RecordSet::AddRecord(const Record& record)
{
    const double t = TimeOf(record);

    // The last record that has a time decides where the new one goes: records without a
    // time stay where they were appended and must not push later records behind them.
    std::optional<std::size_t> lastTimed;
    for (std::size_t i = raw_.size(); i-- > 0;) {
        if (!IsMissing(TimeOf(raw_[i]))) {
            lastTimed = i;
            break;
        }
    }
    const double tl = lastTimed ? TimeOf(raw_[*lastTimed]) : MissingValue;

    std::size_t p = 0;
    std::optional<Record> before;  // the filtered record as it was, when merged into
    if (raw_.empty()) {
        InsertRecord(0, Stored(record.values, usedIndices_.size(), rawArena_));
    } else if (tl > t) {
        // An older record: its place is after the last record not later than it. It is
        // not smoothed, nor are the records after it.
        std::optional<std::size_t> j;
        for (std::size_t i = *lastTimed + 1; i-- > 0;) {
            if (TimeOf(raw_[i]) <= t) {
                j = i;
                break;
            }
        }
        if (j && TimeOf(raw_[*j]) == t) {
            p = *j;
            before = Filtered()[p];
            MergeInto(p, record);
        } else {
            p = j ? *j + 1 : 0;
            InsertRecord(p, Stored(record.values, usedIndices_.size(), rawArena_));
        }
    } else if (tl == t) {
        p = *lastTimed;
        before = Filtered()[p];
        MergeInto(p, record);
        Resmooth(p);
    } else {
        p = raw_.size();
        InsertRecord(p, Stored(record.values, usedIndices_.size(), rawArena_));
        Resmooth(p);
    }

    ComputeDerived(p, p + 1);
    UpdateStats(Filtered()[p], before ? &*before : nullptr);
    changed_(RecordSetEvent{0});
}

void RecordSet::AppendOrMergeLast(Record record)
{
    if (!raw_.empty() && TimeOf(raw_.back()) == TimeOf(record))
        MergeIntoLast(record);
    else
        AppendRecord(std::move(record));
}

void RecordSet::ReserveRecords(std::size_t n)
{
    raw_.reserve(n);
    // A million records take a few dozen page faults instead of thousands.
    AdviseHugePages(raw_.data(), raw_.capacity() * sizeof(Record));
}

void RecordSet::AppendRecord(Record record)
{
    InsertRecord(raw_.size(), std::move(record));
}

void RecordSet::MergeIntoLast(const Record& record)
{
    MergeInto(raw_.size() - 1, record);
}

RecordArena& RecordSet::AddArena()
{
    readerArenas_.push_back(std::make_unique<RecordArena>());
    return *readerArenas_.back();
}

void RecordSet::ComputeDerived(std::size_t first, std::size_t end)
{
    end = std::min(end, raw_.size());
    for (const DerivedLength& length : derivedLengths) {
        int components[3];
        for (int k = 0; k < 3; ++k)
            components[k] = GetVariableIndex(length.components[k]);
        if (std::find(std::begin(components), std::end(components), -1) != std::end(components))
            continue;
        int derived = GetVariableIndex(length.name);
        if (derived == -1)
            derived = AddDerived(length.name, length.group, length.description);
        ComputeDerivedIn(FilteredRecords(), first, end, components, derived);
        if (KeepsFilteredCopy())
            ComputeDerivedIn(raw_, first, end, components, derived);
    }
}

void RecordSet::SetSmoothing(double x)
{
    if (x == smoothing_)
        return;
    statistics_.clear();
    smoothing_ = x;
    filtered_ = std::vector<Record>();
    filteredArena_.Release();
    if (!KeepsFilteredCopy())
        return;
    filtered_.reserve(raw_.size());
    for (std::size_t i = 0; i < raw_.size(); ++i) {
        filtered_.push_back(Stored(raw_[i].values, 0, filteredArena_));
        if (i > 0)
            Blend(filtered_[i], filtered_[i - 1], x, GetTimeIndex());
    }
}

std::size_t RecordSet::LowerBound(std::size_t n, double t) const
{
    if (GetTimeIndex() == -1)
        return 0;
    const std::vector<Record>& records = Filtered();
    std::size_t low = 0;
    std::size_t high = std::min(n, records.size());
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // A missing time compares false and so never moves the search right.
        if (t > TimeOf(records[middle]))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}  // namespace logger
