#pragma once

#include "document/DocumentPack.h"
#include "link/TelemetrySample.h"
#include "platform/framework/Document.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <vector>

// One flight log: the record set and cursors in a DocumentPack shared with the views.
// Loaded from a ".log" file or, while it is the online document, filled with live
// telemetry, each record announced to the views with hint 1. User-interface thread only.
class CQBRGSDoc : public platform::Document {
public:
    // Update hints for UpdateAllViews; any other value is a plain repaint.
    static constexpr int HintRecordAppended = 1;
    static constexpr int HintWentOnline = 2;
    static constexpr int HintWentOffline = 3;

    // Held while live redraws must wait (a 2D view's data browser or context menu).
    class RefreshLocker {
    public:
        explicit RefreshLocker(CQBRGSDoc& document);
        ~RefreshLocker();
        RefreshLocker(const RefreshLocker&) = delete;
        RefreshLocker& operator=(const RefreshLocker&) = delete;

    private:
        CQBRGSDoc& document;
    };

    CQBRGSDoc();
    ~CQBRGSDoc() override;

    const boost::shared_ptr<DocumentPack>& pack() const { return pack_; }
    bool online() const { return online_; }
    double lastDataTime() const { return lastDataTime_; }
    int refreshLockCount() const { return refreshLockCount_; }

    void SetCursors(double first);
    void SetCursors(double first, double second);

    // Off -> on only matters while the document is empty (the main frame checks); tells
    // the views with hint 2 or 3 when the flag changes.
    void SetOnline(bool on);
    // The samples of one telemetry frame: each "Local time" after data starts a new
    // record. Each committed record marks the document modified, so a recorded flight is
    // never dropped without the save prompt.
    void AppendSamples(const std::vector<TelemetrySample>& samples);
    void CommitRecord(logger::Record record);

    // A new pack on recordSet (an import); views are not told.
    void AttachRecordSet(boost::shared_ptr<logger::RecordSet> recordSet);

    boost::shared_ptr<RefreshLocker> LockRefresh();

    // Fires as the document begins to close, before its frames go: whoever keeps a pointer to
    // it lets go here (the readings pane; the main frame, whose online document goes offline).
    boost::signals2::signal<void()> closing;

    bool OnNewDocument() override;
    // Fires closing first (the main frame takes its online document offline there).
    void OnCloseDocument() override;
    // Loads or saves the ".log" file at the archive's path; failures go to the events log
    // and throw, and the framework shows them.
    void Serialize(platform::Archive& archive) override;

private:

    boost::shared_ptr<DocumentPack> pack_;
    bool online_ = false;
    double lastDataTime_ = 0.0;
    int refreshLockCount_ = 0;
};
