/*
 * Builds the pack around a new empty record set or a given one; a record whose time GetValue
 * cannot read leaves its cursor at 0.
 */
#include "document/DocumentPack.h"

DocumentPack::DocumentPack()
    : recordSet(new logger::RecordSet)
{
}

DocumentPack::DocumentPack(boost::shared_ptr<logger::RecordSet> set)
    : recordSet(std::move(set))
{
    const int timeIndex = recordSet->GetTimeIndex();
    const auto& raw = recordSet->Raw();
    if (timeIndex < 0 || raw.empty())
        return;
    double t = 0.0;
    if (raw.front().GetValue(timeIndex, t))
        cursor1.Set(t);
    if (raw.back().GetValue(timeIndex, t))
        cursor2.Set(t);
}
