/*
 * Checks the readings pane's row tree and its geometry helpers. DisplayItem rows stack 14 pixels
 * apart under a root, collapsed groups hide their children, and a cell change asks the ItemWindow
 * to repaint only when the row is visible. Layout saves and restores which groups are open,
 * Splitters grabs and drags the column borders, and WheelAccumulator turns wheel deltas into pixel
 * scrolls.
 */
#include "panes/DisplayItem.h"
#include "panes/PropertiesData.h"
#include "panes/ReadingsGeometry.h"
#include "panes/ReadingsLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace readings;

namespace {

// A window that only records what its rows ask to repaint.
struct RecordingWindow : ItemWindow {
    // The left border of column k sits at k * 100, so column 2 spans 200 to 300.
    int Splitter(int k) const override { return k * 100; }
    int ClientWidth() const override { return 400; }
    int ScrollPos() const override { return scroll; }
    void InvalidateClient(const QRect& rect) override { invalidated.push_back(rect); }

    int scroll = 0;
    std::vector<QRect> invalidated;
};

// The tree the pane builds for a view with two plotted variables.
struct Tree {
    // Rows get no height while the LockRecalc session lives; they are laid out once it ends.
    // byPosition is inserted at 0 after byTime, so it comes first, and position 99 appends Plots.
    explicit Tree(ItemWindow* window = nullptr) : root(DisplayItem::CreateRoot(window))
    {
        const auto session = root->LockRecalc();
        root->InsertChild(DisplayItem::CreateValueRow(window, L"flight.log (2D)"), 0);
        root->InsertChild(cursors = DisplayItem::CreateGroupRow(window, L"Cursors"), 1);
        cursors->InsertChild(byTime = DisplayItem::CreateValueRow(window, L"By time"), 0);
        cursors->InsertChild(byPosition = DisplayItem::CreateValueRow(window, L"By position"), 0);
        root->InsertChild(plots = DisplayItem::CreateGroupRow(window, L"Plots"), 99);
        plots->InsertChild(alti = DisplayItem::CreateValueRow(window, L"Alti"), 0);
        plots->InsertChild(speed = DisplayItem::CreateValueRow(window, L"Speed"), 1);
        EXPECT_EQ(root->Height(), 0);   // nothing is laid out while the session lives
    }

    std::shared_ptr<DisplayItem> root, cursors, byTime, byPosition, plots, alti, speed;
};

} // namespace

// Seven rows give Y = 14 * i and a root height of 98, with children indented by 14. A hit at (7,
// 21) toggles the expand box of Cursors at Y 14, so its children get height 0 and Plots moves up
// to 28. The points (14, 21) and (7, 14) miss the box.
TEST(DisplayItem, RowsStackFourteenPixelsApartAndFollowGroupToggles)
{
    Tree tree;
    EXPECT_EQ(tree.byPosition->GetRoot(), tree.root);
    EXPECT_EQ(tree.cursors->GetChild(0), tree.byPosition);
    EXPECT_EQ(tree.cursors->GetChild(2), nullptr);
    const std::vector<std::shared_ptr<DisplayItem>> rows{tree.root->GetChild(0), tree.cursors, tree.byPosition,
                                                         tree.byTime,            tree.plots,   tree.alti,
                                                         tree.speed};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->Y(), static_cast<int>(14 * i)) << i;
    EXPECT_EQ(tree.byTime->X(), 14);
    EXPECT_EQ(tree.alti->X(), 14);
    EXPECT_EQ(tree.root->Height(), 98);
    EXPECT_EQ(tree.cursors->Height(), 42);

    EXPECT_FALSE(tree.root->HitTest(14, 21));   // beside the expand box
    EXPECT_FALSE(tree.root->HitTest(7, 14));    // in the header, above the box
    EXPECT_TRUE(tree.root->HitTest(7, 21));
    EXPECT_FALSE(tree.cursors->IsExpanded());
    EXPECT_EQ(tree.plots->Y(), 28);
    EXPECT_EQ(tree.byTime->Height(), 0);
    EXPECT_EQ(tree.root->Height(), 70);
    EXPECT_TRUE(tree.root->HitTest(13, 41));   // box of "Plots", now at 28: edges count
    // The hit at (13, 41) collapsed Plots too, leaving three rows: 3 * 14 = 42.
    EXPECT_EQ(tree.root->Height(), 42);
    tree.cursors->SetExpanded(true);
    EXPECT_EQ(tree.plots->Y(), 56);
}

