/*
 * Implements the flight-log document around a replaceable DocumentPack whose record set and
 * cursors the views share. Live telemetry goes through AppendSamples, which groups samples into
 * records, to CommitRecord, which stores each one, tracks lastDataTime_, marks the document
 * modified and sends hint 1. Going online, a new document and a file load each reset the cursors
 * their own way.
 */
#include "document/QBRGSDoc.h"

#include "core/ArchiveException.h"
#include "core/EventsLog.h"
#include "document/AppServices.h"

CQBRGSDoc::RefreshLocker::RefreshLocker(CQBRGSDoc& document)
    : document(document)
{
    ++document.refreshLockCount_;
}

CQBRGSDoc::RefreshLocker::~RefreshLocker()
{
    --document.refreshLockCount_;
}

CQBRGSDoc::CQBRGSDoc()
    : pack_(new DocumentPack)
{
    // Both cursors already hold 0 here, so each Set returns early and no signal fires.
    SetCursors(0.0, 0.0);
}

CQBRGSDoc::~CQBRGSDoc() = default;

void CQBRGSDoc::SetCursors(double first)
{
    SetCursors(first, first);
}

void CQBRGSDoc::SetCursors(double first, double second)
{
    pack_->cursor1.Set(first);
    pack_->cursor2.Set(second);
}

void CQBRGSDoc::SetOnline(bool on)
{
    if (online_ == on)
        return;
    online_ = on;
    if (on) {
        const auto& raw = pack_->recordSet->Raw();
        lastDataTime_ = 0.0;
        if (!raw.empty()) {
            double t = 0.0;
            // The return value is ignored: a last record without a time leaves t, and so
            // lastDataTime_, at 0.
            raw.back().GetValue(pack_->recordSet->GetTimeIndex(), t);
            lastDataTime_ = t;
            // A first cursor still at 0 is treated as unplaced; both cursors then jump to the
            // newest time.
            if (pack_->cursor1.Get() == 0.0)
                SetCursors(t, t);
        }
    } else {
        lastDataTime_ = 0.0;
        SetCursors(0.0, 0.0);
    }
    UpdateAllViews(nullptr, on ? HintWentOnline : HintWentOffline);
}

void CQBRGSDoc::AppendSamples(const std::vector<TelemetrySample>& samples)
{
    logger::RecordSet& set = *pack_->recordSet;
    logger::Record pending;
    // fresh means pending holds at most a time. Example: Local time 10, A, Local time 11, B
    // commits {10, A} at the second time and {11, B} at the end; a frame with only a time commits
    // nothing.
    bool fresh = true;
    for (const TelemetrySample& sample : samples) {
        const int index = set.AddVariable(sample.name, false);
        if (index != set.GetTimeIndex()) {
            logger::SetRecordValue(pending.values, index, sample.value);
            fresh = false;
        } else if (fresh) {
            logger::SetRecordValue(pending.values, index, sample.value);
        } else {
            CommitRecord(std::move(pending));
            pending = logger::Record{};
            logger::SetRecordValue(pending.values, index, sample.value);
            fresh = true;
        }
    }
    if (!fresh)
        CommitRecord(std::move(pending));
}

void CQBRGSDoc::CommitRecord(logger::Record record)
{
    logger::RecordSet& set = *pack_->recordSet;
    set.AddRecord(std::move(record));
    double t = 0.0;
    // lastDataTime_ only rises, except after a clear jump back: with 100 stored, t 99 keeps 100
    // while t 50 gives 52.
    if (set.Raw().back().GetValue(set.GetTimeIndex(), t)) {
        if (t > lastDataTime_)
            lastDataTime_ = t;
        else if (lastDataTime_ > t + 2.0)
            lastDataTime_ = t + 2.0;
    }
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, HintRecordAppended);
}

void CQBRGSDoc::AttachRecordSet(boost::shared_ptr<logger::RecordSet> recordSet)
{
    // Views holding the old pack keep it alive; the new one seeds its cursors from recordSet's
    // times.
    pack_.reset(new DocumentPack(std::move(recordSet)));
}

boost::shared_ptr<CQBRGSDoc::RefreshLocker> CQBRGSDoc::LockRefresh()
{
    // The count stays raised until the last copy of the returned pointer goes.
    return boost::shared_ptr<RefreshLocker>(new RefreshLocker(*this));
}

bool CQBRGSDoc::OnNewDocument()
{
    if (!platform::Document::OnNewDocument())
        return false;
    pack_->recordSet->Clear();
    online_ = false;
    lastDataTime_ = 0.0;
    SetCursors(0.0, 0.0);
    return true;
}

void CQBRGSDoc::OnCloseDocument()
{
    closing();
    platform::Document::OnCloseDocument();
}

void CQBRGSDoc::Serialize(platform::Archive& archive)
{
    logger::RecordSet& set = *pack_->recordSet;
    const std::wstring path = archive.path().toStdWString();
    if (archive.IsStoring()) {
        set.Save(path, appServices().eventsLog);
        return;
    }
    try {
        set.Load(path, appServices().eventsLog);
    } catch (const logger::ArchiveException& e) {
        // The framework tells a damaged or foreign file from one it could not read.
        throw platform::ArchiveException(e.cause == logger::ArchiveException::badSchema
                                             ? platform::ArchiveException::Cause::BadFormat
                                             : platform::ArchiveException::Cause::ReadError,
                                         e.what());
    }
    const auto [first, last] = set.GetTimeRange();
    SetCursors(first, last);
}
