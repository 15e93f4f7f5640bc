#pragma once

#include <boost/shared_ptr.hpp>

namespace logger {
class RecordSet;
}

namespace importer {

class JKVBaseView;
struct JKVData;

// A record set of the node's samples: "Local time" from the time of day, made continuous
// across midnight and long pauses (a step back or a gap of more than 120 s becomes 60 s),
// then the channels the sample's flags name, and the two serial inputs. Only samples that
// exist are read, whatever range the node claims.
boost::shared_ptr<logger::RecordSet> CreateRecordSetFromView(const JKVData& data, const JKVBaseView& node);

} // namespace importer
