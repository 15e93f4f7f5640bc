/*
 * Lays out a grid of at most two rows by two columns of views, with one vertical bar per row along
 * the right edge and one horizontal bar per column along the bottom, each shared by the views of
 * its row or column. panes_ is indexed [row][column]; rowAxis and columnAxis index count_, max_,
 * size_ and bars_, where size_ is the first pane's height or width when an axis has two panes.
 * Split and Delete change the grid, then reattach bars and relayout; a press on a split box or on
 * the gap starts a rubber-band track whose release splits, resizes or deletes.
 */
#include "platform/framework/Splitter.h"

#include "platform/framework/Document.h"
#include "platform/framework/View.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace platform {

namespace {

constexpr int splitGap = 6;   // thickness of the bar between panes
constexpr int boxLength = 8;  // the split boxes beside the scroll bars

// The bars of a row scroll vertically, those of a column horizontally.
Qt::Orientation BarOrientation(int axis)
{
    return axis == 0 ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

Splitter::Splitter(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button held, so the cursor can change over split boxes
    // and gaps.
    setMouseTracking(true);
}

Splitter::~Splitter() = default;

bool Splitter::CreateDynamic(int maxRows, int maxColumns, QSize minimumPane, const CreateContext& context)
{
    context_ = context;
    // Each axis allows one or two panes; 5 rows is clamped to 2, 0 to 1.
    max_[rowAxis] = std::clamp(maxRows, 1, 2);
    max_[columnAxis] = std::clamp(maxColumns, 1, 2);
    minimumPane_ = minimumPane;
    // count_ is set only after the first view exists, so a failed CreateView leaves no panes or
    // bars.
    View* first = context_.CreateView(this);
    if (!first)
        return false;
    panes_[0][0] = first;
    count_[rowAxis] = count_[columnAxis] = 1;
    bars_[rowAxis][0] = NewBar(rowAxis);
    bars_[columnAxis][0] = NewBar(columnAxis);
    AttachBars();
    Relayout();
    return true;
}

View* Splitter::GetPane(int row, int column) const
{
    // Cells outside the current grid give nullptr, not a stale slot.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return nullptr;
    return panes_[row][column];
}

ScrollBar* Splitter::GetScrollBar(Qt::Orientation orientation, int index) const
{
    if (index < 0 || index > 1)
        return nullptr;
    return bars_[orientation == Qt::Vertical ? rowAxis : columnAxis][index];
}

bool Splitter::SplitRow(int heightBefore)
{
    return Split(rowAxis, heightBefore);
}

bool Splitter::SplitColumn(int widthBefore)
{
    return Split(columnAxis, widthBefore);
}

void Splitter::DeleteRow(int row)
{
    Delete(rowAxis, row);
}

void Splitter::DeleteColumn(int column)
{
    Delete(columnAxis, column);
}

void Splitter::SplitAll()
{
    // Each axis below its maximum is split at half its extent less the gap: extent 406 gives 200,
    // the 6-pixel gap, then 200. Split still refuses sizes under the minimum.
    for (int axis : {rowAxis, columnAxis})
        if (count_[axis] < max_[axis])
            Split(axis, (Extent(axis) - splitGap) / 2);
}

QRect Splitter::PaneArea() const
{
    const int bar = BarThickness();
    // Panes get the widget less one bar thickness at the right and at the bottom, never negative.
    return QRect(0, 0, std::max(width() - bar, 0), std::max(height() - bar, 0));
}

QRect Splitter::RowSplitBox() const
{
    // An axis at its maximum shows no box; the empty rect fails hit tests, is not painted and
    // takes no room from the first bar.
    if (GetRowCount() >= GetMaxRowCount())
        return QRect();
    const int bar = BarThickness();
    // The row box sits at the top of the right-hand bar strip, boxLength high; the column box
    // likewise at the left of the bottom strip.
    return QRect(width() - bar, 0, bar, boxLength);
}

QRect Splitter::ColumnSplitBox() const
{
    if (GetColumnCount() >= GetMaxColumnCount())
        return QRect();
    const int bar = BarThickness();
    return QRect(0, height() - bar, boxLength, bar);
}

void Splitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void Splitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (const QRect& box : {RowSplitBox(), ColumnSplitBox()}) {
        if (box.isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = box;
        option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    }
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Only a press on a split box or a gap starts tracking; other left presses are ignored.
    tracking_ = HitTest(event->position().toPoint());
    if (tracking_ != Track::None)
        ShowTracker(event->position().toPoint());
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // While tracking, moves only move the rubber band and leave the cursor as it is.
    if (tracking_ != Track::None) {
        ShowTracker(point);
        return;
    }
    switch (HitTest(point)) {
    case Track::NewRow:
    case Track::RowBar: setCursor(Qt::SplitVCursor); break;
    case Track::NewColumn:
    case Track::ColumnBar: setCursor(Qt::SplitHCursor); break;
    case Track::None: unsetCursor(); break;
    }
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (tracking_ == Track::None || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    EndTracking(event->position().toPoint());
}

// A reference to the pane at index along axis and across on the other, so the same code moves rows
// or columns: for rowAxis it is panes_[index][across].
View*& Splitter::Cell(int axis, int index, int across)
{
    return axis == rowAxis ? panes_[index][across] : panes_[across][index];
}

int Splitter::Extent(int axis) const
{
    const QRect area = PaneArea();
    return axis == rowAxis ? area.height() : area.width();
}

int Splitter::Minimum(int axis) const
{
    return axis == rowAxis ? minimumPane_.height() : minimumPane_.width();
}

bool Splitter::Split(int axis, int before)
{
    const int across = 1 - axis;
    const int minimum = Minimum(axis);
    // Refused when there are no panes, the axis is at its maximum, or either pane would fall under
    // the minimum: extent 300, gap 6 and minimum 50 accept before from 50 to 244.
    if (count_[axis] == 0 || count_[axis] >= max_[axis] || before < minimum ||
        Extent(axis) - before - splitGap < minimum)
        return false;
    View* added[2] = {nullptr, nullptr};
    // One new view per row or column across; if one fails, the one already made is deleted and the
    // grid is left as it was.
    for (int j = 0; j < count_[across]; ++j) {
        if (!(added[j] = NewPane())) {
            delete added[0];
            return false;
        }
    }
    for (int j = 0; j < count_[across]; ++j)
        Cell(axis, 1, j) = added[j];
    // Views are placed, bars attached and the layout done before OnInitialUpdate runs, so each new
    // view starts at its final size with its bars.
    size_[axis] = before;
    count_[axis] = 2;
    bars_[axis][1] = NewBar(axis);
    AttachBars();
    Relayout();
    for (int j = 0; j < count_[across]; ++j)
        InitialisePane(added[j]);
    return true;
}

void Splitter::Delete(int axis, int index)
{
    // Only index 0 or 1 of an axis with two panes; a lone pane is never deleted.
    if (count_[axis] < 2 || index < 0 || index > 1)
        return;
    const int across = 1 - axis;
    for (int j = 0; j < count_[across]; ++j)
        delete Cell(axis, index, j);
    delete bars_[axis][index];
    // Deleting the first moves the second into slot 0, so the remaining panes and bar sit at index
    // 0.
    if (index == 0) {
        for (int j = 0; j < 2; ++j)
            Cell(axis, 0, j) = Cell(axis, 1, j);
        bars_[axis][0] = bars_[axis][1];
    }
    for (int j = 0; j < 2; ++j)
        Cell(axis, 1, j) = nullptr;
    bars_[axis][1] = nullptr;
    count_[axis] = 1;
    AttachBars();
    Relayout();
    ActivateSurvivor();
}

void Splitter::DragBar(int axis, int position)
{
    // Dragged to within a minimum pane of an edge: that pane goes.
    const int before = position - splitGap / 2;
    if (before < Minimum(axis))
        Delete(axis, 0);
    else if (Extent(axis) - before - splitGap < Minimum(axis))
        Delete(axis, 1);
    else {
        size_[axis] = before;
        Relayout();
    }
}

View* Splitter::NewPane()
{
    // The new pane shows the document the splitter shows now.
    CreateContext context = context_;
    // The document is read from the top-left pane; with no pane there, CreateView gets a null
    // document.
    context.document = panes_[0][0] ? panes_[0][0]->GetDocument() : nullptr;
    return context.CreateView(this);
}

void Splitter::InitialisePane(View* view)
{
    view->OnInitialUpdate();
    view->show();
}

ScrollBar* Splitter::NewBar(int axis)
{
    auto* bar = new ScrollBar(BarOrientation(axis), this);
    // The lambda carries the bar, so DispatchScroll knows which row or column it came from.
    connect(bar, &ScrollBar::scrolled, this,
            [this, bar](ScrollCode code, int trackPos) { DispatchScroll(bar, code, trackPos); });
    bar->show();
    return bar;
}

void Splitter::AttachBars()
{
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            // Each view gets its own row's vertical bar and its own column's horizontal bar.
            panes_[r][c]->AttachScrollBar(Qt::Vertical, bars_[rowAxis][r]);
            panes_[r][c]->AttachScrollBar(Qt::Horizontal, bars_[columnAxis][c]);
        }
    }
}

void Splitter::Relayout()
{
    if (count_[rowAxis] == 0)
        return;
    const int bar = BarThickness();
    int start[2][2];    // [axis][index]: top of a row, left of a column
    int length[2][2];   // its height or width
    for (int axis : {rowAxis, columnAxis}) {
        const int extent = Extent(axis);
        // After the widget shrinks, the split size is clamped so the second pane's length stays at
        // zero or above.
        if (count_[axis] == 2)
            size_[axis] = std::clamp(size_[axis], 0, std::max(extent - splitGap, 0));
        start[axis][0] = 0;
        length[axis][0] = count_[axis] == 2 ? size_[axis] : extent;
        // Extent 406 with size 200 gives the first pane at 0, length 200, and the second at 206,
        // length 200.
        start[axis][1] = size_[axis] + splitGap;
        length[axis][1] = extent - size_[axis] - splitGap;
    }
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            panes_[r][c]->setGeometry(start[columnAxis][c], start[rowAxis][r], length[columnAxis][c],
                                      length[rowAxis][r]);
    // The first bar of each kind leaves room for its split box.
    for (int r = 0; r < GetRowCount(); ++r) {
        // Only the first bar of each kind is shortened by its split box, and the box is empty once
        // the axis is full.
        const int boxed = r == 0 ? RowSplitBox().height() : 0;
        bars_[rowAxis][r]->setGeometry(Extent(columnAxis), start[rowAxis][r] + boxed, bar,
                                       std::max(length[rowAxis][r] - boxed, 0));
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int boxed = c == 0 ? ColumnSplitBox().width() : 0;
        bars_[columnAxis][c]->setGeometry(start[columnAxis][c] + boxed, Extent(rowAxis),
                                          std::max(length[columnAxis][c] - boxed, 0), bar);
    }
    update();
}

void Splitter::DispatchScroll(ScrollBar* bar, ScrollCode code, int trackPos)
{
    std::vector<View*> views;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (bar == bars_[columnAxis][c] || bar == bars_[rowAxis][r])
                views.push_back(panes_[r][c]);
    // Every view of the row or column scrolls from the same starting position.
    const int start = bar->GetScrollPos();
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (i > 0)
            bar->SetScrollPos(start);
        if (bar->orientation() == Qt::Horizontal)
            views[i]->OnHScroll(code, trackPos);
        else
            views[i]->OnVScroll(code, trackPos);
    }
}

