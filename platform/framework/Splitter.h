#pragma once

// A dynamic splitter: up to 2 rows by 2 columns of views of one document, with one
// horizontal scroll bar per column and one vertical scroll bar per row, shared by the views
// of that column or row. A split box at the top of the vertical bar and at the left of the
// horizontal bar is dragged into the window to split it; a split bar dragged to the edge
// (closer than the minimum pane size) removes that row or column again. New panes are
// views of the frame's template class on the same document, given their initial update.
//
// A scroll action on a shared bar goes to every view of its column (row) in turn, each
// starting from the same bar position, as View::OnHScroll / OnVScroll.

#include "platform/framework/MdiChild.h"
#include "platform/framework/ScrollBar.h"

#include <QSize>
#include <QWidget>

class QRubberBand;

namespace platform {

class View;

class Splitter : public QWidget {
    Q_OBJECT
public:
    explicit Splitter(QWidget* parent = nullptr);
    ~Splitter() override;

    // Makes the first pane with context; false when no view could be made.
    bool CreateDynamic(int maxRows, int maxColumns, QSize minimumPane, const CreateContext& context);

    int GetRowCount() const { return count_[rowAxis]; }
    int GetColumnCount() const { return count_[columnAxis]; }
    int GetMaxRowCount() const { return max_[rowAxis]; }
    int GetMaxColumnCount() const { return max_[columnAxis]; }
    View* GetPane(int row, int column) const;
    ScrollBar* GetScrollBar(Qt::Orientation orientation, int index) const;

    // Splits at that many pixels from the top (left) of the pane area; false when the
    // splitter has its maximum already or the position leaves a pane below the minimum.
    bool SplitRow(int heightBefore);
    bool SplitColumn(int widthBefore);
    // Removes a row (column) and its views; the last one stays.
    void DeleteRow(int row);
    void DeleteColumn(int column);
    // Splits into the maximum at the middle (the Split command).
    void SplitAll();

    // Pane area (the client less the scroll bars) and the boxes that start a split.
    QRect PaneArea() const;
    QRect RowSplitBox() const;
    QRect ColumnSplitBox() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Track { None, NewRow, NewColumn, RowBar, ColumnBar };
    // Rows are stacked along the vertical axis, columns along the horizontal one; each
    // operation is written once for an axis.
    static constexpr int rowAxis = 0;
    static constexpr int columnAxis = 1;

    View*& Cell(int axis, int index, int across);
    int Extent(int axis) const;
    int Minimum(int axis) const;
    bool Split(int axis, int before);
    void Delete(int axis, int index);
    void DragBar(int axis, int position);
    View* NewPane();
    void InitialisePane(View* view);
    ScrollBar* NewBar(int axis);
    void AttachBars();
    void Relayout();
    void DispatchScroll(ScrollBar* bar, ScrollCode code, int trackPos);
    void ActivateSurvivor();
    Track HitTest(QPoint point) const;
    void ShowTracker(QPoint point);
    void EndTracking(QPoint point);
    int BarThickness() const;

    CreateContext context_;
    QSize minimumPane_{10, 10};
    int max_[2] = {1, 1};
    int count_[2] = {0, 0};
    int size_[2] = {0, 0};   // height of row 0, width of column 0, when split
    View* panes_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};   // [row][column]
    ScrollBar* bars_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};   // vertical per row, horizontal per column
    Track tracking_ = Track::None;
    QRubberBand* tracker_ = nullptr;
};

} // namespace platform
