#pragma once

namespace logger {

// Payload of RecordSet's change signal.
struct RecordSetEvent {
    int what = 0;  // always 0: a record was added or merged
};

}  // namespace logger
