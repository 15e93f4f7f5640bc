/*
 * Tests for LayoutTreeModel, the editable tree of plot nodes and variable leaves. The fixture
 * registers variables A, B and C in a record set and keeps a model bound to it. Its helpers fill
 * the tree from a Layout and drive drags in the order the model needs: BeginExternalDrag or
 * BeginInternalDrag, then SetDropTarget, then Drop. Each test reads the result back as text with
 * Dump or as a Layout with Build. Together the tests check where dropped items land, which axis
 * side a leaf gets, which node types may hold which children, and that Fill followed by Build
 * keeps a layout unchanged.
 */
#include "view2d/LayoutTreeModel.h"

#include "core/RecordSet.h"
#include "tests/view2d/Printers.h"

#include <gtest/gtest.h>

using namespace view2d;
using Item = LayoutTreeModel::Item;

namespace {

class LayoutTreeModelTest : public ::testing::Test {
protected:
    // Registers A, B and C in that order and keeps their indices in a, b and c. The model already
    // points at recordSet, so the variables only need to exist before the first Fill or drop.
    LayoutTreeModelTest()
    {
        a = recordSet.AddVariable("A", false);
        b = recordSet.AddVariable("B", false);
        c = recordSet.AddVariable("C", false);
    }

    // The tree as text: internal items with their children in parentheses, leaves as
    // their text and, after a colon, their axis side.
    std::string Dump() { return DumpChildren(nullptr); }

    // Recursive, with a null parent meaning the top level. An internal item with no children
    // prints only its text, as in "[Join]", and a leaf prints its description's scale as a number,
    // as in "A:1".
    std::string DumpChildren(const Item* parent)
    {
        std::string text;
        for (const auto& item : tree.ChildrenOf(parent)) {
            if (!text.empty())
                text += ",";
            text += item->text;
            if (item->IsLeaf())
                text += ":" + std::to_string(tree.DescriptionOf(item.get())->scale);
            else if (!item->children.empty())
                text += "(" + DumpChildren(item.get()) + ")";
        }
        return text;
    }

    // Walks child indices from the top level, so At({0, 1}) is the second child of the first
    // top-level item. at() throws std::out_of_range on a bad index, which turns a wrong path into
    // a failed test instead of a bad read. An empty path returns nullptr.
    Item* At(std::initializer_list<int> path)
    {
        const Item* parent = nullptr;
        Item* item = nullptr;
        for (int i : path) {
            item = tree.ChildrenOf(parent).at(std::size_t(i)).get();
            parent = item;
        }
        return item;
    }

    // Each variable becomes one EntryVariable entry, dropped together in list order. onXPart is
    // passed straight to Drop and only matters on X-Y leaves.
    Item* DropVariables(Item* target, std::vector<int> variables, bool onXPart = false)
    {
        std::vector<DragEntry> entries;
        for (int v : variables)
            entries.push_back({EntryVariable, v});
        tree.BeginExternalDrag(entries);
        tree.SetDropTarget(target);
        return tree.Drop(onXPart);
    }

    // node is an entry kind such as EntryDivide or EntryXY, not an index into the tree.
    Item* DropNode(Item* target, int node)
    {
        tree.BeginExternalDrag({{EntryNode, node}});
        tree.SetDropTarget(target);
        return tree.Drop(false);
    }

    // Drops with onXPart false, so it only suits targets that are not X-Y leaves.
    Item* Move(Item* item, Item* target)
    {
        tree.BeginInternalDrag(item);
        tree.SetDropTarget(target);
        return tree.Drop(false);
    }

    // Clear comes first because Fill adds to whatever the tree already holds.
    void FillWith(const Layout& layout)
    {
        tree.Clear();
        tree.Fill(layout);
    }

    // Builds an internal node with no description; children are moved in, so the caller's list is
    // given up.
    static DrawTreeNode Node(int type, std::list<DrawTreeNode> children = {})
    {
        DrawTreeNode node;
        node.type = type;
        node.childNodes = std::move(children);
        return node;
    }

    // Builds a leaf whose description names variable by index and by its record-set name. scale is
    // the axis side that Dump prints after the colon.
    DrawTreeNode Leaf(int variable, int scale, int mode = ModeAverage)
    {
        DrawTreeNode leaf;
        leaf.desc = DrawDesc();
        leaf.desc->varYIndex = variable;
        leaf.desc->varYName = recordSet.GetVariable(variable).name;
        leaf.desc->scale = scale;
        leaf.desc->mode = mode;
        return leaf;
    }

    logger::RecordSet recordSet;
    LayoutTreeModel tree{&recordSet};
    // Stay -1 until the constructor has registered the variables.
    int a = -1, b = -1, c = -1;
};

}  // namespace

