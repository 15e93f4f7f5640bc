/*
 * Checks DrawDesc's default values, the labels LeafLabel and NodeTypeLabel produce, and that
 * copying or assigning a DrawTreeNode tree gives an independent tree. Each test builds values
 * directly and compares plain fields, so no record set or layout file is involved.
 */
#include "view2d/DrawTreeNode.h"

#include <gtest/gtest.h>

using namespace view2d;

TEST(DrawDesc, DefaultIsAnEmptyWhiteTimePlotWithoutAxis)
{
    const DrawDesc d;
    EXPECT_EQ(d.varYIndex, -1);
    EXPECT_EQ(d.varXIndex, -1);
    EXPECT_TRUE(d.varYName.empty());
    EXPECT_TRUE(d.varXName.empty());
    EXPECT_EQ(d.mode, ModeAverage);
    EXPECT_EQ(d.dataRange, DataRangeNone);
    EXPECT_EQ(d.spectrumYRangeDb, (Range<double>{-80.0, 0.0}));
    EXPECT_EQ(d.color, 0x00FFFFFFu);
    EXPECT_EQ(d.thickness, 1);
    EXPECT_EQ(d.scale, ScaleNone);
    EXPECT_FALSE(d.yDomainUserDefined);
    EXPECT_FALSE(d.xyAxisRatio);
}

TEST(DrawDesc, LeafLabelsByModeTestIndexesNotNames)
{
    // LeafLabel goes by the indexes and not the names. Both names are always set here, and an
    // index of -1 prints "[none]". Points and segments print the X name first ("Speed x Alt").
    // Modes 7 and -1, outside the known set, give an empty label.
    struct Case {
        int mode;
        int yIndex;
        int xIndex;
        const char* expected;
    } const cases[] = {
        {ModeAverage, 3, -1, "Alt"},
        {ModeMinMax, -1, -1, "[none]"},  // the name is set, the variable is not
        {ModeSpectrum, 3, 5, "Alt"},
        {ModePoints, -1, -1, "[none] x [none]"},
        {ModeSegments, 3, 5, "Speed x Alt"},
        {ModePoints, 3, -1, "[none] x Alt"},
        {7, 3, 5, ""},
        {-1, 3, 5, ""},
    };
    // A fresh DrawDesc per case keeps one case's fields from reaching the next, and the streamed
    // mode names the failing case.
    for (const Case& c : cases) {
        DrawDesc d;
        d.mode = c.mode;
        d.varYName = "Alt";
        d.varYIndex = c.yIndex;
        d.varXName = "Speed";
        d.varXIndex = c.xIndex;
        EXPECT_EQ(LeafLabel(d), c.expected) << "mode " << c.mode;
    }
}

TEST(DrawTreeNode, NodeTypeLabels)
{
    EXPECT_EQ(NodeTypeLabel(NodeDivide), "[Divide]");
    EXPECT_EQ(NodeTypeLabel(NodeJoin), "[Join]");
    EXPECT_EQ(NodeTypeLabel(NodeJoinEqualScale), "[Join (equal scale)]");
    EXPECT_EQ(NodeTypeLabel(NodeLeaf), "");
}

TEST(DrawTreeNode, CopyIsDeep)
{
    DrawTreeNode leaf;
    leaf.desc = DrawDesc{};
    leaf.desc->varYName = "Alt";
    DrawTreeNode join;
    join.type = NodeJoin;
    join.childNodes.push_back(leaf);
    DrawTreeNode root;
    root.type = NodeDivide;
    root.childNodes.push_back(join);

    // The copy must duplicate the nested child lists and each leaf's optional desc. Editing the
    // copy's grandchild must then leave the root's at "Alt" and thickness 1.
    DrawTreeNode copy = root;
    copy.childNodes.front().childNodes.front().desc->varYName = "Speed";
    copy.childNodes.front().childNodes.front().desc->thickness = 5;

    EXPECT_EQ(root.childNodes.front().childNodes.front().desc->varYName, "Alt");
    EXPECT_EQ(root.childNodes.front().childNodes.front().desc->thickness, 1);
}

TEST(DrawTreeNode, AssigningANodeWithoutDescriptionClearsTheTargets)
{
    DrawTreeNode withDesc;
    withDesc.desc = DrawDesc{};
    const DrawTreeNode withoutDesc;
    // Assigning from a node with no desc must reset the target's optional rather than keep its
    // earlier value.
    withDesc = withoutDesc;
    EXPECT_FALSE(withDesc.desc);
}
