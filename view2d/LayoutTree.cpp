/*
 * Shows the LayoutTreeModel's items in a QTreeWidget and carries out the model's drags and
 * context-menu commands. Each widget item keeps a raw pointer to its model item, so after any
 * change that can move or delete items the widget tree is thrown away and rebuilt from the model.
 * A drag starts either from a left press moved past the drag distance or from a "New" menu
 * command. While it lasts, the mouse is grabbed, a floating label follows the pointer, and the row
 * under the pointer becomes the model's drop target. A click, a release or Escape ends the drag
 * through FinishDrag.
 */
#include "view2d/LayoutTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace view2d {

using Item = LayoutTreeModel::Item;

namespace {
// Role under which each widget item stores its model item's address as a quintptr; ModelItem reads
// it back.
constexpr int itemRole = Qt::UserRole + 1;
// The drag image sits this far right of and below the pointer.
constexpr int dragImageOffset = 15;
}  // namespace

LayoutTree::LayoutTree(const logger::RecordSet* recordSet, QWidget* parent) : QTreeWidget(parent), model_(recordSet)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setMouseTracking(true);
    setExpandsOnDoubleClick(false);
    // clear() and the reselection in Rebuild also change the selection, so only changes made
    // outside rebuilding and dragging are reported.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!rebuilding_ && !model_.Dragging())
            emit selectionShown();
    });
}

LayoutTree::~LayoutTree() = default;

void LayoutTree::Rebuild()
{
    // Read before clear() destroys the widget items, then selected again once new ones exist; when
    // that item is no longer in the model's tree, the selection ends up empty.
    const Item* selected = SelectedItem();
    rebuilding_ = true;
    // The highlight belonged to widget items about to be destroyed, and the new items carry no
    // highlight colours.
    highlighted_ = nullptr;
    clear();
    AddItems(nullptr, model_.TopLevel());
    expandAll();
    // Reset before SelectItem, so restoring a selection into the emptied tree does emit
    // selectionShown when no drag is running.
    rebuilding_ = false;
    SelectItem(selected);
}

void LayoutTree::AddItems(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<Item>>& items)
{
    for (const auto& item : items) {
        auto* widgetItem = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        widgetItem->setText(0, QString::fromStdString(item->text));
        // Each widget item points at the model's item rather than a copy, so it must not outlive
        // that item; this is why deleting clears the widgets first.
        widgetItem->setData(0, itemRole, QVariant::fromValue(quintptr(item.get())));
        AddItems(widgetItem, item->children);
    }
}