// An empty Layout fills as one Divide that builds back as a single Divide node. After that item is
// deleted, Build returns an empty value.
TEST_F(LayoutTreeModelTest, EmptyLayoutFillsAsALoneDivideAndBuildsBack)
{
    tree.Fill(Layout());
    EXPECT_EQ(Dump(), "[Divide]");
    EXPECT_EQ(tree.Build(), Layout(Node(NodeDivide)));
    tree.Delete(At({0}));
    EXPECT_FALSE(tree.Build());
}

// The key of leaf A goes from 4 to 7 across the two fills, which is the three leaves of the first
// fill. So Clear empties the description table but does not reset the key counter.
TEST_F(LayoutTreeModelTest, FillAndBuildKeepTheLayoutAndKeysCountOn)
{
    const Layout layout = Node(NodeDivide, {Node(NodeJoin, {Leaf(a, 1), Leaf(b, 2)}), Node(NodeJoinEqualScale, {Leaf(c, 0)})});
    tree.Fill(layout);
    EXPECT_EQ(Dump(), "[Divide]([Join](A:1,B:2),[Join (equal scale)](C:0))");
    EXPECT_EQ(At({0, 0, 0})->data, 4);
    EXPECT_EQ(tree.Build(), layout);

    FillWith(layout);  // the table is cleared, the counter goes on
    EXPECT_EQ(At({0, 0, 0})->data, 7);
    EXPECT_EQ(tree.Descriptions().size(), 3u);
}

// On a Join the three variables take sides 1, 2 and then 0 once both sides are used, and Drop
// returns the last one, C. Under a Divide each leaf is its own panel, so all three get side 1.
TEST_F(LayoutTreeModelTest, DroppedVariablesTakeFreeSidesOnlyInJoins)
{
    FillWith(Node(NodeDivide, {Node(NodeJoin), Node(NodeDivide)}));
    EXPECT_EQ(DropVariables(At({0, 0}), {a, b, c})->text, "C");
    DropVariables(At({0, 1}), {a, b, c});
    EXPECT_EQ(Dump(), "[Divide]([Join](A:1,B:2,C:0),[Divide](A:1,B:1,C:1))");
}

// C lands right after A, and takes side 2 because A holds 1 and B holds 0.
TEST_F(LayoutTreeModelTest, VariablesDroppedOnALeafGoRightAfterIt)
{
    FillWith(Node(NodeDivide, {Node(NodeJoin, {Leaf(a, 1), Leaf(b, 0)})}));
    DropVariables(At({0, 0, 0}), {c});
    EXPECT_EQ(Dump(), "[Divide]([Join](A:1,C:2,B:0))");
}

// With a target of nullptr, a variable is refused both on a tree that is not empty and on an empty
// one. A Divide node dropped on the empty tree becomes its root.
TEST_F(LayoutTreeModelTest, DropsOnEmptySpace)
{
    tree.Fill(Layout());
    EXPECT_EQ(DropVariables(nullptr, {a}), nullptr);  // a tree that is not empty takes nothing
    tree.Delete(At({0}));

    tree.BeginExternalDrag({{EntryVariable, a}});
    EXPECT_FALSE(tree.DropAllowed());  // variables only go under an internal item
    EXPECT_EQ(tree.Drop(false), nullptr);
    EXPECT_TRUE(tree.Empty());

    EXPECT_NE(DropNode(nullptr, EntryDivide), nullptr);
    EXPECT_EQ(Dump(), "[Divide]");
}

// The X-Y leaf dropped on the Divide comes out first, ahead of the Join that was already there.
TEST_F(LayoutTreeModelTest, NewNodesAndXYLeaves)
{
    tree.Fill(Layout());
    DropNode(At({0}), EntryJoinEqualScale);
    DropNode(At({0, 0}), EntryDivide);  // refused: Join (equal scale) holds leaves only
    DropNode(At({0, 0}), EntryXY);  // refused as well: new nodes never go there
    Item* xy = DropNode(At({0}), EntryXY);
    EXPECT_EQ(Dump(), "[Divide]([none] x [none]:0,[Join (equal scale)])");
    const DrawDesc& desc = *tree.DescriptionOf(xy);
    EXPECT_EQ(desc.mode, ModePoints);
    EXPECT_EQ(desc.xySampling, SamplingXYDomain);
    EXPECT_EQ(desc.dataRange, DataRangeVisible);
}

