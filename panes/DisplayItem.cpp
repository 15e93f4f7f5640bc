/*
 * Keeps a tree of rows (a root that draws nothing, groups with an expand box, value rows with
 * three columns), lays it out and paints it through an ItemWindow. Any structural or expansion
 * change calls RequestRecalc, which climbs to the root and lays out the whole tree from there,
 * unless a RecalcSessionLocker stored weakly in the root is alive; that locker's destructor then
 * does the single deferred layout. Layout gives every visible row its y and height; hidden rows
 * get height 0, which makes painting and cell invalidation skip them. Value rows with a
 * PullItemUpdater fetch their column texts while painting, and ResetColumn marks a column stale
 * and repaints it.
 */
#include "panes/DisplayItem.h"

#include "panes/CursorReadings.h"

#include <QPainter>
#include <QString>

#include <algorithm>

namespace readings {

namespace {

// The columns of a row shown by no window.
constexpr std::array<int, 3> defaultSplitters{100, 200, 300};

// Texts are not cut at their column's edge: the cell rectangle only places the line.
void DrawLine(QPainter& painter, int left, int top, const std::wstring& text)
{
    painter.drawText(QRect(left, top, 10000, DisplayItem::rowLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdWString(text));
}

} // namespace

RecalcSessionLocker::RecalcSessionLocker(const std::shared_ptr<DisplayItem>& root) : root(root)
{
}

RecalcSessionLocker::~RecalcSessionLocker()
{
    // The root may already be gone; otherwise the tree is laid out once, directly, because the
    // dying locker can no longer be reached through the root's session pointer.
    if (const std::shared_ptr<DisplayItem> tree = root.lock())
        tree->RecalcLayout(true);
}

DisplayItem::DisplayItem(ItemWindow* window, std::wstring name, int rowHeight, int childIndent, int headerHeight,
                         bool isGroup)
    : rowHeight(rowHeight), childIndent(childIndent), headerHeight(headerHeight), isGroup(isGroup),
      name(std::move(name)), window(window)
{
    // Only groups get an expand box, (2,2)-(13,13) relative to the row's corner; other rows keep a
    // null rectangle, and HitTest tests the box for groups only.
    if (isGroup)
        expandBox.setCoords(2, 2, 13, 13);
}

std::shared_ptr<DisplayItem> DisplayItem::CreateValueRow(ItemWindow* window, const std::wstring& name)
{
    // The constructor is private, so the row is built with new rather than make_shared; a value
    // row is one line high, with no header and no indent.
    return std::shared_ptr<DisplayItem>(new DisplayItem(window, name, rowLineHeight, 0, 0, false));
}

std::shared_ptr<DisplayItem> DisplayItem::CreateGroupRow(ItemWindow* window, const std::wstring& name)
{
    // A group's header is one line high, and its children are indented by one line height.
    return std::shared_ptr<DisplayItem>(
        new DisplayItem(window, name, rowLineHeight, rowLineHeight, rowLineHeight, true));
}

std::shared_ptr<DisplayItem> DisplayItem::CreateRoot(ItemWindow* window)
{
    // The root has no row height, header or indent, so its height is just the stacked heights of
    // its children.
    return std::shared_ptr<DisplayItem>(new DisplayItem(window, {}, 0, 0, 0, false));
}

void DisplayItem::InsertChild(const std::shared_ptr<DisplayItem>& child, std::size_t index)
{
    // weak_from_this needs this row to be owned by a shared pointer already, which the Create
    // functions ensure.
    child->parent = weak_from_this();
    // The index is clamped: with 3 children, index 7 appends the child as the fourth.
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())), child);
    RequestRecalc();
}

std::shared_ptr<DisplayItem> DisplayItem::GetChild(std::size_t index) const
{
    return index < children.size() ? children[index] : nullptr;
}

std::shared_ptr<DisplayItem> DisplayItem::GetRoot()
{
    // Climbs parent links recursively; a row whose parent is gone counts as the root.
    if (const std::shared_ptr<DisplayItem> up = parent.lock())
        return up->GetRoot();
    return shared_from_this();
}