Item* LayoutTree::ModelItem(const QTreeWidgetItem* item) const
{
    // An item without this role reads as 0, which gives a null model item.
    return item ? reinterpret_cast<Item*>(item->data(0, itemRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* LayoutTree::WidgetItem(const Item* item) const
{
    if (!item)
        return nullptr;
    // Linear search over every widget item in tree order, run for each highlight change, text
    // update and selection; const_cast only because the iterator takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<LayoutTree*>(this)); *it; ++it)
        if (ModelItem(*it) == item)
            return *it;
    return nullptr;
}

Item* LayoutTree::SelectedItem() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? nullptr : ModelItem(selected.front());
}

void LayoutTree::SelectItem(const Item* item)
{
    QTreeWidgetItem* widgetItem = WidgetItem(item);
    if (widgetItem) {
        setCurrentItem(widgetItem);
        widgetItem->setSelected(true);
    } else {
        // A null item, or one with no widget item, leaves nothing selected and no current item.
        clearSelection();
        setCurrentItem(nullptr);
    }
}

void LayoutTree::UpdateText(const Item* item)
{
    if (QTreeWidgetItem* widgetItem = WidgetItem(item))
        widgetItem->setText(0, QString::fromStdString(item->text));
}

Item* LayoutTree::ItemAt(const QPoint& viewportPos) const
{
    return ModelItem(itemAt(viewportPos));
}

// --- dragging ---------------------------------------------------------------------------

void LayoutTree::BeginExternalDrag(std::vector<DragEntry> entries)
{
    model_.BeginExternalDrag(std::move(entries));
    // The model records the entries first so that DragText can list their labels, one per line.
    StartDrag(QString::fromStdString(model_.DragText()));
}

void LayoutTree::StartDrag(const QString& text)
{
    // Empty lines, from entries that have no label, are left out of the drag image.
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // A parentless tool-tip window can float anywhere on screen; it is owned by dragImage_ and
    // destroyed in FinishDrag.
    dragImage_ = std::make_unique<QLabel>(lines.join('\n'), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // Ignoring the mouse keeps the label from catching clicks, since it sits near the pointer.
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->setAttribute(Qt::WA_ShowWithoutActivating);
    dragImage_->setFont(font());
    QPalette palette = dragImage_->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::Text));
    dragImage_->setPalette(palette);
    dragImage_->adjustSize();
    dragImage_->move(QCursor::pos() + QPoint(dragImageOffset, dragImageOffset));
    dragImage_->show();
    // From here every mouse event goes to the viewport, even with no button held or the pointer
    // outside, until FinishDrag releases the grab.
    viewport()->grabMouse();
    // Sets the first drop target and cursor at once, without waiting for a move.
    FollowMouse(viewport()->mapFromGlobal(QCursor::pos()));
}

void LayoutTree::FollowMouse(const QPoint& viewportPos)
{
    if (dragImage_)
        dragImage_->move(viewport()->mapToGlobal(viewportPos) + QPoint(dragImageOffset, dragImageOffset));
    Item* target = ItemAt(viewportPos);
    // Only a change of target touches the model and the highlight, since SetDropHighlight searches
    // the whole tree.
    if (target != model_.DropTarget()) {
        model_.SetDropTarget(target);
        SetDropHighlight(target);
    }
    // The cursor shows whether a drop here would be accepted; Drop checks DropAllowed again
    // itself.
    viewport()->setCursor(model_.DropAllowed() ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

void LayoutTree::SetDropHighlight(const Item* item)
{
    // Clearing both roles restores the default colours of the previous target.
    if (QTreeWidgetItem* old = WidgetItem(highlighted_)) {
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    highlighted_ = item;
    if (QTreeWidgetItem* now = WidgetItem(item)) {
        now->setBackground(0, palette().brush(QPalette::Highlight));
        now->setForeground(0, palette().brush(QPalette::HighlightedText));
    }
}

// The row is split as if its text starts with XVariableLabel followed by " x ": a point left of
// the middle of " x " picks the X variable, anything else the Y variable. Example: text starting
// at 20, an X label 30 pixels wide and " x " 12 wide give split = 20 + 30 + 6 = 56; x = 40 is the
// X part, while x = 60, or any point past the text's end, is not. A point at or left of the text
// start, such as the branch area, counts as the X part.
bool LayoutTree::OnXPart(const Item* leaf, const QPoint& viewportPos) const
{
    const LayoutTreeModel::Item* item = leaf;
    QTreeWidgetItem* widgetItem = WidgetItem(item);
    // The const_cast is there only because DescriptionOf is non-const; the description is just
    // read.
    const DrawDesc* desc = const_cast<LayoutTreeModel&>(model_).DescriptionOf(leaf);
    if (!widgetItem || !desc)
        return false;
    const QFontMetrics metrics(font());
    const QRect row = visualItemRect(widgetItem);
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int left = row.left() + textMargin;
    const int right = left + metrics.horizontalAdvance(widgetItem->text(0));
    const int x = viewportPos.x();
    const int split = left + metrics.horizontalAdvance(QString::fromStdString(XVariableLabel(*desc)))
                      + metrics.horizontalAdvance(QStringLiteral(" x ")) / 2;
    return x <= left || (x < right && x < split);
}

void LayoutTree::FinishDrag(bool drop, const QPoint& viewportPos)
{
    // The grab, cursor, image and highlight go away before the model changes, whether the drag
    // drops or is cancelled.
    viewport()->releaseMouse();
    viewport()->unsetCursor();
    dragImage_.reset();
    SetDropHighlight(nullptr);
    if (!drop) {
        model_.CancelDrag();
        return;
    }
    const Item* target = model_.DropTarget();
    // Only a leaf can be split into X and Y parts; the model uses this flag only for leaves in XY
    // mode.
    const bool onX = target && target->IsLeaf() && OnXPart(target, viewportPos);
    Item* select = model_.Drop(onX);
    // Null means nothing was placed, so the widgets stay as they are.
    if (!select)
        return;
    Rebuild();
    // Selected afresh, so that the data browser shows the item even when it was selected.
    clearSelection();
    SelectItem(select);
}

void LayoutTree::mousePressEvent(QMouseEvent* event)
{
    if (model_.Dragging()) {
        // A drag from the context menu has no button held: the next click drops it.
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
            // Qt sends a context-menu event after a right press; this flag keeps that menu from
            // opening over the drop. Presses of other buttons during a drag are swallowed.
            droppedByRightPress_ = event->button() == Qt::RightButton;
            FinishDrag(true, event->position().toPoint());
        }
        return;
    }
    droppedByRightPress_ = false;
    // The base class updates the selection before the item under the press is read.
    QTreeWidget::mousePressEvent(event);
    Item* hit = ItemAt(event->position().toPoint());
    // Only a left press can start a drag, and pressPos_ is where the drag distance is measured
    // from.
    pressedItem_ = event->button() == Qt::LeftButton ? hit : nullptr;
    pressPos_ = event->position().toPoint();
    // A left click on empty space empties both the selection and the current item.
    if (!hit && event->button() == Qt::LeftButton) {
        clearSelection();
        setCurrentItem(nullptr);
    }
}

void LayoutTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // During a drag, moves only update the target; the base class is skipped, so selection and
    // hover stay as they are.
    if (model_.Dragging()) {
        FollowMouse(pos);
        return;
    }
    // Example: with a drag distance of 10, a move of (6, 5) from the press starts a drag, since 6
    // + 5 = 11. pressedItem_ is cleared, so one press starts at most one drag.
    if (pressedItem_ && (event->buttons() & Qt::LeftButton)
        && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        Item* item = pressedItem_;
        pressedItem_ = nullptr;
        model_.BeginInternalDrag(item);
        StartDrag(QString::fromStdString(item->text));
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void LayoutTree::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends this press's chance to start a drag.
    pressedItem_ = nullptr;
    if (model_.Dragging()) {
        // Left release drops and right release cancels. A drag started from the menu already ended
        // on its press, so that press's release comes after Dragging() is false.
        if (event->button() == Qt::LeftButton)
            FinishDrag(true, event->position().toPoint());
        else if (event->button() == Qt::RightButton)
            FinishDrag(false, event->position().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void LayoutTree::keyPressEvent(QKeyEvent* event)
{
    if (model_.Dragging() && event->key() == Qt::Key_Escape) {
        // The position is not used when nothing is dropped.
        FinishDrag(false, {});
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// --- context menu -------------------------------------------------------------------------

bool LayoutTree::CommandEnabled(int command, const Item* menuItem) const
{
    // The "New" commands only start a drag, so they are always offered; the drop decides whether
    // the new node fits anywhere.
    switch (command) {
    case cmdNewDivide:
    case cmdNewJoin:
    case cmdNewJoinEqualScale:
    case cmdNewXY: return true;
    case cmdToDivide: return LayoutTreeModel::CanChangeType(menuItem, NodeDivide);
    case cmdToJoin: return LayoutTreeModel::CanChangeType(menuItem, NodeJoin);
    case cmdToJoinEqualScale: return LayoutTreeModel::CanChangeType(menuItem, NodeJoinEqualScale);
    case cmdDelete: return menuItem != nullptr;
    default: return false;
    }
}

void LayoutTree::RunCommand(int command, Item* menuItem)
{
    if (!CommandEnabled(command, menuItem))
        return;
    switch (command) {
    // These return before Rebuild, because the model changes only when the drag is dropped.
    case cmdNewDivide: BeginExternalDrag({{EntryNode, EntryDivide}}); return;
    case cmdNewJoin: BeginExternalDrag({{EntryNode, EntryJoin}}); return;
    case cmdNewJoinEqualScale: BeginExternalDrag({{EntryNode, EntryJoinEqualScale}}); return;
    case cmdNewXY: BeginExternalDrag({{EntryNode, EntryXY}}); return;
    case cmdToDivide: model_.ChangeType(menuItem, NodeDivide); break;
    case cmdToJoin: model_.ChangeType(menuItem, NodeJoin); break;
    case cmdToJoinEqualScale: model_.ChangeType(menuItem, NodeJoinEqualScale); break;
    case cmdDelete:
        // The widget items point at model items: none may outlive the one deleted.
        clearSelection();
        setCurrentItem(nullptr);
        clear();
        model_.Delete(menuItem);
        break;
    default: return;
    }
    // The tree is rebuilt, and selectionShown is emitted even when the selection is unchanged, so
    // listeners see the changed item.
    Rebuild();
    emit selectionShown();
}

void LayoutTree::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu during a drag, nor right after a right press that dropped one; the flag is used
    // once.
    if (model_.Dragging() || droppedByRightPress_) {
        droppedByRightPress_ = false;
        return;
    }
    // When nothing is under the pointer, the menu acts on the selected item, which may also be
    // null.
    Item* menuItem = ItemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (menuItem)
        SelectItem(menuItem);
    else
        menuItem = SelectedItem();

    QMenu menu(this);
    struct Entry {
        int command;
        const char* text;
    };
    // Entries without text stand for separators.
    const Entry entries[] = {
        {cmdNewDivide, "Divide"},
        {cmdNewJoin, "Join"},
        {cmdNewJoinEqualScale, "Join equal scale"},
        {cmdNewXY, "X-Y"},
        {0, nullptr},
        {cmdToDivide, "Change type to Divide"},
        {cmdToJoin, "Change type to Join"},
        {cmdToJoinEqualScale, "Change type to Join equal scale"},
        {0, nullptr},
        {cmdDelete, "Delete"},
    };
    for (const Entry& entry : entries) {
        if (!entry.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(entry.text));
        // The command id is carried in the action's data, so the chosen action leads back to it.
        action->setData(entry.command);
        action->setEnabled(CommandEnabled(entry.command, menuItem));
    }
    QAction* chosen = menu.exec(event->globalPos());
    // A dismissed menu returns null and nothing runs; RunCommand checks the enabled state again.
    if (chosen)
        RunCommand(chosen->data().toInt(), menuItem);
}

}  // namespace view2d
