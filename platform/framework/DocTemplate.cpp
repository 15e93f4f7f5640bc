/*
 * Builds documents and frames from three factory functions and a newline-separated string list.
 * The template owns every document it makes until RemoveDocument. OpenDocumentFile makes and
 * registers the document, creates its frame, then runs a new or load step, and finally does the
 * initial update. When a step fails, it closes the frame and frees the document.
 */
#include "platform/framework/DocTemplate.h"

#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/View.h"

#include <QMdiSubWindow>

#include <algorithm>

namespace platform {

// Missing trailing fields are read as empty strings by GetDocString.
DocTemplate::DocTemplate(DocManager& manager, const QString& strings, Classes classes)
    : manager_(manager), strings_(strings.split(u'\n')), classes_(std::move(classes))
{
}

DocTemplate::~DocTemplate() = default;

QString DocTemplate::GetDocString(DocString index) const
{
    const auto i = static_cast<qsizetype>(index);
    // With only 3 fields, FilterName (index 3) and everything after it come back empty.
    return i < strings_.size() ? strings_[i] : QString();
}

QString DocTemplate::FileDialogFilter() const
{
    QString filter;
    const QString name = GetDocString(DocString::FilterName);
    const QString ext = GetDocString(DocString::FilterExt);
    // A name "Files" with ".log" gives "Files (*.log);;All files (*)". If either part is empty,
    // only "All files (*)" remains.
    if (!name.isEmpty() && !ext.isEmpty()) {
        // The name already shows the pattern, "QBR-GS Files (*.log)", as Qt's filters do.
        filter = name.contains(u'(') ? name : QStringLiteral("%1 (*%2)").arg(name, ext);
        filter += QStringLiteral(";;");
    }
    return filter + QStringLiteral("All files (*)");
}

Document* DocTemplate::OpenDocumentFile(const QString& path)
{
    std::unique_ptr<Document> owned = classes_.document ? classes_.document() : nullptr;
    if (!owned)
        return nullptr;
    Document* document = owned.get();
    // From here documents_ owns the document, so every failure path below must free it through
    // RemoveDocument.
    document->template_ = this;
    documents_.push_back(std::move(owned));

    MdiChild* frame = CreateNewFrame(*document);
    if (!frame) {
        RemoveDocument(document);
        return nullptr;
    }
    bool ok;
    if (path.isEmpty()) {
        SetDefaultTitle(*document);
        ok = document->OnNewDocument();
    } else {
        ok = document->OnOpenDocument(path);
        // The path is set only after a successful read.
        if (ok)
            document->SetPathName(path);
    }
    if (!ok) {
        // The frame is closed before the document it shows is freed.
        frame->CloseFrame();
        RemoveDocument(document);
        return nullptr;
    }
    InitialUpdateFrame(*frame, *document);
    return document;
}

Document* DocTemplate::CreateNewDocument()
{
    std::unique_ptr<Document> owned = classes_.document ? classes_.document() : nullptr;
    if (!owned)
        return nullptr;
    owned->template_ = this;
    documents_.push_back(std::move(owned));
    return documents_.back().get();
}

MdiChild* DocTemplate::CreateNewFrame(Document& document)
{
    MdiFrame* mainFrame = manager_.GetMainFrame();
    // Fails until a main frame has registered with the manager.
    if (!mainFrame || !classes_.frame)
        return nullptr;
    MdiChild* frame = classes_.frame();
    if (!frame)
        return nullptr;
    // The frame is already in the MDI area when Create runs, so a failed Create must close it.
    mainFrame->AddChildFrame(frame);
    if (!frame->Create(CreateContext{&document, this})) {
        frame->CloseFrame();
        return nullptr;
    }
    return frame;
}

void DocTemplate::InitialUpdateFrame(MdiChild& frame, Document& document, bool makeVisible)
{
    const QList<View*> views = frame.findChildren<View*>();
    // The first view found becomes active when the frame has none. Only views of this document get
    // the initial update.
    if (!frame.GetActiveView() && !views.isEmpty())
        frame.SetActiveView(views.front(), false);
    for (View* view : views)
        if (view->GetDocument() == &document)
            view->OnInitialUpdate();
    // Every frame of the document: a second frame numbers the first one too.
    for (MdiChild* shown : document.GetFrames())
        shown->OnUpdateFrameTitle();
    if (makeVisible)
        frame.ActivateFrame();
}

View* DocTemplate::CreateView(Document& document, QWidget* parent) const
{
    if (!classes_.view)
        return nullptr;
    View* view = classes_.view();
    if (!view)
        return nullptr;
    // AddView moves the view away from any document it belonged to before.
    view->setParent(parent);
    document.AddView(view);
    return view;
}

std::vector<Document*> DocTemplate::GetDocuments() const
{
    std::vector<Document*> documents;
    for (const auto& document : documents_)
        documents.push_back(document.get());
    return documents;
}

void DocTemplate::RemoveDocument(Document* document)
{
    // A pointer this template does not own is ignored.
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [document](const auto& owned) { return owned.get() == document; });
    if (it == documents_.end())
        return;
    // Out of the list before it is destroyed, so nothing finds it half gone.
    std::unique_ptr<Document> doomed = std::move(*it);
    documents_.erase(it);
}

void DocTemplate::SetDefaultTitle(Document& document)
{
    // The counter is per template and never reset, so a name "Doc" gives "Doc1", then "Doc2", and
    // numbers are not reused after closing.
    document.SetTitle(GetDocString(DocString::DocName) + QString::number(++untitledCount_));
}

} // namespace platform
