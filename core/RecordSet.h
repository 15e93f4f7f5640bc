#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "core/Distribution.h"
#include "core/Record.h"
#include "core/RecordArena.h"
#include "core/RecordSetEvent.h"
#include "core/VariableDesc.h"

class EventsLog;

namespace logger {

// The in-memory store of one flight log: named variables and a time-ordered sequence of
// records. User-interface thread only; no locking.
//
// Records with a valid "Local time" are kept in non-decreasing time order. raw holds the
// records as read or received; filtered is their exponentially smoothed copy and is what
// every reader uses. While the smoothing factor is 0 the two are identical, so only one
// vector is kept and Filtered() returns it.
class RecordSet {
public:
    struct ScalarStats {
        int count = 0;
        Distribution distribution;
        double min = 0.0;
        double max = 0.0;
        double sum = 0.0;
    };

    using VariablePtr = boost::shared_ptr<VariableDesc>;
    using VariablesByName = std::map<std::string, VariablePtr>;
    using VariablesByInt = std::map<int, VariablePtr>;
    using ChangeSignal = boost::signals2::signal<void(const RecordSetEvent&)>;

    static constexpr const char* timeName = "Local time";

    RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    // Empties variables, records and statistics; smoothing 0. Fires no signal.
    void Clear();

    // --- variables ---------------------------------------------------------------------
    // The index of the variable, created (with the catalogue's group, description, type
    // and format and the next file column) when absent. With fromHeader, an existing name
    // is a duplicate column and gives -1. A name that is not UTF-8 is taken as Windows-1250:
    // the variable's name is its UTF-8 form, and fileName keeps the bytes for Save.
    int AddVariable(const char* name, bool fromHeader);
    // A new derived variable (no file column, type Real, empty format), or -1 when the
    // name exists.
    int AddDerived(const std::string& name, const std::wstring& group, const std::wstring& description);
    int GetVariableIndex(const std::string& name) const;
    // Throws std::out_of_range("Missing variable") for an index no variable has.
    const VariableDesc& GetVariable(int index) const;
    // The index of "Local time", or -1 while the set has none.
    int GetTimeIndex() const;

    const VariablesByName& ByName() const { return byName_; }
    const VariablesByInt& ByIndex() const { return byIndex_; }
    const VariablesByInt& ByColumn() const { return byColumn_; }

    // Set by the text log reader from the file's units line. The units token is taken as
    // AddVariable takes a name: unitsText is its UTF-8 form, fileUnitsText its bytes.
    bool HasUnits() const { return hasUnits_; }
    void SetHasUnits(bool hasUnits) { hasUnits_ = hasUnits; }
    void SetUnits(int index, const std::string& unitsToken, const Unit& unit);

    // --- records -----------------------------------------------------------------------
    const std::vector<Record>& Raw() const { return raw_; }
    const std::vector<Record>& Filtered() const { return smoothing_ == 0.0 ? raw_ : filtered_; }
    std::size_t RecordCount() const { return raw_.size(); }
    // Times of the first and last records with a valid time; (0, 0) when there are none.
    std::pair<double, double> GetTimeRange() const;

    // Inserts the record by its "Local time" (merging it into a record of the same time),
    // smooths it, computes its derived values, updates the cached statistics and fires the
    // change signal. A record without a valid time goes to the end.
    void AddRecord(const Record& record);
    // For bulk readers that build a set after Clear, in time order: merges the record into
    // the last one when their times are equal, else appends it, values and all. No smoothing,
    // derived values, statistics or signal; call ComputeDerived once at the end.
    void AppendOrMergeLast(Record record);
    // Its two halves, for a bulk reader that knows the times without reading the records.
    void AppendRecord(Record record);
    void MergeIntoLast(const Record& record);
    // Room for n records, for a bulk reader that can tell about how many are coming.
    void ReserveRecords(std::size_t n);
    // For bulk readers that make records on several threads: one more arena for the values
    // of records given to AppendOrMergeLast, kept by the set until Clear. One thread at a
    // time may allocate from it.
    RecordArena& AddArena();
    // Fills missing "Acel.Len" and "Magn.Len" values of records [first, end), creating the
    // derived variables when their components exist. Once they exist, calls for ranges that
    // do not overlap may run on several threads at once, as long as every record of the
    // ranges has a slot for them (records stored after they were created do): nothing is
    // allocated then.
    void ComputeDerived(std::size_t first, std::size_t end);

    double GetSmoothing() const { return smoothing_; }
    // Rebuilds the filtered records with factor x and drops the statistics; no signal.
    void SetSmoothing(double x);

    // The first of the first n filtered records whose time is not below t.
    std::size_t LowerBound(std::size_t n, double t) const;

    boost::signals2::connection Connect(const ChangeSignal::slot_type& slot) { return changed_.connect(slot); }

    // --- statistics --------------------------------------------------------------------
    // Count, range, sum and distribution of the variable over the filtered records,
    // computed on the first request and kept current as records arrive.
    boost::shared_ptr<ScalarStats> GetScalarStats(int index) const;

    // --- text log file (".log") -------------------------------------------------------
    // Clears the set and fills it from the file. Problems go to the events log; a file
    // that cannot be read throws logger::ArchiveException.
    void Load(const std::wstring& path, EventsLog& eventsLog);
    // Writes the raw records; the file is replaced only when the whole write succeeded.
    // Throws logger::ArchiveException on failure.
    void Save(const std::wstring& path, EventsLog& eventsLog) const;

private:
    int TakeFreeIndex();
    VariablePtr NewVariable(const std::string& name, int index);
    double TimeOf(const Record& record) const;
    std::vector<Record>& FilteredRecords() { return smoothing_ == 0.0 ? raw_ : filtered_; }
    bool KeepsFilteredCopy() const { return smoothing_ != 0.0; }
    void InsertRecord(std::size_t position, Record&& record);
    void MergeInto(std::size_t position, const Record& record);
    void Resmooth(std::size_t position);
    void UpdateStats(const Record& filtered, const Record* before);

    VariablesByName byName_;
    VariablesByInt byIndex_;
    VariablesByInt byColumn_;
    bool hasUnits_ = false;
    std::vector<bool> usedIndices_;
    // The values of raw_ and filtered_; declared first so that they outlive the records.
    RecordArena rawArena_;
    RecordArena filteredArena_;
    std::vector<std::unique_ptr<RecordArena>> readerArenas_;
    std::vector<Record> raw_;
    std::vector<Record> filtered_;  // empty while smoothing_ is 0
    double smoothing_ = 0.0;
    mutable int timeIndex_ = -1;
    mutable std::map<int, boost::shared_ptr<ScalarStats>> statistics_;
    ChangeSignal changed_;
};

}  // namespace logger
