#include "importer/JKVRecordSet.h"

#include "core/Record.h"
#include "core/RecordSet.h"
#include "importer/JKVData.h"
#include "importer/JKVViews.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace importer {

boost::shared_ptr<logger::RecordSet> CreateRecordSetFromView(const JKVData& data, const JKVBaseView& node)
{
    auto set = boost::shared_ptr<logger::RecordSet>(new logger::RecordSet);
    const int timeIndex = set->AddVariable(logger::RecordSet::timeName, false);

    const auto size = static_cast<std::int64_t>(data.samples.size());
    const std::int64_t first = std::clamp<std::int64_t>(node.start, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(first + node.count, first, size);

    std::int64_t offset = 0;
    std::optional<std::int64_t> previous;
    for (std::int64_t i = first; i < end; ++i) {
        const JKVSample& sample = data.samples[static_cast<std::size_t>(i)];
        std::int64_t t = offset + sample.hh * 360000LL + sample.mm * 6000LL + sample.ss * 100LL + sample.cc;
        if (previous && (t < *previous || t > *previous + 12000)) {
            offset += *previous - t + 6000;
            t = *previous + 6000;
        }

        logger::Record record;
        logger::SetRecordValue(record.values, timeIndex, static_cast<double>(t) / 100.0);
        const auto put = [&](std::uint8_t flag, const char* name, float value) {
            if (flag == 0 || (sample.flags & flag) != 0)
                logger::SetRecordValue(record.values, set->AddVariable(name, false), value);
        };
        put(JKVSample::hasAlti, "Alti", sample.Alti);
        put(JKVSample::hasAltiVoltage, "AltiVoltage", sample.AltiVoltage);
        put(JKVSample::hasPress, "Press", sample.Press);
        put(JKVSample::hasVario, "Vario", sample.Vario);
        put(JKVSample::hasAlti, "VarioTheoretical", sample.VarioTheoretical);
        put(JKVSample::hasTemp1, "Temp1", sample.Temp1);
        put(JKVSample::hasVin, "Vin", sample.Vin);
        put(JKVSample::hasTemp2, "Temp2", sample.Temp2);
        put(0, "SerIn1", sample.SerIn1);
        put(0, "SerIn2", sample.SerIn2);
        set->AddRecord(std::move(record));
        previous = t;
    }
    return set;
}

} // namespace importer