void Splitter::ActivateSurvivor()
{
    // After a delete, the top-left pane becomes the frame's active view if the frame has none.
    MdiChild* frame = panes_[0][0] ? panes_[0][0]->GetParentFrame() : nullptr;
    if (frame && !frame->GetActiveView())
        frame->SetActiveView(panes_[0][0]);
}

Splitter::Track Splitter::HitTest(QPoint point) const
{
    if (RowSplitBox().contains(point))
        return Track::NewRow;
    if (ColumnSplitBox().contains(point))
        return Track::NewColumn;
    // The gap runs from size_ to size_ + splitGap - 1, the same span Relayout leaves between
    // panes.
    const int row = size_[rowAxis];
    if (GetRowCount() == 2 && point.y() >= row && point.y() < row + splitGap)
        return Track::RowBar;
    const int column = size_[columnAxis];
    if (GetColumnCount() == 2 && point.x() >= column && point.x() < column + splitGap)
        return Track::ColumnBar;
    return Track::None;
}

void Splitter::ShowTracker(QPoint point)
{
    if (!tracker_)
        tracker_ = new QRubberBand(QRubberBand::Line, this);
    const QRect area = PaneArea();
    // The line is clamped to the pane area and centred on the pointer, across the whole widget.
    if (tracking_ == Track::NewRow || tracking_ == Track::RowBar)
        tracker_->setGeometry(0, std::clamp(point.y(), 0, area.height()) - splitGap / 2, width(), splitGap);
    else
        tracker_->setGeometry(std::clamp(point.x(), 0, area.width()) - splitGap / 2, 0, splitGap, height());
    tracker_->raise();
    tracker_->show();
}

void Splitter::EndTracking(QPoint point)
{
    const Track track = tracking_;
    tracking_ = Track::None;
    if (tracker_)
        tracker_->hide();
    switch (track) {
    // A new split takes the pointer as the centre of the gap, as DragBar does.
    case Track::NewRow: Split(rowAxis, point.y() - splitGap / 2); break;
    case Track::NewColumn: Split(columnAxis, point.x() - splitGap / 2); break;
    case Track::RowBar: DragBar(rowAxis, point.y()); break;
    case Track::ColumnBar: DragBar(columnAxis, point.x()); break;
    case Track::None: break;
    }
}

int Splitter::BarThickness() const
{
    // The bar thickness comes from the style's scroll bar extent, so panes, bars and boxes follow
    // the style.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

} // namespace platform