TEST_F(LayoutTreeModelTest, VariablesDroppedOnAnXYLeaf)
{
    struct Case {
        std::vector<int> variables;
        bool onXPart;
        bool hadY;
        const char* expected;
    } const cases[] = {
        {{0}, true, false, "A x [none]"},
        {{0, 1}, true, false, "A x B"},
        {{0, 1}, false, false, "[none] x A"},
        {{0, 1}, true, true, "A x C"},  // a Y already there stays
        {{0}, false, true, "[none] x A"},
    };
    // The loop variable is c0 because c is the fixture's index of variable C, which the hadY setup
    // needs.
    for (const Case& c0 : cases) {
        FillWith(Node(NodeDivide));
        Item* xy = DropNode(At({0}), EntryXY);
        // This puts C in the Y part by hand, as if it had been set earlier.
        if (c0.hadY) {
            DrawDesc& d = *tree.DescriptionOf(xy);
            d.varYIndex = c;
            d.varYName = "C";
        }
        std::vector<int> variables;
        for (int v : c0.variables)
            variables.push_back(v == 0 ? a : b);
        // Traced from the table: on the X part the first variable fills X and a second fills Y
        // only while Y is empty; on the Y part only the first variable is used. Drop returns the
        // X-Y leaf itself.
        EXPECT_EQ(DropVariables(xy, variables, c0.onXPart), xy);
        EXPECT_EQ(xy->text, c0.expected);
    }
}

TEST_F(LayoutTreeModelTest, NodeDroppedOnAnXYLeafOnlyReselectsIt)
{
    FillWith(Node(NodeDivide));
    Item* xy = DropNode(At({0}), EntryXY);
    EXPECT_EQ(DropNode(xy, EntryJoin), xy);
    EXPECT_EQ(Dump(), "[Divide]([none] x [none]:0)");
}

// The first drop is onto the Join itself and the second onto its own leaf; both are refused.
TEST_F(LayoutTreeModelTest, MovingIntoItselfOrBelowChangesNothing)
{
    const Layout layout = Node(NodeDivide, {Node(NodeJoin, {Leaf(a, 1)}), Node(NodeJoin)});
    FillWith(layout);
    Item* join = At({0, 0});
    for (Item* target : {join, At({0, 0, 0})}) {
        tree.BeginInternalDrag(join);
        tree.SetDropTarget(target);
        EXPECT_FALSE(tree.DropAllowed());
        EXPECT_EQ(tree.Drop(false), nullptr);
    }
    EXPECT_EQ(tree.Build(), layout);
}

// The Divide is refused both on the Join (equal scale) and on its leaf. Leaf B, dropped on A, goes
// after it and keeps side 0.
TEST_F(LayoutTreeModelTest, InternalItemsNeverMoveIntoAJoinEqualScale)
{
    FillWith(Node(NodeDivide, {Node(NodeJoinEqualScale, {Leaf(a, 1)}), Node(NodeDivide), Leaf(b, 0)}));
    EXPECT_EQ(Move(At({0, 1}), At({0, 0})), nullptr);
    EXPECT_EQ(Move(At({0, 1}), At({0, 0, 0})), nullptr);
    EXPECT_NE(Move(At({0, 2}), At({0, 0, 0})), nullptr);  // a leaf may go anywhere
    EXPECT_EQ(Dump(), "[Divide]([Join (equal scale)](A:1,B:0),[Divide])");
}

TEST_F(LayoutTreeModelTest, MovingOntoEmptySpace)
{
    // The last child goes to the end of its grandparent, any other to the end of its parent.
    FillWith(Node(NodeDivide, {Node(NodeJoin, {Leaf(a, 0), Leaf(b, 0)}), Leaf(c, 0)}));
    // B is the last child of the Join, so it goes to the end of the root Divide.
    Move(At({0, 0, 1}), nullptr);
    EXPECT_EQ(Dump(), "[Divide]([Join](A:0),C:0,B:0)");
    Move(At({0, 0, 0}), nullptr);
    EXPECT_EQ(Dump(), "[Divide]([Join],C:0,B:0,A:0)");
    Move(At({0, 1}), nullptr);
    EXPECT_EQ(Dump(), "[Divide]([Join],B:0,A:0,C:0)");

    tree.BeginInternalDrag(At({0, 3}));  // the root has no parent to go to
    tree.SetDropTarget(nullptr);
    tree.Drop(false);
    tree.BeginInternalDrag(At({0}));
    EXPECT_FALSE(tree.DropAllowed());
    EXPECT_EQ(tree.Drop(false), nullptr);
    EXPECT_EQ(Dump(), "[Divide]([Join],B:0,A:0,C:0)");
}

