#pragma once

// A view: one window onto a document, in a child frame.
//
//     class CView2D : public platform::View {
//     protected:
//         void OnInitialUpdate() override;                      // after it joined its document
//         void OnDraw(QPainter& painter) override;              // from paintEvent
//         void OnUpdate(platform::View* sender, long hint) override;  // Document::UpdateAllViews
//         void OnActivateView(bool activate, platform::View* activated,
//                             platform::View* deactivated) override;
//         void OnHScroll(platform::ScrollCode code, int trackPos) override;
//     };
//
// Views are made by their DocTemplate (never by hand in the program); GetDocument() gives
// the document, null once the document closed while the widget still exists.
// Commands: register handlers in the constructor (CommandTarget); a view's road is the view,
// then its document.
// Scroll bars: a view in a CChildFrame uses the splitter's shared bars; elsewhere it has a
// hidden bar of its own so Set/GetScrollInfo always work.

#include "platform/framework/Command.h"
#include "platform/framework/ScrollBar.h"

#include <QWidget>

class QPainter;

namespace platform {

class Document;
class MdiChild;

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return document_; }
    // The child frame holding this view, or null.
    MdiChild* GetParentFrame() const;

    // Called once by the frame (or the splitter) after the view joined its document.
    // The base calls OnUpdate(nullptr, 0).
    virtual void OnInitialUpdate();
    // Document::UpdateAllViews; the base repaints.
    virtual void OnUpdate(View* sender, long hint);
    // The frame's active view changed (activate true for the new one), or the frame
    // itself became active (activated == deactivated == this).
    virtual void OnActivateView(bool activate, View* activated, View* deactivated);
    virtual void OnHScroll(ScrollCode code, int trackPos);
    virtual void OnVScroll(ScrollCode code, int trackPos);

    // view -> document
    bool OnCmdMsg(CommandId id, CommandUi* ui) override;

    ScrollBar* GetScrollBarCtrl(Qt::Orientation orientation) const;
    void SetScrollInfo(Qt::Orientation orientation, const ScrollInfo& info);
    ScrollInfo GetScrollInfo(Qt::Orientation orientation) const;
    void SetScrollPos(Qt::Orientation orientation, int pos);
    int GetScrollPos(Qt::Orientation orientation) const;
    int GetScrollLimit(Qt::Orientation orientation) const;
    void EnableScrollBarCtrl(Qt::Orientation orientation, bool enable);

    // Used by containers that share scroll bars (null gives the view its own hidden bar).
    void AttachScrollBar(Qt::Orientation orientation, ScrollBar* bar);

protected:
    // The drawing of the view; the base draws nothing.
    virtual void OnDraw(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class Document;
    ScrollBar* OwnBar(Qt::Orientation orientation);

    Document* document_ = nullptr;
    ScrollBar* attached_[2] = {nullptr, nullptr};   // horizontal, vertical
    ScrollBar* own_[2] = {nullptr, nullptr};
};

} // namespace platform
