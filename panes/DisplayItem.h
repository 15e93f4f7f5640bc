#pragma once

#include "panes/ReadingListener.h"

#include <QBrush>
#include <QPen>
#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace readings {

class PullItemUpdater;

// What a row needs of the window that shows it: the column edges, the scroll position and a
// way to have cells repainted. The readings window implements it; a row made without one
// (tests, the catalogue's listeners) paints with the default columns and invalidates nothing.
class ItemWindow {
public:
    virtual int Splitter(int k) const = 0;   // left edge of value column k (1 to 3)
    virtual int ClientWidth() const = 0;
    virtual int ScrollPos() const = 0;
    // Client coordinates; repaint without erase.
    virtual void InvalidateClient(const QRect& rect) = 0;

protected:
    ~ItemWindow() = default;
};

// The pens and brushes a tree paints with, made once by the window.
struct PaintTools {
    QBrush groupBrush;   // group header band and its left strip
    QPen gridPen;        // column lines beside the rows of an open group
};

class DisplayItem;

// While one is alive, layout requests on its tree do nothing; the last holder letting it go
// lays the tree out once.
class RecalcSessionLocker {
public:
    explicit RecalcSessionLocker(const std::shared_ptr<DisplayItem>& root);
    ~RecalcSessionLocker();
    RecalcSessionLocker(const RecalcSessionLocker&) = delete;
    RecalcSessionLocker& operator=(const RecalcSessionLocker&) = delete;

private:
    std::weak_ptr<DisplayItem> root;
};

// One row of the readings tree: the root (draws nothing), a group row with an expand box, or a
// value row with a name and three value columns. Positions are tree coordinates: origin at the
// root's top-left corner, y downward. Always held by shared pointer.
class DisplayItem : public ReadingListener, public std::enable_shared_from_this<DisplayItem> {
public:
    static constexpr int rowLineHeight = 14;

    static std::shared_ptr<DisplayItem> CreateValueRow(ItemWindow* window, const std::wstring& name);
    static std::shared_ptr<DisplayItem> CreateGroupRow(ItemWindow* window, const std::wstring& name);
    static std::shared_ptr<DisplayItem> CreateRoot(ItemWindow* window);

    // Positions past the end append.
    void InsertChild(const std::shared_ptr<DisplayItem>& child, std::size_t index);
    std::shared_ptr<DisplayItem> GetChild(std::size_t index) const;
    std::size_t ChildCount() const { return children.size(); }
    std::shared_ptr<DisplayItem> GetRoot();

    std::shared_ptr<RecalcSessionLocker> LockRecalc();
    void RequestRecalc();
    void RecalcLayout(bool visible);

    // Toggles the group whose expand box holds the point; true when one was toggled.
    bool HitTest(int px, int py);
    void SetExpanded(bool open);

    // Column 1 to 3; repaints the cell.
    void SetColumnText(int column, const std::wstring& text) override;
    // Forgets the plot value behind column k so it is computed at the next paint.
    void ResetColumn(int column);

    // offset: added to y (minus the scroll position); clip in client coordinates.
    void Paint(QPainter& painter, int offset, const QRect& clip, const PaintTools& tools);

    void SetUpdater(std::shared_ptr<PullItemUpdater> pullUpdater) { updater = std::move(pullUpdater); }
    const std::shared_ptr<PullItemUpdater>& Updater() const { return updater; }

    int X() const { return x; }
    int Y() const { return y; }
    int Width() const { return width; }
    int Height() const { return height; }
    bool IsGroup() const { return isGroup; }
    bool IsExpanded() const { return expanded; }
    const std::wstring& Name() const { return name; }
    const std::wstring& ColumnText(int column) const { return columnText.at(column - 1); }

    DisplayItem(const DisplayItem&) = delete;
    DisplayItem& operator=(const DisplayItem&) = delete;

private:
    DisplayItem(ItemWindow* window, std::wstring name, int rowHeight, int childIndent, int headerHeight,
                bool isGroup);
    int SplitterAt(int k) const;
    int ClientWidth() const;
    void InvalidateCell(int column);
    void PaintGroup(QPainter& painter, int top, const QRect& clip, const PaintTools& tools);
    void PaintValue(QPainter& painter, int top, const QRect& clip);

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rowHeight;
    int childIndent;
    int headerHeight;
    bool isGroup;
    bool expanded = true;
    QRect expandBox;   // relative to the row's corner; null for rows without one
    std::vector<std::shared_ptr<DisplayItem>> children;
    std::wstring name;
    std::array<std::wstring, 3> columnText;
    std::weak_ptr<DisplayItem> parent;
    ItemWindow* window;
    std::shared_ptr<PullItemUpdater> updater;
    std::weak_ptr<RecalcSessionLocker> session;
};

} // namespace readings
