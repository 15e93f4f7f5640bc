/*
 * Runs an MDI child frame: it keeps a copy of its CreateContext, builds its client view through
 * the document template, tracks one active view and keeps its title in step with the document.
 * Commands go to the active view first, then to the frame's own handlers. Closing takes one of two
 * roads. CloseFrame, driven by a closing document, sets closingForDocument_ so that closeEvent
 * accepts without asking. A user close first asks each document whose only frame this is to save,
 * closes those documents, and detaches its views from the others, whose remaining frames are then
 * retitled.
 */
#include "platform/framework/MdiChild.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

View* CreateContext::CreateView(QWidget* parent) const
{
    // A missing pointer gives null, which OnCreateClient turns into a failed frame.
    if (!docTemplate || !document)
        return nullptr;
    return docTemplate->CreateView(*document, parent);
}

MdiChild::MdiChild() = default;

MdiChild::~MdiChild()
{
    activeView_ = nullptr;
}

bool MdiChild::OnCreateClient(CreateContext& context)
{
    View* view = context.CreateView(this);
    if (!view)
        return false;
    // The layout belongs to the frame, so the view fills the whole client area with no margin and
    // is owned through Qt parenting.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return true;
}

bool MdiChild::Create(CreateContext context)
{
    // The context is copied into the member first, so OnCreateClient gets a reference that stays
    // valid and GetCreateContext later returns the same data.
    context_ = context;
    return OnCreateClient(context_);
}

void MdiChild::SetActiveView(View* view, bool notify)
{
    View* old = activeView_;
    activeView_ = view;
    // The new view is stored even when notify is false or view is null; the old view then hears
    // nothing.
    if (!notify || !view)
        return;
    // Selecting the same view again sends only the activation call, with old equal to view.
    if (old && old != view)
        old->OnActivateView(false, view, old);
    view->OnActivateView(true, view, old);
}

Document* MdiChild::GetActiveDocument() const
{
    return activeView_ ? activeView_->GetDocument() : nullptr;
}

MdiFrame* MdiChild::GetMDIFrame() const
{
    // The search walks every ancestor, since the frame's direct parent is its sub-window, not the
    // main frame.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* frame = qobject_cast<MdiFrame*>(parent))
            return frame;
    return nullptr;
}

QMdiSubWindow* MdiChild::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void MdiChild::ActivateFrame()
{
    QMdiSubWindow* window = SubWindow();
    // A frame without a sub-window is shown on its own, with no tab or focus change.
    if (!window) {
        show();
        return;
    }
    window->show();
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
    if (activeView_)
        activeView_->setFocus();
}

void MdiChild::OnUpdateFrameTitle()
{
    Document* document = GetActiveDocument();
    // A frame with no active view yet takes the document of the first child view that has one.
    if (!document) {
        const QList<View*> views = findChildren<View*>();
        for (View* view : views)
            if ((document = view->GetDocument()))
                break;
    }
    if (!document)
        return;
    QString title = document->GetTitle();
    const std::vector<MdiChild*> frames = document->GetFrames();
    // Example: a document with three frames, this one second in GetFrames, gives "Title:2".
    if (frames.size() > 1) {
        const auto position = std::find(frames.begin(), frames.end(), this) - frames.begin();
        title += QStringLiteral(":%1").arg(position + 1);
    }
    // "[*]" lets Qt show the modified mark on the tab.
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowModified(document->IsModified());
    if (QMdiSubWindow* window = SubWindow()) {
        // The tab shows the sub-window's title, so it must mirror the child's title and modified
        // state.
        window->setWindowTitle(windowTitle());
        window->setWindowModified(document->IsModified());
    }
    if (MdiFrame* frame = GetMDIFrame())
        frame->UpdateFrameTitle();
}

void MdiChild::OnMDIActivate(bool active)
{
    if (!activeView_)
        return;
    // The active view hears of its frame's activation as of its own.
    if (active)
        activeView_->OnActivateView(true, activeView_, activeView_);
    else
        activeView_->OnActivateView(false, activeView_, activeView_);
}

QString MdiChild::ShownTitle() const
{
    QString title = windowTitle();
    // Example: "Report:2[*]" reads "Report:2*" when modified and "Report:2" when not.
    title.replace(QStringLiteral("[*]"), isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

void MdiChild::CloseFrame()
{
    // Set first, so the close() below reaches closeEvent with the flag set and passes without the
    // save prompt.
    closingForDocument_ = true;
    // The views leave their documents before the window goes, so no document still counts this
    // frame or updates these views.
    for (View* view : findChildren<View*>())
        if (Document* document = view->GetDocument())
            document->RemoveView(view);
    activeView_ = nullptr;
    // Closing the sub-window, when there is one, removes the tab along with the child.
    QWidget* window = SubWindow() ? static_cast<QWidget*>(SubWindow()) : this;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->close();
    // A frame never shown does not get deleted by close().
    window->deleteLater();
}

bool MdiChild::OnCmdMsg(CommandId id, CommandUi* ui)
{
    if (activeView_ && activeView_->OnCmdMsg(id, ui))
        return true;
    return HandleOwn(id, ui);
}

void MdiChild::closeEvent(QCloseEvent* event)
{
    if (closingForDocument_) {
        event->accept();
        return;
    }
    // Every document whose last frame this is must agree to close first.
    std::vector<Document*> closing;
    // A document counts once, and only when this frame is its only frame; documents also shown
    // elsewhere stay open.
    for (View* view : findChildren<View*>()) {
        Document* document = view->GetDocument();
        if (document && std::find(closing.begin(), closing.end(), document) == closing.end() &&
            document->GetFrames() == std::vector<MdiChild*>{this})
            closing.push_back(document);
    }
    for (Document* document : closing) {
        // The first refusal ignores the close and leaves every document open, including those
        // already asked.
        if (!document->SaveModified()) {
            event->ignore();
            return;
        }
    }
    // Set before OnCloseDocument, which closes the document's frames, so a close of this frame
    // reached from there is accepted without asking again.
    closingForDocument_ = true;
    for (Document* document : closing)
        document->OnCloseDocument();
    // Views still here belong to documents with other frames. Once removed, those frames retitle,
    // so their ":n" suffixes renumber or disappear.
    std::vector<Document*> staying;
    for (View* view : findChildren<View*>()) {
        if (Document* document = view->GetDocument()) {
            document->RemoveView(view);
            staying.push_back(document);
        }
    }
    activeView_ = nullptr;
    for (Document* document : staying)
        for (MdiChild* frame : document->GetFrames())
            frame->OnUpdateFrameTitle();
    event->accept();
}

} // namespace platform
