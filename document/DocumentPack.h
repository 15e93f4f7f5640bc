#pragma once

#include "core/RecordSet.h"
#include "document/ObservableValue.h"

#include <boost/shared_ptr.hpp>

// What a document shares with its views: the record set and the two cursor times
// (seconds of "Local time") that the 2D views drag and the readings pane shows.
// Held by boost::shared_ptr; a view may keep the pack after the document replaced it.
class DocumentPack {
public:
    // A new empty record set; both cursors 0.
    DocumentPack();
    // Shares recordSet. The cursors start at the times of its first and last raw
    // records, where those are valid; otherwise 0.
    explicit DocumentPack(boost::shared_ptr<logger::RecordSet> recordSet);
    DocumentPack(const DocumentPack&) = delete;
    DocumentPack& operator=(const DocumentPack&) = delete;

    boost::shared_ptr<logger::RecordSet> recordSet;
    ObservableValue<double> cursor1;
    ObservableValue<double> cursor2;
};
