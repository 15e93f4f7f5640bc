#pragma once

#include "view2d/LayoutTreeModel.h"

#include <QTreeWidget>

#include <memory>

class QLabel;

namespace view2d {

// The data browser's layout tree: shows a LayoutTreeModel and turns the user's mouse into
// its drags. A drag is followed by hand with the mouse grabbed, not by QDrag, because a
// drag begun from the context menu has no button held and ends with the next click.
class LayoutTree : public QTreeWidget {
    Q_OBJECT
public:
    // Commands of the context menu.
    static constexpr int cmdNewDivide = 32858;
    static constexpr int cmdNewJoin = 32860;
    static constexpr int cmdNewJoinEqualScale = 32861;
    static constexpr int cmdNewXY = 32914;
    static constexpr int cmdToDivide = 32865;
    static constexpr int cmdToJoin = 32867;
    static constexpr int cmdToJoinEqualScale = 32869;
    static constexpr int cmdDelete = 32863;

    LayoutTree(const logger::RecordSet* recordSet, QWidget* parent = nullptr);
    ~LayoutTree() override;

    LayoutTreeModel& Model() { return model_; }
    // Shows the model again after the data browser changed it.
    void Rebuild();

    LayoutTreeModel::Item* SelectedItem() const;
    void SelectItem(const LayoutTreeModel::Item* item);
    QTreeWidgetItem* WidgetItem(const LayoutTreeModel::Item* item) const;
    // Refreshes the text of one item from the model.
    void UpdateText(const LayoutTreeModel::Item* item);

    void BeginExternalDrag(std::vector<DragEntry> entries);
    // What the context menu offers for the item (enabled state by command).
    bool CommandEnabled(int command, const LayoutTreeModel::Item* menuItem) const;
    // Runs a context-menu command on menuItem (as the menu does).
    void RunCommand(int command, LayoutTreeModel::Item* menuItem);

signals:
    // The selection changed outside of a drag.
    void selectionShown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddItems(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<LayoutTreeModel::Item>>& items);
    LayoutTreeModel::Item* ModelItem(const QTreeWidgetItem* item) const;
    LayoutTreeModel::Item* ItemAt(const QPoint& viewportPos) const;
    void StartDrag(const QString& text);
    void FollowMouse(const QPoint& viewportPos);
    void FinishDrag(bool drop, const QPoint& viewportPos);
    bool OnXPart(const LayoutTreeModel::Item* leaf, const QPoint& viewportPos) const;
    void SetDropHighlight(const LayoutTreeModel::Item* item);

    LayoutTreeModel model_;
    std::unique_ptr<QLabel> dragImage_;
    const LayoutTreeModel::Item* highlighted_ = nullptr;
    LayoutTreeModel::Item* pressedItem_ = nullptr;
    QPoint pressPos_;
    bool rebuilding_ = false;
    bool droppedByRightPress_ = false;  // that press's context menu is not shown
};

}  // namespace view2d
