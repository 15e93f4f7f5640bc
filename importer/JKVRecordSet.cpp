#include "importer/JKVRecordSet.h"

#include "core/Record.h"
#include "core/RecordArena.h"
#include "core/RecordSet.h"
#include "importer/JKVData.h"
#include "importer/JKVViews.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace importer {
namespace {

// The variables a record may get, in the order they are added to the set when first used;
// flag 0: every record has it.
struct Channel {
    std::uint8_t flag;
    const char* name;
    float JKVSample::*value;
};

constexpr Channel channels[] = {
    {JKVSample::hasAlti, "Alti", &JKVSample::Alti},
    {JKVSample::hasAltiVoltage, "AltiVoltage", &JKVSample::AltiVoltage},
    {JKVSample::hasPress, "Press", &JKVSample::Press},
    {JKVSample::hasVario, "Vario", &JKVSample::Vario},
    {JKVSample::hasAlti, "VarioTheoretical", &JKVSample::VarioTheoretical},
    {JKVSample::hasTemp1, "Temp1", &JKVSample::Temp1},
    {JKVSample::hasVin, "Vin", &JKVSample::Vin},
    {JKVSample::hasTemp2, "Temp2", &JKVSample::Temp2},
    {0, "SerIn1", &JKVSample::SerIn1},
    {0, "SerIn2", &JKVSample::SerIn2},
};

} // namespace

boost::shared_ptr<logger::RecordSet> CreateRecordSetFromView(const JKVData& data, const JKVBaseView& node)
{
    auto set = boost::shared_ptr<logger::RecordSet>(new logger::RecordSet);
    const int timeIndex = set->AddVariable(logger::RecordSet::timeName, false);

    const auto size = static_cast<std::int64_t>(data.samples.size());
    const std::int64_t first = std::clamp<std::int64_t>(node.start, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(first + node.count, first, size);

    // A step back in time becomes a step forward, so the times never fall: the records are
    // appended as the log reader appends them, into an arena of the set, with no search for
    // their place and no signal, statistics or derived values per record (nothing watches a
    // new set; ComputeDerived runs once at the end). Each variable is looked up once.
    set->ReserveRecords(static_cast<std::size_t>(end - first));
    logger::RecordArena& arena = set->AddArena();
    int indexes[std::size(channels)];
    std::fill(std::begin(indexes), std::end(indexes), -1);

    std::int64_t offset = 0;
    std::optional<std::int64_t> previous;
    for (std::int64_t i = first; i < end; ++i) {
        const JKVSample& sample = data.samples[static_cast<std::size_t>(i)];
        std::int64_t t = offset + sample.hh * 360000LL + sample.mm * 6000LL + sample.ss * 100LL + sample.cc;
        if (previous && (t < *previous || t > *previous + 12000)) {
            offset += *previous - t + 6000;
            t = *previous + 6000;
        }

        logger::Record record{logger::Record::Values(&arena)};
        record.values.reserve(1 + std::size(channels));  // the arena never takes back what growing leaves
        logger::SetRecordValue(record.values, timeIndex, static_cast<double>(t) / 100.0);
        for (std::size_t c = 0; c < std::size(channels); ++c) {
            if (channels[c].flag != 0 && (sample.flags & channels[c].flag) == 0)
                continue;
            if (indexes[c] < 0)
                indexes[c] = set->AddVariable(channels[c].name, false);
            logger::SetRecordValue(record.values, indexes[c], sample.*channels[c].value);
        }
        // Equal times merge into one record, the later values over the earlier ones.
        set->AppendOrMergeLast(std::move(record));
        previous = t;
    }
    set->ComputeDerived(0, set->RecordCount());
    return set;
}

} // namespace importer
