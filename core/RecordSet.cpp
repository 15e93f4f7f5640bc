/*
 * Keeps the variables of a record set in three maps (by name, by index, by file column) that share
 * one VariableDesc each, and hands out variable indices that reuse the lowest free slot.
 * AddVariable registers file variables in header order and takes their type and format from the
 * dictionary. AddDerived adds variables that have no file column. Time lookups go through a cached
 * index of the time variable. Clear empties everything, including the records and their arenas.
 */
#include "core/RecordSet.h"

#include <algorithm>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "core/StringConv.h"
#include "core/VariableCatalogue.h"

namespace logger {

RecordSet::RecordSet()
{
    // The constructor calls Clear, so a new set starts exactly as a cleared one does: smoothing 0
    // and time index -1.
    Clear();
}

void RecordSet::Clear()
{
    byName_.clear();
    byIndex_.clear();
    byColumn_.clear();
    hasUnits_ = false;
    usedIndices_.clear();
    // Assigning empty vectors gives the memory of a large log back, which clear() would keep.
    raw_ = std::vector<Record>();
    filtered_ = std::vector<Record>();
    rawArena_.Release();
    filteredArena_.Release();
    readerArenas_.clear();
    statistics_.clear();
    smoothing_ = 0.0;
    // -1 means "not looked up yet", so the next GetTimeIndex searches by name again.
    timeIndex_ = -1;
}

int RecordSet::TakeFreeIndex()
{
    // Reuses the first unused slot, otherwise appends one. Example: {true, false, true} gives 1;
    // {true, true, true} grows to four slots and gives 3.
    const auto free = std::find(usedIndices_.begin(), usedIndices_.end(), false);
    if (free == usedIndices_.end()) {
        usedIndices_.push_back(true);
        return static_cast<int>(usedIndices_.size() - 1);
    }
    *free = true;
    return static_cast<int>(free - usedIndices_.begin());
}

RecordSet::VariablePtr RecordSet::NewVariable(const std::string& name, int index)
{
    auto variable = boost::make_shared<VariableDesc>();
    variable->name = name;
    variable->index = index;
    // Both callers check the name first; emplace would leave an existing entry in place.
    byName_.emplace(name, variable);
    byIndex_.emplace(index, variable);
    return variable;
}

int RecordSet::AddVariable(const char* name, bool fromHeader)
{
    const std::string key = NarrowToUtf8(name);
    const auto existing = byName_.find(key);
    if (existing != byName_.end())
        return fromHeader ? -1 : existing->second->index;

    const VariablePtr variable = NewVariable(key, TakeFreeIndex());
    variable->fileName = name;
    // byColumn_ holds only file variables, so columns count from 0 in the order they are added:
    // the third file variable gets column 2.
    const int column = static_cast<int>(byColumn_.size());
    variable->fileColumn = column;
    if (const VariableDictionaryEntry* entry = FindVariableDictionaryEntry(key)) {
        variable->group = entry->group;
        variable->description = entry->description;
        variable->type = entry->type;
        variable->format = entry->format;
    } else {
        variable->group = L"unknown";
        variable->description = L"Nieznana zmienna";
        variable->type = VariableType::Real;
        variable->format = "%f";
    }
    byColumn_.emplace(column, variable);
    return variable->index;
}

int RecordSet::AddDerived(const std::string& name, const std::wstring& group, const std::wstring& description)
{
    // A duplicate name gives -1 and takes no index.
    if (byName_.count(name) != 0)
        return -1;
    const VariablePtr variable = NewVariable(name, TakeFreeIndex());
    variable->group = group;
    variable->description = description;
    variable->derived = true;
    return variable->index;
}

int RecordSet::GetVariableIndex(const std::string& name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? -1 : found->second->index;
}

const VariableDesc& RecordSet::GetVariable(int index) const
{
    const auto found = byIndex_.find(index);
    if (found == byIndex_.end())
        throw std::out_of_range("Missing variable");
    return *found->second;
}

void RecordSet::SetUnits(int index, const std::string& unitsToken, const Unit& unit)
{
    const auto found = byIndex_.find(index);
    if (found == byIndex_.end())
        throw std::out_of_range("Missing variable");
    found->second->unitsText = NarrowToUtf8(unitsToken);
    found->second->fileUnitsText = unitsToken;
    found->second->unit = unit;
}

int RecordSet::GetTimeIndex() const
{
    // A failed lookup is not remembered: the set may gain "Local time" later.
    if (timeIndex_ == -1)
        timeIndex_ = GetVariableIndex(timeName);
    return timeIndex_;
}

double RecordSet::TimeOf(const Record& record) const
{
    double time = MissingValue;
    // GetValue leaves time untouched for index -1 or a missing slot, so the result then stays
    // MissingValue.
    record.GetValue(GetTimeIndex(), time);
    return time;
}

std::pair<double, double> RecordSet::GetTimeRange() const
{
    const std::vector<Record>& records = Filtered();
    // The range is (0, 0) when there is no time variable or no filtered record with a valid time.
    // Otherwise it is the times of the first and last such records in stored order, not their
    // minimum and maximum.
    if (GetTimeIndex() == -1)
        return {0.0, 0.0};
    const auto valid = [this](const Record& r) { return !IsMissing(TimeOf(r)); };
    const auto first = std::find_if(records.begin(), records.end(), valid);
    if (first == records.end())
        return {0.0, 0.0};
    const auto last = std::find_if(records.rbegin(), records.rend(), valid);
    return {TimeOf(*first), TimeOf(*last)};
}

}  // namespace logger
