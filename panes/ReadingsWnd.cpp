/*
 * Shows readings for the active view as a tree of rows: a title row, a Cursors group whose by-time
 * and by-position rows are pushed from the two cursors, and a Plots group with one pulled row per
 * time-plot variable. On each change of active view, or of a 2D view's layout, SaveAndClear writes
 * the splitters, scroll position and open groups into the current Layout and drops the tree, and
 * Rebuild then builds it anew. A layout is kept per view id, reused only while the view shows the
 * same document, and erased when the view is destroyed or its document closes.
 */
#include "panes/ReadingsWnd.h"

#include "document/QBRGSDoc.h"
#include "panes/CursorReadings.h"
#include "platform/gdi/MemDC.h"
#include "view2d/CView2D.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>

namespace readings {

namespace {

// Dynamic property on each view that holds the id ViewId gave it.
constexpr char viewIdProperty[] = "qbrgsReadingsViewId";

const QColor groupColour(0xC0, 0xC0, 0xC0);

} // namespace

// Opaque painting works because paintEvent fills the whole clip first; mouse tracking lets the
// resize cursor follow the pointer over a splitter while no button is pressed.
CReadingsWnd::CReadingsWnd(ObservableValue<platform::View*>& activeView, QWidget* parent)
    : QWidget(parent), activeView(activeView), scrollBar(new QScrollBar(Qt::Vertical, this)),
      tools{QBrush(groupColour), QPen(groupColour, 1)}, font(QStringLiteral("Arial"))
{
    setObjectName(QStringLiteral("337"));
    setWindowTitle(QStringLiteral("Window"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    scrollBar->setSingleStep(1);
    scrollBar->setRange(0, 0);
    connect(scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
    activeViewConnection = activeView.changed.connect([this](const auto& event) { OnActiveViewChanged(event); });
}

CReadingsWnd::~CReadingsWnd() = default;

int CReadingsWnd::ClientWidth() const
{
    return width() - (scrollBar->isHidden() ? 0 : scrollBar->width());
}

int CReadingsWnd::ScrollPos() const
{
    return scrollBar->value();
}

void CReadingsWnd::InvalidateClient(const QRect& rect)
{
    update(rect);
}

std::uint64_t CReadingsWnd::ViewId(platform::View* view)
{
    // Ids are never reused, so a view made where a closed one lived is never taken for it.
    static std::uint64_t nextViewId = 1;
    // A view seen before keeps its id; a new view gets the next counter value, which is stored on
    // it as a property.
    const QVariant known = view->property(viewIdProperty);
    if (known.isValid())
        return known.toULongLong();
    const std::uint64_t id = nextViewId++;
    view->setProperty(viewIdProperty, QVariant::fromValue<qulonglong>(id));
    return id;
}

void CReadingsWnd::OnActiveViewChanged(const ObservableValue<platform::View*>::Event& event)
{
    // The old view's layout signal is cut first so it cannot rebuild the tree for a view that is
    // no longer active; a null new view leaves the window empty.
    layoutChangedConnection.disconnect();
    SaveAndClear();
    platform::View* view = event.newValue;
    if (!view)
        return;
    Rebuild(view);
    // Only a 2D view has a layoutChanged signal to follow.
    if (auto* view2d = dynamic_cast<view2d::CView2D*>(view))
        layoutChangedConnection = view2d->layoutChanged.connect([this] { OnLayoutChanged(); });
}

void CReadingsWnd::OnLayoutChanged()
{
    // Saving first carries the splitters, scroll position and open groups over into the rebuilt
    // tree of the same view.
    SaveAndClear();
    if (platform::View* view = activeView.Get())
        Rebuild(view);
}

void CReadingsWnd::SaveAndClear()
{
    // Writes back only while a layout is current; ForgetView and ForgetDocument reset it
    // beforehand so nothing is written into an entry they are about to erase.
    if (layout) {
        layout->splitter1 = splitters.s1;
        layout->splitter2 = splitters.s2;
        layout->splitter3 = splitters.s3;
        layout->scrollPos = scrollBar->value();
        if (root)
            layout->SaveExpanded(*root);
        layout.reset();
    }
    // The connections are cut first, then the updaters, rows, tree and pack they feed are dropped.
    cursor1Connection.disconnect();
    cursor2Connection.disconnect();
    documentClosingConnection.disconnect();
    byTimeUpdater.reset();
    byPositionUpdater.reset();
    plotRows.clear();
    root.reset();
    pack.reset();
    document = nullptr;
    UpdateScrollBar(0);
    update();
}

void CReadingsWnd::GetLayoutForView(platform::View* view)
{
    // A stored layout is reused only for the same document; otherwise a fresh one with splitters
    // at 100, 200 and 300 replaces it under the same id.
    const std::uint64_t id = ViewId(view);
    const platform::Document* viewDocument = view->GetDocument();
    const auto found = layouts.find(id);
    if (found != layouts.end() && found->second->document == viewDocument) {
        layout = found->second;
        return;
    }
    layout = std::make_shared<Layout>();
    layout->viewId = id;
    layout->document = viewDocument;
    layouts[id] = layout;
    connect(view, &QObject::destroyed, this, [this, id] { ForgetView(id); });
}

void CReadingsWnd::Rebuild(platform::View* view)
{
    // The layout becomes current even when the view has no 2D document, in which case the window
    // stays empty.
    GetLayoutForView(view);
    auto* view2d = dynamic_cast<view2d::CView2D*>(view);
    CQBRGSDoc* doc = view2d ? view2d->GetDocument() : nullptr;
    if (!doc) {
        update();
        return;
    }
    document = doc;
    pack = doc->pack();
    documentClosingConnection = doc->closing.connect([this, doc] { ForgetDocument(doc); });

    root = DisplayItem::CreateRoot(this);
    {
        // Rows are inserted while the session from LockRecalc is held; the block ends it before
        // UpdateScrollBar reads the tree's height.
        const std::shared_ptr<RecalcSessionLocker> session = root->LockRecalc();
        root->InsertChild(DisplayItem::CreateValueRow(this, doc->GetTitle().toStdWString() + L" (2D)"), 0);

        const std::shared_ptr<DisplayItem> cursors = DisplayItem::CreateGroupRow(this, L"Cursors");
        root->InsertChild(cursors, root->ChildCount());
        const std::shared_ptr<DisplayItem> byTime = DisplayItem::CreateValueRow(this, L"By time");
        cursors->InsertChild(byTime, 0);
        byTimeUpdater = std::make_shared<PushItemUpdater>(byTime, FormatTime);
        const std::shared_ptr<DisplayItem> byPosition = DisplayItem::CreateValueRow(this, L"By position");
        // Both rows are inserted at 0, so "By position" ends up above "By time".
        cursors->InsertChild(byPosition, 0);
        byPositionUpdater = std::make_shared<PushItemUpdater>(byPosition, FormatSampleNumber);

        const std::shared_ptr<DisplayItem> plots = DisplayItem::CreateGroupRow(this, L"Plots");
        root->InsertChild(plots, root->ChildCount());

        cursor1Connection = pack->cursor1.changed.connect([this](const auto&) { OnCursor1Changed(); });
        cursor2Connection = pack->cursor2.changed.connect([this](const auto&) { OnCursor2Changed(); });
        // Called once directly so both updaters start from the current cursor positions.
        OnCursor1Changed();
        OnCursor2Changed();

        // One row per time-plot variable in the view's layout, each pulling its value from the
        // pack by variable index; plotRows keeps them for the cursor handlers' column resets.
        for (const auto& [index, name] : CollectTimePlotVariables(view2d->layout())) {
            const std::shared_ptr<DisplayItem> row =
                DisplayItem::CreateValueRow(this, QString::fromStdString(name).toStdWString());
            row->SetUpdater(std::make_shared<PullItemUpdater>(pack, index));
            plots->InsertChild(row, plots->ChildCount());
            plotRows.push_back(row);
        }

        splitters = Splitters{layout->splitter1, layout->splitter2, layout->splitter3};
        layout->RestoreExpanded(*root);
    }
    // The saved position is clamped by the scroll bar to the new range.
    UpdateScrollBar(layout->scrollPos);
    update();
}

void CReadingsWnd::ForgetView(std::uint64_t viewId)
{
    // Only the current view's tree is torn down, and the layout is reset first so nothing is saved
    // into the entry erased below.
    if (layout && layout->viewId == viewId) {
        layoutChangedConnection.disconnect();
        layout.reset();
        SaveAndClear();
    }
    layouts.erase(viewId);
}

void CReadingsWnd::ForgetDocument(const platform::Document* closing)
{
    if (document == closing) {
        layoutChangedConnection.disconnect();
        layout.reset();
        SaveAndClear();
    }
    // Drops every layout of the closing document, including those of views that are not active.
    std::erase_if(layouts, [closing](const auto& entry) { return entry.second->document == closing; });
}

void CReadingsWnd::OnCursor1Changed()
{
    if (!pack)
        return;
    const double x = pack->cursor1.Get();
    byTimeUpdater->SetCursor1(x);
    // With records present, LowerBound turns the cursor into a sample position; with none, the
    // position stays 0. Column 3 is reset by both cursor handlers.
    std::size_t n = pack->recordSet->Filtered().size();
    if (n > 0)
        n = pack->recordSet->LowerBound(n, x);
    byPositionUpdater->SetCursor1(static_cast<double>(n));
    for (const std::shared_ptr<DisplayItem>& row : plotRows) {
        row->ResetColumn(1);
        row->ResetColumn(3);
    }
}

void CReadingsWnd::OnCursor2Changed()
{
    if (!pack)
        return;
    const double x = pack->cursor2.Get();
    byTimeUpdater->SetCursor2(x);
    std::size_t n = pack->recordSet->Filtered().size();
    if (n > 0)
        n = pack->recordSet->LowerBound(n, x);
    byPositionUpdater->SetCursor2(static_cast<double>(n));
    for (const std::shared_ptr<DisplayItem>& row : plotRows) {
        row->ResetColumn(2);
        row->ResetColumn(3);
    }
}

void CReadingsWnd::UpdateScrollBar(std::optional<int> position)
{
    const int treeHeight = root ? root->Height() : 0;
    const int page = height();
    // Without a given position the current value is kept, then clamped to the new range.
    const int keep = position.value_or(scrollBar->value());
    // Signals are blocked so the range and value changes do not each trigger a repaint; one update
    // follows.
    const QSignalBlocker quiet(scrollBar);
    scrollBar->setPageStep(std::max(1, page));
    // The range is tree height minus one page: a 500-pixel tree in a 300-pixel window gives 0 to
    // 200, and a tree that fits gives 0, which hides the bar.
    scrollBar->setRange(0, std::max(0, treeHeight - page));
    scrollBar->setValue(keep);
    // As a window's own scroll bar does, it shows only while there is something to scroll.
    scrollBar->setHidden(scrollBar->maximum() == 0);
    update();
}

void CReadingsWnd::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    MemDC dc(target);
    const QRect clip = dc.Rect();
    // The whole clip is filled first, as opaque painting requires; the tree is then drawn shifted
    // up by the scroll value.
    dc->fillRect(clip, palette().window());
    dc->setFont(font);
    if (root)
        root->Paint(*dc, -scrollBar->value(), clip, tools);
}

void CReadingsWnd::resizeEvent(QResizeEvent*)
{
    // The bar sits at the right edge at full height; the page size follows the height, so the
    // range is recomputed.
    const int barWidth = scrollBar->sizeHint().width();
    scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    UpdateScrollBar();
}

void CReadingsWnd::wheelEvent(QWheelEvent* event)
{
    // A positive delta scrolls up; the accumulator carries leftover units below 15 into the next
    // event.
    scrollBar->setValue(scrollBar->value() - wheel.Take(event->angleDelta().y()));
    update();
    event->accept();
}

void CReadingsWnd::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    if (const int k = splitters.Grab(p.x())) {
        // Grabbing the mouse keeps moves and the release arriving even outside the window. The
        // start position is kept for CancelDrag, and the direct mouseMoveEvent call moves the
        // splitter to the press point at once.
        grabMouse();
        dragStartPos = splitters.At(k);
        dragSplitter = k;
        mouseMoveEvent(event);
        return;
    }
    // The hit test uses content coordinates, y plus scroll; a true result recomputes the scroll
    // range and repaints.
    if (root && root->HitTest(p.x(), p.y() + scrollBar->value())) {
        UpdateScrollBar();
        update();
    }
}

void CReadingsWnd::mouseMoveEvent(QMouseEvent* event)
{
    const int px = event->position().toPoint().x();
    if (dragSplitter != 0) {
        splitters.Drag(dragSplitter, px, width());
        update();
    }
    // The resize cursor shows during a drag and while the pointer is within grabbing distance of a
    // splitter.
    if (dragSplitter != 0 || splitters.Grab(px) != 0)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void CReadingsWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release ends a drag that is in progress.
    if (event->button() != Qt::LeftButton || dragSplitter == 0)
        return;
    dragSplitter = 0;
    releaseMouse();
}

void CReadingsWnd::CancelDrag()
{
    if (dragSplitter == 0)
        return;
    // Puts the splitter back where the drag began; both Escape and losing focus lead here.
    splitters.At(dragSplitter) = dragStartPos;
    dragSplitter = 0;
    releaseMouse();
    update();
}

void CReadingsWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dragSplitter != 0) {
        CancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CReadingsWnd::focusOutEvent(QFocusEvent* event)
{
    CancelDrag();
    QWidget::focusOutEvent(event);
}

void CReadingsWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // Takes focus and accepts the event so it goes no further; no menu is shown.
    setFocus(Qt::OtherFocusReason);
    event->accept();
}

} // namespace readings