std::shared_ptr<RecalcSessionLocker> DisplayItem::LockRecalc()
{
    const std::shared_ptr<DisplayItem> root = GetRoot();
    // A lock that is already held is shared, so nested callers extend one session and the tree is
    // laid out once, when the last holder lets go.
    if (std::shared_ptr<RecalcSessionLocker> live = root->session.lock())
        return live;
    auto locker = std::make_shared<RecalcSessionLocker>(root);
    root->session = locker;
    return locker;
}

void DisplayItem::RequestRecalc()
{
    const std::shared_ptr<DisplayItem> root = GetRoot();
    // While a session is open the request is dropped; the locker's destructor covers it.
    if (!root->session.expired())
        return;
    root->RecalcLayout(true);
}

void DisplayItem::RecalcLayout(bool visible)
{
    // A hidden row keeps its position but gets height 0, which InvalidateCell and Paint use to
    // skip it.
    if (!visible) {
        height = 0;
        return;
    }
    int c = y + headerHeight;
    int w = 0;
    // The root always shows its children; a value row or a collapsed group lays out only itself.
    // Example: an expanded group at y 0 with two value rows starts c at 14, gives the rows y 14
    // and 28, ends c at 42, so its height is 42.
    if (parent.expired() || (isGroup && expanded)) {
        for (const std::shared_ptr<DisplayItem>& child : children) {
            child->x = childIndent;
            child->y = c;
            child->RecalcLayout(true);
            c += child->height;
            w = std::max(w, child->width);
        }
    } else {
        // A value row takes one line; a collapsed group has already counted its header, so it
        // stays 14 high.
        if (headerHeight == 0)
            c += rowHeight;
        for (const std::shared_ptr<DisplayItem>& child : children)
            child->RecalcLayout(false);
    }
    // A value row without children ends with width 0.
    width = childIndent + w;
    height = c - y;
}

bool DisplayItem::HitTest(int px, int py)
{
    // The box is relative to the row, so it is moved to the row's tree position before the test.
    if (isGroup && expandBox.translated(x, y).contains(px, py)) {
        SetExpanded(!expanded);
        return true;
    }
    for (const std::shared_ptr<DisplayItem>& child : children) {
        if (child->HitTest(px, py)) {
            // A toggle anywhere below lays out the whole tree again from the root.
            RequestRecalc();
            return true;
        }
    }
    return false;
}

void DisplayItem::SetExpanded(bool open)
{
    // Setting the same state leaves layout and painting untouched.
    if (open == expanded)
        return;
    expanded = open;
    RequestRecalc();
}

void DisplayItem::SetColumnText(int column, const std::wstring& text)
{
    if (column < 1 || column > 3)
        return;
    columnText[column - 1] = text;
    InvalidateCell(column);
}

void DisplayItem::ResetColumn(int column)
{
    if (column < 1 || column > 3)
        return;
    // A row without an updater only repaints its stored text.
    if (updater)
        updater->Reset(column);
    InvalidateCell(column);
}

int DisplayItem::SplitterAt(int k) const
{
    // k must be 1 to 3, because it indexes the defaults directly.
    return window ? window->Splitter(k) : defaultSplitters[k - 1];
}

int DisplayItem::ClientWidth() const
{
    return window ? window->ClientWidth() : 0;
}

void DisplayItem::InvalidateCell(int column)
{
    // Without a window, or for a hidden row, there is nothing to repaint.
    if (!window || height == 0)
        return;
    // Example with splitters 100, 200, 300: column 2 covers x 201 to 299, and column 3 runs from
    // 301 to one less than the client width.
    const int left = SplitterAt(column) + 1;
    const int right = column < 3 ? SplitterAt(column + 1) : ClientWidth();
    // The tree y minus the scroll position gives the client y.
    const int top = y - window->ScrollPos();
    window->InvalidateClient(QRect(QPoint(left, top), QPoint(right - 1, top + height - 1)));
}