// A, with side 1, lands after B, which holds side 1, so A moves to the next free side, 2. In the
// second layout sides 1 and 2 are taken, so A falls to 0.
TEST_F(LayoutTreeModelTest, MovedLeafGivesUpASideTakenBeforeIt)
{
    const Layout layout = Node(NodeDivide, {Node(NodeJoin, {Leaf(b, 1)}), Node(NodeJoin, {Leaf(a, 1)})});
    FillWith(layout);
    EXPECT_EQ(Move(At({0, 1, 0}), At({0, 0, 0}))->text, "A");
    EXPECT_EQ(Dump(), "[Divide]([Join](B:1,A:2),[Join])");

    FillWith(Node(NodeDivide, {Node(NodeJoin, {Leaf(b, 1), Leaf(c, 2)}), Node(NodeJoin, {Leaf(a, 1)})}));
    Move(At({0, 1, 0}), At({0, 0, 1}));
    EXPECT_EQ(Dump(), "[Divide]([Join](B:1,C:2,A:0),[Join])");

    // Onto the Join itself it goes first and keeps its side; the later leaf keeps it too.
    FillWith(layout);
    Move(At({0, 1, 0}), At({0, 0}));
    EXPECT_EQ(Dump(), "[Divide]([Join](A:1,B:1),[Join])");
}

TEST_F(LayoutTreeModelTest, ChangingTypeRulesAndResolution)
{
    FillWith(Node(NodeDivide, {Node(NodeJoin, {Node(NodeDivide)}), Node(NodeDivide, {Leaf(a, 1), Leaf(b, 1)}),
                               Node(NodeJoin)}));
    EXPECT_FALSE(LayoutTreeModel::CanChangeType(At({0, 0}), NodeJoinEqualScale));  // holds a Divide
    EXPECT_TRUE(LayoutTreeModel::CanChangeType(At({0, 2}), NodeJoinEqualScale));    // no children at all
    EXPECT_TRUE(LayoutTreeModel::CanChangeType(At({0, 1}), NodeJoinEqualScale));
    EXPECT_FALSE(LayoutTreeModel::CanChangeType(At({0, 1}), NodeDivide));
    EXPECT_TRUE(LayoutTreeModel::CanChangeType(At({0, 0}), NodeDivide));
    EXPECT_FALSE(LayoutTreeModel::CanChangeType(At({0, 0}), NodeJoin));
    EXPECT_FALSE(LayoutTreeModel::CanChangeType(At({0, 1, 0}), NodeJoin));  // a leaf
    EXPECT_FALSE(LayoutTreeModel::CanChangeType(nullptr, NodeJoin));

    // B's clash on side 1 is settled by moving it to side 2, just as if it had been dropped there.
    tree.ChangeType(At({0, 1}), NodeJoin);  // two leaves with side 1 now share one Join
    EXPECT_EQ(Dump(), "[Divide]([Join]([Divide]),[Join](A:1,B:2),[Join])");
}

// FreeAxisSides returns one flag for each of sides 1 and 2. Here A holds 1, B holds 0 and C holds
// 2.
TEST_F(LayoutTreeModelTest, FreeSidesAndReleasingThem)
{
    FillWith(Node(NodeJoin, {Leaf(a, 1), Node(NodeJoin, {Leaf(b, 0), Leaf(c, 2)})}));
    Item* inner = At({0, 1, 0});
    EXPECT_EQ(tree.FreeAxisSides(inner, false), std::make_pair(false, false));
    EXPECT_EQ(tree.FreeAxisSides(inner, true), std::make_pair(false, true));  // C lies after it
    // The data browser asks from the grandparent: the leaf's own siblings do not count.
    EXPECT_EQ(tree.FreeAxisSides(At({0}), false), std::make_pair(false, true));
    // With no item given, both sides count as free.
    EXPECT_EQ(tree.FreeAxisSides(nullptr, false), std::make_pair(true, true));

    tree.DescriptionOf(inner)->scale = ScaleRight;
    // B now holds side 2, so C, which held 2, is released to 0.
    tree.ReleaseSiblingSides(inner);
    EXPECT_EQ(Dump(), "[Join](A:1,[Join](B:2,C:0))");

    FillWith(Node(NodeDivide, {Leaf(a, 1), Leaf(b, 1)}));
    tree.ReleaseSiblingSides(At({0, 0}));
    EXPECT_EQ(Dump(), "[Divide](A:1,B:1)");  // separate panels keep their sides
}

// DragText writes one line per entry; the entry with unknown node kind 9 writes none. CancelDrag
// ends the drag, so the following Drop returns nullptr even though a target is set.
TEST_F(LayoutTreeModelTest, DragTextAndCancel)
{
    tree.Fill(Layout());
    tree.BeginExternalDrag({{EntryVariable, b}, {EntryNode, EntryJoinEqualScale}, {EntryNode, EntryXY}, {EntryNode, 9}});
    EXPECT_EQ(tree.DragText(), "B\n[Join (equal scale)]\nX-Y\n");
    tree.SetDropTarget(At({0}));
    tree.CancelDrag();
    EXPECT_FALSE(tree.Dragging());
    EXPECT_EQ(tree.Drop(false), nullptr);
    EXPECT_EQ(Dump(), "[Divide]");
}
