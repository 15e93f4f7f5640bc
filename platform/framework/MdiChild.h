#pragma once

// An MDI child frame: the window of one or more views of a document, shown as a tab of the
// main frame. The document template makes it (DocTemplate::Classes::frame) and calls
// OnCreateClient, which by default fills it with one view; CChildFrame overrides it with its
// splitter:
//
//     bool CChildFrame::OnCreateClient(platform::CreateContext& context)
//     {
//         View* first = context.CreateView(this);   // a view of the template's class
//         ...
//     }
//
// Closing the frame that shows a document's last view asks to save it first
// (Document::SaveModified) and closes the document; Cancel keeps the frame.
// Command road: active view (and its document), then the frame's own handlers.

#include "platform/framework/Command.h"

#include <QWidget>

class QMdiSubWindow;

namespace platform {

class DocTemplate;
class Document;
class MdiFrame;
class View;

// What a frame needs to make views: the document and the template of the view class.
struct CreateContext {
    Document* document = nullptr;
    DocTemplate* docTemplate = nullptr;

    // A new view of the template's class on the document, child of parent; null without
    // a template.
    View* CreateView(QWidget* parent) const;
};

class MdiChild : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    MdiChild();
    ~MdiChild() override;

    // Fills the frame; false makes the frame fail. The base puts one view in a layout.
    virtual bool OnCreateClient(CreateContext& context);

    // Builds the client with the context (called once by DocTemplate::CreateNewFrame).
    bool Create(CreateContext context);
    const CreateContext& GetCreateContext() const { return context_; }

    View* GetActiveView() const { return activeView_; }
    // Makes view the active one; notify tells both views (OnActivateView).
    void SetActiveView(View* view, bool notify = true);
    Document* GetActiveDocument() const;
    MdiFrame* GetMDIFrame() const;
    QMdiSubWindow* SubWindow() const;

    // Shows the frame and makes it the active tab.
    void ActivateFrame();
    // The document's title, with ":n" when the document has several frames.
    void OnUpdateFrameTitle();
    // The title as its tab shows it: the modified mark "[*]" is a '*' or nothing.
    QString ShownTitle() const;

    // Called by the main frame when this frame became (or stopped being) the active one.
    void OnMDIActivate(bool active);

    // Closes the frame without asking (the document is closing).
    void CloseFrame();

    bool OnCmdMsg(CommandId id, CommandUi* ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CreateContext context_;
    View* activeView_ = nullptr;
    bool closingForDocument_ = false;
};

} // namespace platform