// With scroll 5, Alti at Y 70 repaints y 65 to 78 strictly between splitters 200 and 300. Speed at
// Y 84 gives 79 to 92, and column 3 ends at 399 inside the width of 400.
TEST(DisplayItem, CellsRepaintOnlyWhileTheRowIsShown)
{
    RecordingWindow window;
    window.scroll = 5;
    Tree tree(&window);
    window.invalidated.clear();
    tree.alti->SetColumnText(2, L"1.0");
    tree.speed->SetColumnText(3, L"2.0");
    ASSERT_EQ(window.invalidated.size(), 2u);
    EXPECT_EQ(window.invalidated[0], QRect(QPoint(201, 65), QPoint(299, 78)));
    EXPECT_EQ(window.invalidated[1], QRect(QPoint(301, 79), QPoint(399, 92)));
    tree.plots->SetExpanded(false);
    window.invalidated.clear();
    // Alti is hidden under the collapsed Plots, so nothing is repainted, and resetting column 1
    // leaves column 2 alone.
    tree.alti->ResetColumn(1);
    EXPECT_TRUE(window.invalidated.empty());
    EXPECT_EQ(tree.alti->ColumnText(2), L"1.0");
}

TEST(DisplayItem, ListensToTheCatalogueWithoutAWindow)
{
    PropertiesData catalogue;
    const auto row = DisplayItem::CreateValueRow(nullptr, L"Satellites");
    const std::shared_ptr<PropertiesData::Item>& item = catalogue.Items().at(7);
    item->listeners.push_back(row);
    catalogue.UpdateGps(50.0f, 19.0f, 250.0f, 12.0f, 180.0f, 0, 5, 7, 9, true);
    EXPECT_EQ(row->ColumnText(1), item->text);
    EXPECT_FALSE(row->ColumnText(1).empty());
}

// One flag is saved per group in tree order: Cursors, then Plots. A fresh Layout leaves the groups
// expanded. After the restore, the header, Cursors with its two rows and a collapsed Plots make 5
// * 14 = 70.
TEST(ReadingsLayout, RemembersWhichGroupsWereOpen)
{
    Tree first;
    first.plots->SetExpanded(false);
    Layout layout;
    layout.SaveExpanded(*first.root);
    EXPECT_EQ(layout.expandedFlags, (std::vector<bool>{true, false}));

    Tree second;
    Layout fresh;
    fresh.RestoreExpanded(*second.root);
    EXPECT_TRUE(second.plots->IsExpanded());
    layout.RestoreExpanded(*second.root);
    EXPECT_TRUE(second.cursors->IsExpanded());
    EXPECT_FALSE(second.plots->IsExpanded());
    EXPECT_EQ(second.root->Height(), 70);
}

// A splitter is grabbed within 7 pixels, so 93 to 107 for the one at 100. When ranges overlap, the
// lower-numbered splitter wins, and 0 means none was grabbed.
TEST(Splitters, GrabWithinSevenPixelsAndKeepColumnsEightyWide)
{
    const Splitters start{100, 200, 300};
    for (const auto& [px, grabbed] : std::vector<std::pair<int, int>>{
             {107, 1}, {93, 1}, {108, 0}, {92, 0}, {193, 2}, {307, 3}, {250, 0}})
        EXPECT_EQ(start.Grab(px), grabbed) << px;
    EXPECT_EQ((Splitters{100, 105, 300}.Grab(104)), 1);   // the first in order wins

    // Dragging keeps every column at least 80 wide. s1 stays in 80 to s2 - 80; s2 stays in s1 + 80
    // to the lower of s3 - 80 and width - 80, so a width of 290 caps it at 210. s3 stays in s2 +
    // 80 to width - 80.
    struct Case {
        int k;
        int px;
        int width;
        Splitters expected;
    } cases[] = {
        {1, 10, 1000, {80, 200, 300}},   {1, 190, 1000, {120, 200, 300}}, {1, 110, 1000, {110, 200, 300}},
        {2, 50, 1000, {100, 180, 300}},  {2, 290, 1000, {100, 220, 300}}, {2, 290, 290, {100, 210, 300}},
        {3, 900, 400, {100, 200, 320}},  {3, 100, 1000, {100, 200, 280}},
    };
    for (const Case& c : cases) {
        Splitters s = start;
        s.Drag(c.k, c.px, c.width);
        EXPECT_EQ(s.s1, c.expected.s1) << c.k << " to " << c.px;
        EXPECT_EQ(s.s2, c.expected.s2) << c.k << " to " << c.px;
        EXPECT_EQ(s.s3, c.expected.s3) << c.k << " to " << c.px;
    }
}

// Every 15 units of delta scroll one pixel, so a 120 notch scrolls 8, and the leftover is carried.
// 40 gives 2 with 10 left over, 50 gives 3 with 5, and 45 gives 3 with none.
TEST(WheelAccumulator, CarriesTheRemainderSoANotchScrollsEightPixels)
{
    WheelAccumulator wheel;
    EXPECT_EQ(wheel.Take(40), 2);
    EXPECT_EQ(wheel.Take(40), 3);
    EXPECT_EQ(wheel.Take(40), 3);
    EXPECT_EQ(wheel.Remainder(), 0);
    EXPECT_EQ(wheel.Take(-120), -8);
    EXPECT_EQ(wheel.Take(-20), -1);
    EXPECT_EQ(wheel.Remainder(), -5);
    EXPECT_EQ(wheel.Take(5), 0);
}
