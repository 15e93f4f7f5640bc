/*
 * Holds the layout being edited as a tree of Items, turns it to and from a DrawTreeNode layout,
 * and carries out the drags, type changes and deletions the tree view asks for. An internal item's
 * data is its node type minus one; a leaf's data is a key into descriptions_, where its DrawDesc
 * lives. Fill reads a layout into the tree, and Build writes the first top-level item back out. A
 * drag goes BeginInternalDrag or BeginExternalDrag, then target changes checked with DropAllowed,
 * then Drop or CancelDrag, both of which end it. Leaves under Join nodes use a left and a right
 * value axis, and ResolveAxisSides moves a leaf off a side already taken by an earlier leaf.
 */
#include "view2d/LayoutTreeModel.h"

#include "core/RecordSet.h"

#include <algorithm>

namespace view2d {

namespace {

int DataOfNodeType(int nodeType)
{
    // Type t is stored as t - 1; BuildNode adds the one back.
    return nodeType - 1;
}

std::unique_ptr<LayoutTreeModel::Item> NewItem(int data, std::string text)
{
    auto item = std::make_unique<LayoutTreeModel::Item>();
    item->data = data;
    item->text = std::move(text);
    return item;
}

}  // namespace

const std::vector<std::unique_ptr<LayoutTreeModel::Item>>& LayoutTreeModel::ChildrenOf(const Item* parent) const
{
    // A null parent stands for the top level.
    return parent ? parent->children : topLevel_;
}

std::vector<std::unique_ptr<LayoutTreeModel::Item>>& LayoutTreeModel::MutableChildrenOf(Item* parent)
{
    return parent ? parent->children : topLevel_;
}

DrawDesc* LayoutTreeModel::DescriptionOf(const Item* item)
{
    // An internal item's data is a node type rather than a key, so only leaves are looked up.
    if (!item || !item->IsLeaf())
        return nullptr;
    auto found = descriptions_.find(item->data);
    return found == descriptions_.end() ? nullptr : &found->second;
}

void LayoutTreeModel::Clear()
{
    // A drag holds raw pointers into the tree about to be freed, so it is ended first.
    CancelDrag();
    topLevel_.clear();
    descriptions_.clear();
}

void LayoutTreeModel::Fill(const Layout& layout)
{
    DrawTreeNode divide;
    divide.type = NodeDivide;
    // With no layout, a single empty Divide node is shown to drop into. Fill adds to whatever the
    // tree already holds.
    FillNode(nullptr, layout ? *layout : divide);
}

void LayoutTreeModel::FillNode(Item* parent, const DrawTreeNode& node)
{
    if (IsInternalNodeType(node.type)) {
        // Appended at the end of its parent's children, so file order is kept.
        Item* item = Insert(parent, ChildrenOf(parent).size(), NewItem(DataOfNodeType(node.type), NodeTypeLabel(node.type)));
        for (const DrawTreeNode& child : node.childNodes)
            FillNode(item, child);
    } else if (node.type == NodeLeaf) {
        // Every leaf gets a fresh key, even when descriptions are equal; a leaf without a
        // description gets a default one.
        const int key = ++nextKey_;
        descriptions_[key] = node.desc.value_or(DrawDesc());
        Insert(parent, ChildrenOf(parent).size(), NewItem(key, LeafLabel(descriptions_[key])));
    } else {
        for (const DrawTreeNode& child : node.childNodes)
            FillNode(nullptr, child);
    }
}

Layout LayoutTreeModel::Build() const
{
    if (topLevel_.empty())
        return {};
    DrawTreeNode root;
    // Only the first top-level item becomes the root; any further top-level items are not part of
    // the result.
    BuildNode(*topLevel_.front(), root);
    return root;
}

void LayoutTreeModel::BuildNode(const Item& item, DrawTreeNode& node) const
{
    if (item.IsInternal()) {
        node.type = item.data + 1;
        node.childNodes.clear();
        for (const auto& child : item.children) {
            node.childNodes.emplace_back();
            BuildNode(*child, node.childNodes.back());
        }
        return;
    }
    node.type = NodeLeaf;
    auto found = descriptions_.find(item.data);
    // A leaf whose key has no description is written with a default one.
    node.desc = found == descriptions_.end() ? DrawDesc() : found->second;
}

LayoutTreeModel::Item* LayoutTreeModel::Insert(Item* parent, std::size_t position, std::unique_ptr<Item> item)
{
    auto& siblings = MutableChildrenOf(parent);
    item->parent = parent;
    Item* inserted = item.get();
    // The position is clamped, so any position past the end appends.
    siblings.insert(siblings.begin() + std::ptrdiff_t(std::min(position, siblings.size())), std::move(item));
    return inserted;
}

std::unique_ptr<LayoutTreeModel::Item> LayoutTreeModel::Detach(Item* item)
{
    // The item must sit in its parent's list, or at the top level when it has no parent.
    auto& siblings = MutableChildrenOf(item->parent);
    auto at = siblings.begin() + std::ptrdiff_t(PositionOf(item, siblings));
    std::unique_ptr<Item> detached = std::move(*at);
    siblings.erase(at);
    // The returned pointer now owns the item and its subtree; dropping it frees them.
    detached->parent = nullptr;
    return detached;
}

std::size_t LayoutTreeModel::PositionOf(const Item* item, const std::vector<std::unique_ptr<Item>>& siblings)
{
    auto found = std::find_if(siblings.begin(), siblings.end(), [item](const auto& s) { return s.get() == item; });
    // Gives siblings.size() when the item is not in the list.
    return std::size_t(found - siblings.begin());
}

bool LayoutTreeModel::IsSelfOrDescendant(const Item* item, const Item* ancestor)
{
    // Walks up the parent links; this is also true when item equals ancestor, and false for a null
    // item.
    for (; item; item = item->parent)
        if (item == ancestor)
            return true;
    return false;
}

bool LayoutTreeModel::IsLastChild(const Item* item, const std::vector<std::unique_ptr<Item>>& siblings)
{
    return !siblings.empty() && siblings.back().get() == item;
}

// --- editing ------------------------------------------------------------------------

bool LayoutTreeModel::CanChangeType(const Item* item, int nodeType)
{
    if (!item)
        return false;
    switch (nodeType) {
    case NodeDivide: return item->IsJoin();
    // A Join can be made only from a Divide or a Join (equal scale), never from a Join.
    case NodeJoin: return item->data == dataDivide || item->data == dataJoinEqualScale;
    case NodeJoinEqualScale:
        // A Join (equal scale) shares one value range among leaves only.
        return (item->data == dataDivide || item->data == dataJoin)
               && std::none_of(item->children.begin(), item->children.end(),
                               [](const auto& child) { return child->IsInternal(); });
    default: return false;
    }
}

void LayoutTreeModel::ChangeType(Item* item, int nodeType)
{
    if (!item || !IsInternalNodeType(nodeType))
        return;
    item->data = DataOfNodeType(nodeType);
    item->text = NodeTypeLabel(nodeType);
    // After becoming a Join, the item's leaves may share a side, so the subtree is resolved in
    // order.
    ResolveAxisSides(item);
}

void LayoutTreeModel::Delete(Item* item)
{
    if (!item)
        return;
    // A drag whose item or target lies in the deleted subtree would be left pointing at freed
    // items, so it is cancelled.
    if (dragging_ && (IsSelfOrDescendant(dragItem_, item) || IsSelfOrDescendant(dropTarget_, item)))
        CancelDrag();
    // The detached subtree is freed here; its entries in descriptions_ stay.
    Detach(item);
}

// Marks a side as taken when a leaf child of a Join on the way up holds it. A leaf starts at its
// parent and an internal item at itself. At the item's own level, stopAtItem stops the scan at the
// item, so only earlier siblings count; without it, all other leaves count. Higher levels count
// every leaf child.
std::pair<bool, bool> LayoutTreeModel::FreeAxisSides(const Item* item, bool stopAtItem) const
{
    bool leftFree = true;
    bool rightFree = true;
    if (!item)
        return {leftFree, rightFree};
    // Levels that are not Joins, such as a Divide, add nothing, but the walk goes on to their
    // parents.
    for (const Item* level = item->IsLeaf() ? item->parent : item; level; level = level->parent) {
        if (!level->IsJoin())
            continue;
        for (const auto& child : level->children) {
            if (child.get() == item) {
                if (stopAtItem)
                    break;
                continue;
            }
            if (!child->IsLeaf())
                continue;
            auto found = descriptions_.find(child->data);
            if (found == descriptions_.end())
                continue;
            if (found->second.scale == ScaleLeft)
                leftFree = false;
            else if (found->second.scale == ScaleRight)
                rightFree = false;
        }
    }
    return {leftFree, rightFree};
}

void LayoutTreeModel::ResolveAxisSides(Item* item)
{
    if (!item)
        return;
    if (!item->IsLeaf()) {
        // Leaves are resolved in tree order, so earlier leaves keep their side.
        for (const auto& child : item->children)
            ResolveAxisSides(child.get());
        return;
    }
    DrawDesc* desc = DescriptionOf(item);
    if (!desc)
        return;
    // Example: a Join with leaves A Left, B Left and C Right. B sees A on the left, and C comes
    // after it, so B moves to Right; C then sees both sides taken and gets ScaleNone.
    const auto [leftFree, rightFree] = FreeAxisSides(item, true);
    if (desc->scale == ScaleLeft && !leftFree)
        desc->scale = rightFree ? ScaleRight : ScaleNone;
    else if (desc->scale == ScaleRight && !rightFree)
        desc->scale = leftFree ? ScaleLeft : ScaleNone;
}

void LayoutTreeModel::ReleaseSiblingSides(Item* leaf)
{
    const DrawDesc* desc = DescriptionOf(leaf);
    // A leaf under a Divide shares no axis with its siblings; a leaf without a description or
    // without a side has nothing to take.
    if (!desc || (leaf->parent && leaf->parent->data == dataDivide))
        return;
    if (desc->scale != ScaleLeft && desc->scale != ScaleRight)
        return;
    // Siblings on the same side lose it, leaving that side to this leaf alone.
    for (const auto& sibling : ChildrenOf(leaf->parent)) {
        if (sibling.get() == leaf)
            continue;
        if (DrawDesc* other = DescriptionOf(sibling.get()); other && other->scale == desc->scale)
            other->scale = ScaleNone;
    }
}

// --- dragging -------------------------------------------------------------------------

void LayoutTreeModel::BeginInternalDrag(Item* item)
{
    if (!item)
        return;
    // An internal drag moves one existing item and carries no entries.
    dragItem_ = item;
    dropTarget_ = nullptr;
    dragEntries_.clear();
    dragging_ = true;
    externalDrag_ = false;
}

void LayoutTreeModel::BeginExternalDrag(std::vector<DragEntry> entries)
{
    dragItem_ = nullptr;
    dropTarget_ = nullptr;
    // An external drag creates items from the entries, or assigns their variables, and has no item
    // of its own.
    dragEntries_ = std::move(entries);
    dragging_ = true;
    externalDrag_ = true;
}

std::string LayoutTreeModel::EntryLabel(const DragEntry& entry, const logger::RecordSet* recordSet)
{
    if (entry.kind == EntryNode) {
        switch (entry.value) {
        case EntryDivide: return NodeTypeLabel(NodeDivide);
        case EntryJoin: return NodeTypeLabel(NodeJoin);
        case EntryJoinEqualScale: return NodeTypeLabel(NodeJoinEqualScale);
        case EntryXY: return "X-Y";
        // Unknown node values give an empty label.
        default: return {};
        }
    }
    // A variable index that the record set lacks gives an empty label.
    if (entry.kind == EntryVariable && recordSet && recordSet->ByIndex().count(entry.value))
        return recordSet->GetVariable(entry.value).name;
    return {};
}

std::string LayoutTreeModel::DragText() const
{
    std::string text;
    for (const DragEntry& entry : dragEntries_) {
        if (!text.empty())
            text += '\n';
        text += EntryLabel(entry, recordSet_);
    }
    return text;
}

bool LayoutTreeModel::MoveAllowed(const Item* item, const Item* reference)
{
    // Leaves may go anywhere.
    if (item->IsLeaf())
        return true;
    if (!reference)
        return true;
    const bool referenceIsEqualScale = reference->data == dataJoinEqualScale;
    const bool referenceInEqualScale = reference->parent && reference->parent->data == dataJoinEqualScale;
    // An internal node may not go where the reference is, or lies in, a Join (equal scale):
    // dropped on such a Join it would become its child, and dropped on a leaf inside one it would
    // become that leaf's sibling.
    return !referenceIsEqualScale && !referenceInEqualScale;
}

const LayoutTreeModel::Item* LayoutTreeModel::ParentForDropOnEmptySpace(const Item* item) const
{
    const Item* parent = item->parent;
    // Example: the last child of P under G goes to the end of G; any other child goes to the end
    // of P. When P is at the top level the result is null, and the drop is refused.
    if (parent && IsLastChild(item, parent->children))
        return parent->parent;
    return parent;
}

bool LayoutTreeModel::EntriesFitUnder(const Item* parent) const
{
    return std::any_of(dragEntries_.begin(), dragEntries_.end(), [parent](const DragEntry& entry) {
        // One entry that could be placed is enough. Node entries fit anywhere except under a Join
        // (equal scale); variables fit only under an internal node.
        if (entry.kind == EntryNode)
            return !parent || parent->data != dataJoinEqualScale;
        return entry.kind == EntryVariable && parent && parent->IsInternal();
    });
}

bool LayoutTreeModel::DropAllowed() const
{
    if (!dragging_)
        return false;
    if (!externalDrag_) {
        // Dropping an item onto itself or its own subtree would cut it off from the tree.
        if (IsSelfOrDescendant(dropTarget_, dragItem_))
            return false;
        // On an internal target the item goes under it; on a leaf it goes after the leaf, under
        // the leaf's parent.
        if (dropTarget_)
            return MoveAllowed(dragItem_, dropTarget_);
        const Item* parent = ParentForDropOnEmptySpace(dragItem_);
        return parent && MoveAllowed(dragItem_, parent);
    }
    if (!dropTarget_)
        return topLevel_.empty() && EntriesFitUnder(nullptr);
    if (dropTarget_->IsInternal())
        return EntriesFitUnder(dropTarget_);
    // On a leaf, the entries go next to it, so its parent decides.
    return EntriesFitUnder(dropTarget_->parent);
}

LayoutTreeModel::Item* LayoutTreeModel::Drop(bool onXPart)
{
    if (!dragging_)
        return nullptr;
    // The cursor showed whether this place takes the drop; nothing else is ever inserted.
    const bool allowed = DropAllowed();
    Item* result = nullptr;
    if (allowed) {
        if (!externalDrag_) {
            result = MoveDragItem();
        } else if (!dropTarget_) {
            result = InsertEntries(nullptr, topLevel_.size());
        } else if (dropTarget_->IsInternal()) {
            // New children go at the front of the target's children.
            result = InsertEntries(dropTarget_, 0);
        } else if (const DrawDesc* desc = DescriptionOf(dropTarget_); desc && IsXYMode(desc->mode)) {
            // An XY-mode leaf takes the dragged variables instead of getting new items beside it.
            result = AssignVariables(dropTarget_, onXPart);
        } else {
            Item* parent = dropTarget_->parent;
            // Other leaves get the new items right after them.
            result = InsertEntries(parent, PositionOf(dropTarget_, ChildrenOf(parent)) + 1);
        }
    }
    // The drag ends whether or not anything was placed.
    EndDrag();
    return result;
}

void LayoutTreeModel::CancelDrag()
{
    EndDrag();
}

void LayoutTreeModel::EndDrag()
{
    dragging_ = false;
    externalDrag_ = false;
    dragItem_ = nullptr;
    dropTarget_ = nullptr;
    dragEntries_.clear();
}

LayoutTreeModel::Item* LayoutTreeModel::MoveDragItem()
{
    Item* parent = nullptr;
    std::size_t position = 0;
    std::unique_ptr<Item> moved;
    if (dropTarget_) {
        // Detached first, so the target's position is counted without the moved item. Example:
        // moving A of [A, B, C] onto C leaves [B, C], with C at 1, so A goes to 2, giving [B, C,
        // A].
        moved = Detach(dragItem_);
        if (dropTarget_->IsInternal()) {
            parent = dropTarget_;
            position = 0;
        } else {
            parent = dropTarget_->parent;
            position = PositionOf(dropTarget_, ChildrenOf(parent)) + 1;
        }
    } else {
        // The parent is read before Detach clears the item's parent link; the position is counted
        // afterwards, so the item is appended.
        parent = const_cast<Item*>(ParentForDropOnEmptySpace(dragItem_));
        moved = Detach(dragItem_);
        position = ChildrenOf(parent).size();
    }
    Item* copy = Insert(parent, position, std::move(moved));
    // The moved subtree may now sit in a Join where its leaves' sides are already taken.
    ResolveAxisSides(copy);
    return copy;
}

LayoutTreeModel::Item* LayoutTreeModel::InsertEntries(Item* parent, std::size_t position)
{
    // Leaves, whether X-Y or variables, need an internal parent and are skipped without one.
    const bool underInternal = parent && parent->IsInternal();
    Item* last = nullptr;
    for (const DragEntry& entry : dragEntries_) {
        std::unique_ptr<Item> item;
        if (entry.kind == EntryNode && entry.value >= EntryDivide && entry.value <= EntryJoinEqualScale) {
            // A Join (equal scale) takes only leaves, so new internal nodes are skipped there.
            if (parent && parent->data == dataJoinEqualScale)
                continue;
            // The entry value plus one is taken as the node type.
            const int nodeType = entry.value + 1;
            item = NewItem(DataOfNodeType(nodeType), NodeTypeLabel(nodeType));
        } else if (entry.kind == EntryNode && entry.value == EntryXY) {
            if (!underInternal)
                continue;
            const int key = ++nextKey_;
            DrawDesc& desc = descriptions_[key];
            desc = DrawDesc();
            // A new X-Y leaf draws points, sampled over the X-Y domain, over the visible data
            // range, with no variables yet.
            desc.mode = ModePoints;
            desc.xySampling = SamplingXYDomain;
            desc.dataRange = DataRangeVisible;
            item = NewItem(key, LeafLabel(desc));
        } else if (entry.kind == EntryVariable) {
            if (!underInternal || !recordSet_ || !recordSet_->ByIndex().count(entry.value))
                continue;
            const int key = ++nextKey_;
            DrawDesc& desc = descriptions_[key];
            desc = DrawDesc();
            desc.varYIndex = entry.value;
            desc.varYName = recordSet_->GetVariable(entry.value).name;
            // Inserted before its side is chosen, because FreeAxisSides walks up from the item's
            // parent link; with stopAtItem false, every other leaf counts.
            Item* inserted = Insert(parent, position++, NewItem(key, desc.varYName));
            const auto [leftFree, rightFree] = FreeAxisSides(inserted, false);
            // Left is preferred. Example: under a Join whose one leaf holds Left, the new leaf
            // gets Right, and a third one gets ScaleNone.
            desc.scale = leftFree ? ScaleLeft : rightFree ? ScaleRight : ScaleNone;
            last = inserted;
            continue;
        } else {
            continue;
        }
        // position++ keeps the entries in drag order.
        last = Insert(parent, position++, std::move(item));
    }
    // The last placed item, or null when every entry was skipped.
    return last;
}

LayoutTreeModel::Item* LayoutTreeModel::AssignVariables(Item* leaf, bool onXPart)
{
    DrawDesc* desc = DescriptionOf(leaf);
    if (!desc)
        return nullptr;
    // -1 stands for no Y variable.
    const bool hadY = desc->varYIndex != -1;
    bool first = true;
    bool yGiven = false;
    for (const DragEntry& entry : dragEntries_) {
        // Skipped entries do not count as the first one.
        if (entry.kind != EntryVariable || !recordSet_ || !recordSet_->ByIndex().count(entry.value))
            continue;
        const std::string& name = recordSet_->GetVariable(entry.value).name;
        // Example: [a, b] dropped on the X part of a leaf without Y gives X = a and Y = b; with a
        // Y already set, X = a and b is ignored; dropped on the Y part, Y = a and b is ignored.
        if (onXPart && first) {
            desc->varXIndex = entry.value;
            desc->varXName = name;
        } else if (!yGiven && (!onXPart || !hadY)) {
            desc->varYIndex = entry.value;
            desc->varYName = name;
            yGiven = true;
        }
        first = false;
    }
    leaf->text = LeafLabel(*desc);
    return leaf;
}

}  // namespace view2d
