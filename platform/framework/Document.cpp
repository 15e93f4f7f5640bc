/*
 * Supplies the document base class. Loading and saving go through an Archive and a Serialize
 * override, and failures are turned into a warning box and false. The document keeps a two-way
 * link with its views, and it derives its frames from the views' parent frames. Changes to the
 * modified flag, title or path refresh every frame title. Closing closes the frames, unlinks the
 * views, empties the contents, and has the template delete the document.
 */
#include "platform/framework/Document.h"

#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/View.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

void Tell(const QString& text)
{
    uiServices().messageBox(text.toStdString(), QCoreApplication::applicationName().toStdString(),
                            BoxButtons::Ok, BoxIcon::Warning);
}

// A null cause stands for an exception that did not come from the archive.
QString ReadFailureText(const ArchiveException::Cause* cause, const QString& path)
{
    if (cause && *cause == ArchiveException::Cause::BadFormat)
        return QStringLiteral("Unexpected file format.");
    if (cause && *cause == ArchiveException::Cause::EndOfFile)
        return QStringLiteral("An attempt was made to read beyond the end of %1.").arg(path);
    return QStringLiteral("An unexpected error occurred while reading %1.").arg(path);
}

QString WriteFailureText(const QString& path)
{
    return QStringLiteral("An unexpected error occurred while writing %1.").arg(path);
}

} // namespace

Document::Document()
{
    OnCommand(cmd::FileClose, [this] { OnFileClose(); });
    OnCommand(cmd::FileSave, [this] { DoFileSave(); });
    OnCommand(cmd::FileSaveAs, [this] { DoSave(QString()); });
}

Document::~Document()
{
    for (View* view : views_)
        view->document_ = nullptr;
}

bool Document::OnNewDocument()
{
    DeleteContents();
    path_.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    QFile file(path);
    // This check gives the user a clear message before the current contents are thrown away.
    if (!file.open(QIODevice::ReadOnly)) {
        Tell(QStringLiteral("%1 could not be opened.").arg(path));
        return false;
    }
    file.close();

    // Clearing before the load lets Serialize start from empty, and clearing again on failure
    // drops partly read data.
    DeleteContents();
    try {
        Archive archive(Archive::Mode::Load, path);
        Serialize(archive);
    } catch (const ArchiveException& e) {
        DeleteContents();
        // Copied into a local so its address can be passed.
        const ArchiveException::Cause cause = e.cause();
        Tell(ReadFailureText(&cause, path));
        return false;
    } catch (const std::exception&) {
        DeleteContents();
        Tell(ReadFailureText(nullptr, path));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& path)
{
    try {
        Archive archive(Archive::Mode::Store, path);
        Serialize(archive);
        // Commit runs only when Serialize finished without throwing.
        archive.Commit();
    } catch (const std::exception&) {
        Tell(WriteFailureText(path));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void Document::OnCloseDocument()
{
    // Frames are found through views_, so they must be gathered before views_ is cleared.
    for (MdiChild* frame : GetFrames())
        frame->CloseFrame();
    for (View* view : views_)
        view->document_ = nullptr;
    views_.clear();
    DeleteContents();
    // Nothing may touch this object after this call.
    if (template_)
        template_->RemoveDocument(this);   // deletes this document
}

void Document::Serialize(Archive&)
{
}

void Document::DeleteContents()
{
}

bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    // Untitled documents are named by their title.
    const QString name = path_.isEmpty() ? title_ : path_;
    const BoxAnswer answer =
        uiServices().messageBox(QStringLiteral("Save changes to %1?").arg(name).toStdString(),
                                QCoreApplication::applicationName().toStdString(), BoxButtons::YesNoCancel,
                                BoxIcon::Warning);
    if (answer == BoxAnswer::Cancel)
        return false;
    if (answer == BoxAnswer::Yes)
        return DoFileSave();
    return true;
}

void Document::SetModifiedFlag(bool modified)
{
    // An unchanged flag skips the title refresh.
    if (modified_ == modified)
        return;
    modified_ = modified;
    UpdateFrameTitles();
}

void Document::UpdateAllViews(View* sender, long hint)
{
    // Works on a copy and checks that each view is still registered, because OnUpdate may add or
    // remove views. The sender is skipped.
    const std::vector<View*> views = views_;
    for (View* view : views)
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end())
            view->OnUpdate(sender, hint);
}

std::vector<MdiChild*> Document::GetFrames() const
{
    std::vector<MdiChild*> frames;
    // Several views in one frame give a single entry, in order of first appearance.
    for (View* view : views_)
        if (MdiChild* frame = view->GetParentFrame();
            frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    return frames;
}

void Document::SetPathName(const QString& path, bool addToMru)
{
    // "data/a.log" gives an absolute path and the title "a.log".
    path_ = QFileInfo(path).absoluteFilePath();
    title_ = QFileInfo(path_).fileName();
    if (addToMru && template_)
        template_->GetDocManager().AddToRecentFileList(path_);
    UpdateFrameTitles();
}

void Document::SetTitle(const QString& title)
{
    title_ = title;
    UpdateFrameTitles();
}

bool Document::DoFileSave()
{
    const QFileInfo info(path_);
    // Goes to Save As when there is no path or the file exists read-only. A path whose file does
    // not exist yet is saved directly.
    if (path_.isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(QString());
    return DoSave(path_);
}

bool Document::DoSave(const QString& path)
{
    QString target = path;
    if (target.isEmpty()) {
        FileDialogOptions options;
        options.title = "Save As";
        if (template_) {
            options.filter = template_->FileDialogFilter().toStdString();
            // ".log" becomes "log".
            options.defaultSuffix = template_->GetDocString(DocTemplate::DocString::FilterExt).remove(u'.').toStdString();
        }
        options.initialPath = (path_.isEmpty() ? title_ : path_).toStdString();
        const std::optional<std::string> chosen = uiServices().saveFileName(options);
        if (!chosen)
            return false;
        target = QString::fromStdString(*chosen);
    }
    if (!OnSaveDocument(target))
        return false;
    // The path changes only after a successful write.
    SetPathName(target);
    return true;
}

void Document::AddView(View* view)
{
    // Adding a view twice does nothing; a view owned by another document is moved here.
    if (view->document_ == this)
        return;
    if (view->document_)
        view->document_->RemoveView(view);
    views_.push_back(view);
    view->document_ = this;
}

void Document::RemoveView(View* view)
{
    // Clears the back pointer only if it points at this document.
    std::erase(views_, view);
    if (view->document_ == this)
        view->document_ = nullptr;
}

void Document::OnFileClose()
{
    // A cancel in the save prompt keeps the document open.
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void Document::UpdateFrameTitles() const
{
    for (MdiChild* frame : GetFrames())
        frame->OnUpdateFrameTitle();
}

} // namespace platform
