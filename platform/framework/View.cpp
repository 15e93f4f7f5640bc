/*
 * Base widget for a view: it finds its frame by walking up the parent chain, sends commands first
 * to its own handlers and then to its document, and serves every scroll call through whichever bar
 * applies. A bar attached by a container wins; otherwise a hidden bar owned by the view is made on
 * first use, so scroll calls always find one. Destruction clears the frame's active view and
 * leaves the document; gaining focus makes the view active.
 */
#include "platform/framework/View.h"

#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"

#include <QPainter>
#include <QPaintEvent>

namespace platform {

namespace {

int IndexOf(Qt::Orientation orientation)
{
    // Index into attached_ and own_: 0 for horizontal, 1 for vertical.
    return orientation == Qt::Horizontal ? 0 : 1;
}

} // namespace

View::View(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

View::~View()
{
    // Clearing the active view first keeps the frame from holding a pointer to a widget being
    // destroyed.
    if (MdiChild* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, false);
    if (document_)
        document_->RemoveView(this);
}

MdiChild* View::GetParentFrame() const
{
    // Walks through intermediate widgets, so the nearest MdiChild ancestor is found, not only a
    // direct parent.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* frame = qobject_cast<MdiChild*>(parent))
            return frame;
    return nullptr;
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0);
}

void View::OnUpdate(View*, long)
{
    update();
}

void View::OnActivateView(bool, View*, View*)
{
}

void View::OnHScroll(ScrollCode, int)
{
}

void View::OnVScroll(ScrollCode, int)
{
}

bool View::OnCmdMsg(CommandId id, CommandUi* ui)
{
    if (HandleOwn(id, ui))
        return true;
    // A command the view does not handle goes to the document; with no document it stays
    // unhandled.
    return document_ && document_->OnCmdMsg(id, ui);
}

ScrollBar* View::GetScrollBarCtrl(Qt::Orientation orientation) const
{
    const int i = IndexOf(orientation);
    if (attached_[i])
        return attached_[i];
    // The const_cast lets this const getter create the hidden bar lazily.
    return const_cast<View*>(this)->OwnBar(orientation);
}

void View::SetScrollInfo(Qt::Orientation orientation, const ScrollInfo& info)
{
    GetScrollBarCtrl(orientation)->SetScrollInfo(info);
}

ScrollInfo View::GetScrollInfo(Qt::Orientation orientation) const
{
    return GetScrollBarCtrl(orientation)->GetScrollInfo();
}

void View::SetScrollPos(Qt::Orientation orientation, int pos)
{
    GetScrollBarCtrl(orientation)->SetScrollPos(pos);
}

int View::GetScrollPos(Qt::Orientation orientation) const
{
    return GetScrollBarCtrl(orientation)->GetScrollPos();
}

int View::GetScrollLimit(Qt::Orientation orientation) const
{
    return GetScrollBarCtrl(orientation)->GetScrollLimit();
}

void View::EnableScrollBarCtrl(Qt::Orientation orientation, bool enable)
{
    GetScrollBarCtrl(orientation)->setEnabled(enable);
}

void View::AttachScrollBar(Qt::Orientation orientation, ScrollBar* bar)
{
    attached_[IndexOf(orientation)] = bar;
}

ScrollBar* View::OwnBar(Qt::Orientation orientation)
{
    ScrollBar*& bar = own_[IndexOf(orientation)];
    if (!bar) {
        bar = new ScrollBar(orientation, this);
        bar->hide();
    }
    return bar;
}

void View::OnDraw(QPainter&)
{
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(painter);
}

void View::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Skips the call when this view is already active, so refocusing the same view does not
    // activate it again.
    if (MdiChild* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
}

} // namespace platform