void DisplayItem::Paint(QPainter& painter, int offset, const QRect& clip, const PaintTools& tools)
{
    const int top = y + offset;
    const QRect band(QPoint(x, top), QPoint(std::max(x, ClientWidth()) - 1, top + height - 1));
    // A hidden row, or one outside the clip, returns before its children are painted; the children
    // of a visible group lie inside its band.
    if (height == 0 || !band.intersects(clip))
        return;
    // The root is neither a group nor has a parent, so it paints nothing of its own.
    if (isGroup)
        PaintGroup(painter, top, clip, tools);
    else if (parent.lock())
        PaintValue(painter, top, clip);
    // expanded starts true, so the root and value rows always recurse; only a collapsed group
    // stops here.
    if (expanded)
        for (const std::shared_ptr<DisplayItem>& child : children)
            child->Paint(painter, offset, clip, tools);
}

void DisplayItem::PaintGroup(QPainter& painter, int top, const QRect& clip, const PaintTools& tools)
{
    // The header band reaches across the clip horizontally and is one line high.
    const QRect header(QPoint(clip.left(), top), QPoint(x + clip.right(), top + rowHeight - 1));
    // The strip beside the children runs the group's full height, as wide as the expand box (x to
    // x+12).
    const QRect strip(QPoint(x, top), QPoint(x + expandBox.right() - 1, top + height - 1));
    painter.fillRect(header & clip, tools.groupBrush);
    painter.fillRect(strip & clip, tools.groupBrush);

    // Column lines are drawn only below the header, and only when the group is taller than its
    // header.
    if (height > rowHeight) {
        painter.setPen(tools.gridPen);
        for (int k = 1; k <= 3; ++k) {
            const int s = SplitterAt(k);
            if (clip.left() <= s && s <= clip.right())
                painter.drawLine(s, top + rowHeight, s, top + height - 1);
        }
    }

    // Black top and left edges and grey bottom and right edges frame a 10-pixel box; the
    // horizontal stroke alone is a minus, and the vertical stroke added when collapsed makes it a
    // plus.
    if (expandBox.translated(x, top).intersects(clip)) {
        const int left = x + 2;
        const int boxTop = top + 2;
        const int right = left + 10;
        const int bottom = boxTop + 10;
        painter.setPen(Qt::black);
        painter.drawLine(left, boxTop, right, boxTop);
        painter.drawLine(left, boxTop, left, bottom);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, boxTop, right, bottom);
        painter.setPen(Qt::black);
        painter.drawLine(x + 4, top + 7, x + 10, top + 7);
        if (!expanded)
            painter.drawLine(x + 7, top + 4, x + 7, top + 10);
    }

    // The name starts at x+15 (box right edge 13 plus 2); nameRect, ending before splitter 2, only
    // decides whether the clip touches it.
    const QRect nameRect(QPoint(x + 15, top), QPoint(SplitterAt(2) - 1, top + rowHeight - 1));
    if (!name.empty() && nameRect.intersects(clip)) {
        painter.setPen(Qt::black);
        DrawLine(painter, x + expandBox.right() + 2, top, name);
    }
}

void DisplayItem::PaintValue(QPainter& painter, int top, const QRect& clip)
{
    const int s1 = SplitterAt(1);
    const int s2 = SplitterAt(2);
    const int s3 = SplitterAt(3);
    painter.setPen(Qt::black);
    // The name is drawn only when the clip overlaps the area from x to splitter 1.
    if (!name.empty() && x <= clip.right() && clip.left() < s1)
        DrawLine(painter, x, top, name);
    const std::array<std::pair<int, int>, 3> columns{{{s1, s2}, {s2, s3}, {s3, ClientWidth()}}};
    for (int k = 1; k <= 3; ++k) {
        const auto [left, right] = columns[k - 1];
        if (!(left <= clip.right() && clip.left() < right))
            continue;
        // Pulled text is stored in columnText, so later paints reuse it until a Reset makes the
        // updater report the column as not current.
        if (updater && !updater->IsCurrent(k))
            columnText[k - 1] = updater->ColumnText(k);
        // Text starts 4 pixels right of the column's left edge.
        DrawLine(painter, left + 4, top, columnText[k - 1]);
    }
}

} // namespace readings
