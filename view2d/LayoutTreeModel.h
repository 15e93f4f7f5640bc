#pragma once

#include "view2d/DrawTreeNode.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace logger {
class RecordSet;
}

namespace view2d {

// What an external drag carries into the layout tree.
enum DragEntryKind : int { EntryNode = 0, EntryVariable = 1 };
// Values of node entries.
enum NodeEntry : int { EntryDivide = 0, EntryJoin = 1, EntryJoinEqualScale = 2, EntryXY = 3 };

struct DragEntry {
    int kind = EntryNode;
    int value = 0;  // NodeEntry, or the variable index
};

// The layout being edited in the data browser, with the editing rules and the drag state,
// free of widgets: the tree control shows it and feeds it the user's mouse actions.
//
// Items mirror the tree control's items: item data 0 Divide, 1 Join, 2 Join (equal scale);
// 4 or more is a leaf, and is the key of its description. Top-level items have no parent.
class LayoutTreeModel {
public:
    static constexpr int dataDivide = 0;
    static constexpr int dataJoin = 1;
    static constexpr int dataJoinEqualScale = 2;
    static constexpr int firstLeafKey = 4;

    struct Item {
        int data = dataDivide;
        std::string text;
        Item* parent = nullptr;  // null at the top level
        std::vector<std::unique_ptr<Item>> children;

        bool IsLeaf() const { return data >= firstLeafKey; }
        bool IsInternal() const { return data >= dataDivide && data <= dataJoinEqualScale; }
        bool IsJoin() const { return data == dataJoin || data == dataJoinEqualScale; }
    };

    explicit LayoutTreeModel(const logger::RecordSet* recordSet) : recordSet_(recordSet) {}
    LayoutTreeModel(const LayoutTreeModel&) = delete;
    LayoutTreeModel& operator=(const LayoutTreeModel&) = delete;

    // --- items and descriptions -----------------------------------------------------
    const std::vector<std::unique_ptr<Item>>& TopLevel() const { return topLevel_; }
    bool Empty() const { return topLevel_.empty(); }
    // The children of an item, or the top level for null.
    const std::vector<std::unique_ptr<Item>>& ChildrenOf(const Item* parent) const;

    std::map<int, DrawDesc>& Descriptions() { return descriptions_; }
    const std::map<int, DrawDesc>& Descriptions() const { return descriptions_; }
    // The description of a leaf; null for internal items.
    DrawDesc* DescriptionOf(const Item* item);
    int NextKey() const { return nextKey_; }

    // Removes every item and description; the key counter goes on counting.
    void Clear();
    // Adds the layout's root at the top level; an empty layout gives a lone Divide.
    void Fill(const Layout& layout);
    // The layout of the first top-level item (further ones are not part of a layout);
    // empty when there is none.
    Layout Build() const;

    // --- editing ----------------------------------------------------------------------
    // Whether the context menu offers changing item to the node type (NodeDivide ...).
    static bool CanChangeType(const Item* item, int nodeType);
    void ChangeType(Item* item, int nodeType);
    void Delete(Item* item);

    // (left free, right free): the sides of the value axis that no leaf of the Join levels
    // at and above item holds (item itself not counted; with stopAtItem, its own level is
    // looked at only up to it).
    std::pair<bool, bool> FreeAxisSides(const Item* item, bool stopAtItem) const;
    // Gives up sides that leaves earlier in their Join levels already hold.
    void ResolveAxisSides(Item* item);
    // Takes the leaf's side from its siblings (not under a Divide).
    void ReleaseSiblingSides(Item* leaf);

    // --- dragging ---------------------------------------------------------------------
    bool Dragging() const { return dragging_; }
    bool ExternalDrag() const { return externalDrag_; }
    const Item* DragItem() const { return dragItem_; }
    Item* DropTarget() const { return dropTarget_; }
    const std::vector<DragEntry>& DragEntries() const { return dragEntries_; }

    void BeginInternalDrag(Item* item);
    void BeginExternalDrag(std::vector<DragEntry> entries);
    // The labels of the dragged entries, one a line.
    std::string DragText() const;
    void SetDropTarget(Item* target) { dropTarget_ = target; }
    // Whether dropping on the current target would change the layout.
    bool DropAllowed() const;
    // Ends the drag and applies it where allowed. onXPart says whether the pointer is on
    // the X part of an X-Y leaf's text. Returns the item to select afresh, or null.
    Item* Drop(bool onXPart);
    void CancelDrag();

    static std::string EntryLabel(const DragEntry& entry, const logger::RecordSet* recordSet);

private:
    std::vector<std::unique_ptr<Item>>& MutableChildrenOf(Item* parent);
    Item* Insert(Item* parent, std::size_t position, std::unique_ptr<Item> item);
    std::unique_ptr<Item> Detach(Item* item);
    static std::size_t PositionOf(const Item* item, const std::vector<std::unique_ptr<Item>>& siblings);
    static bool IsSelfOrDescendant(const Item* item, const Item* ancestor);
    static bool IsLastChild(const Item* item, const std::vector<std::unique_ptr<Item>>& siblings);
    static bool MoveAllowed(const Item* item, const Item* reference);
    bool EntriesFitUnder(const Item* parent) const;
    // Where an internal drag without a target would go: the item's parent, or its
    // grandparent when it is the last child; null when there is none.
    const Item* ParentForDropOnEmptySpace(const Item* item) const;
    void FillNode(Item* parent, const DrawTreeNode& node);
    void BuildNode(const Item& item, DrawTreeNode& node) const;
    Item* InsertEntries(Item* parent, std::size_t position);
    Item* AssignVariables(Item* leaf, bool onXPart);
    Item* MoveDragItem();
    void EndDrag();

    const logger::RecordSet* recordSet_;
    std::vector<std::unique_ptr<Item>> topLevel_;
    std::map<int, DrawDesc> descriptions_;
    int nextKey_ = firstLeafKey - 1;

    bool dragging_ = false;
    bool externalDrag_ = false;
    Item* dragItem_ = nullptr;
    Item* dropTarget_ = nullptr;
    std::vector<DragEntry> dragEntries_;
};

}  // namespace view2d
