/*
 * Tests PropertyGrid, which shows named groups of items in a QTreeWidget and addresses each item
 * by group index and item index. The tests cover the look of the group bands, values that keep
 * their text or flag kind, and an alphabetic mode that flattens and sorts items by name and later
 * restores groups and their expansion. They also cover the description area, editing in place in
 * the value column, and scrolling. Helpers fill a standard grid, send key presses and find the
 * open editor.
 */
#include "platform/propertygrid/PropertyGrid.h"
#include "tests/support/QtTestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using platform::PropertyGrid;

namespace {

// Column 0 of the top-level rows: group names in grouped mode, item names in alphabetic mode.
std::vector<QString> TopLevelTexts(const PropertyGrid& grid)
{
    std::vector<QString> texts;
    for (int i = 0; i < grid.Tree().topLevelItemCount(); ++i)
        texts.push_back(grid.Tree().topLevelItem(i)->text(0));
    return texts;
}

// Two groups: "Zeta" with "b", "a" and the flag "c"; "Alpha" with "d".
void Fill(PropertyGrid& grid)
{
    // Groups get indexes in the order they are added (Zeta 0, Alpha 1), and items likewise within
    // a group (b 0, a 1, c 2).
    const int zeta = grid.AddGroup("Zeta");
    grid.AddItem(zeta, "b", QString("1"), "the b");
    grid.AddItem(zeta, "a", QString("2"), "the a");
    // Passing a bool makes the item a flag shown with a check box rather than a text.
    grid.AddItem(zeta, "c", false, "the flag");
    const int alpha = grid.AddGroup("Alpha");
    grid.AddItem(alpha, "d", QString("4"), "the d");
}

// A key as the user presses it on widget.
void Press(QWidget& widget, int key, const QString& text = {})
{
    // sendEvent delivers synchronously, so the key's effect is visible when Press returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

// The open in-place editor of the grid, or null.
QLineEdit* Editor(const PropertyGrid& grid)
{
    // In-place editors are children of the tree's viewport, and only a visible one counts as open.
    for (QLineEdit* edit : grid.Tree().viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

} // namespace

TEST(PropertyGrid, GroupsAreShadedBoldBandsOverTheirItems)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    EXPECT_EQ(TopLevelTexts(grid), (std::vector<QString>{"Zeta", "Alpha"}));
    QTreeWidgetItem* band = grid.Tree().topLevelItem(0);
    EXPECT_TRUE(band->font(0).bold());
    EXPECT_EQ(band->background(0).color(), grid.palette().color(QPalette::Button));
    EXPECT_TRUE(band->isFirstColumnSpanned());
    EXPECT_EQ(band->childCount(), 3);
    EXPECT_FALSE(grid.IsExpanded(0));
    // Group 7 does not exist, so AddItem refuses with -1.
    EXPECT_EQ(grid.AddItem(7, "x", QString("y"), ""), -1);
}

TEST(PropertyGrid, ValuesKeepTheirKind)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    // Setting the flag shows "True" and checks the box in column 1.
    grid.SetValue(0, 2, true);
    EXPECT_EQ(grid.ValueText(0, 2), "True");
    EXPECT_EQ(grid.Tree().topLevelItem(0)->child(2)->checkState(1), Qt::Checked);
    // A value of the other kind is ignored, and the item keeps its old value.
    grid.SetValue(0, 2, QString("text"));
    EXPECT_EQ(grid.Value(0, 2), QVariant(true)) << "a flag stays a flag";
    grid.SetValue(0, 0, false);
    EXPECT_EQ(grid.ValueText(0, 0), "1") << "a text stays a text";
    grid.SetValue(0, 0, QString("11"));
    EXPECT_EQ(grid.ValueText(0, 0), "11");
    // Indexes out of range must be ignored without failing.
    grid.SetValue(5, 5, QString("nowhere"));
}

TEST(PropertyGrid, AlphabeticModeSortsKeepsUpdatesAndRestoresOrderAndOpenGroups)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    // Alpha (group 1) is expanded before sorting, so the restore must reflect the changes made
    // while sorted, not this state.
    grid.Expand(1);
    grid.SetAlphabeticMode(true);
    EXPECT_EQ(TopLevelTexts(grid), (std::vector<QString>{"a", "b", "c", "d"}));

    // Group and item indexes still hold while sorted: item (0,1) is "a", which is now top-level
    // row 0.
    grid.SetValue(0, 1, QString("22"));
    grid.Expand(0);
    grid.Expand(1, false);
    EXPECT_EQ(grid.Tree().topLevelItem(0)->text(1), "22");

    grid.SetAlphabeticMode(false);
    EXPECT_EQ(TopLevelTexts(grid), (std::vector<QString>{"Zeta", "Alpha"}));
    // Leaving alphabetic mode restores insertion order, with "b" first in Zeta.
    EXPECT_EQ(grid.Tree().topLevelItem(0)->child(0)->text(0), "b");
    EXPECT_EQ(grid.ValueText(0, 1), "22");
    EXPECT_TRUE(grid.Tree().topLevelItem(0)->isExpanded()) << "expanded while sorted";
    EXPECT_FALSE(grid.Tree().topLevelItem(1)->isExpanded()) << "collapsed while sorted";
}

TEST(PropertyGrid, TheDescriptionAreaShowsTheSelectedItem)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    grid.Expand(0);
    grid.Select(0, 2);
    EXPECT_TRUE(grid.DescriptionText().contains("the flag"));
    // The description holds the item's text and its name in bold.
    EXPECT_TRUE(grid.DescriptionText().contains("<b>c</b>"));
    grid.Select(-1, -1);
    EXPECT_TRUE(grid.DescriptionText().isEmpty());
}

TEST(PropertyGrid, AValueTypedInStaysUntilTheNextUpdateOfItsRow)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    grid.Expand(0);
    // The grid is shown and sized so that an editor can become visible, since Editor() counts only
    // visible ones.
    grid.resize(300, 300);
    grid.show();
    QTreeWidget& tree = grid.Tree();

    // The name is not for editing: F2 on it, or typing, edits the value beside it.
    grid.Select(0, 0);
    tree.setCurrentItem(tree.topLevelItem(0)->child(0), 0);
    // Asking the tree to edit the name column must open nothing.
    tree.editItem(tree.topLevelItem(0)->child(0), 0);
    EXPECT_EQ(Editor(grid), nullptr) << "no editor on a name";
    Press(tree, Qt::Key_F2);
    QLineEdit* editor = Editor(grid);
    ASSERT_NE(editor, nullptr) << "F2 edits the selected item's value";
    EXPECT_EQ(editor->text().toStdString(), "1");
    editor->selectAll();
    // Key_unknown carries only the text, so each character arrives as typed input.
    for (const QChar c : QString("42 typed"))
        Press(*editor, Qt::Key_unknown, c);
    // Refreshes of the row while the user types keep the typing; so do those of other rows.
    grid.SetValue(0, 0, QString("7"));
    grid.SetValue(0, 1, QString("8"));
    EXPECT_EQ(editor->text().toStdString(), "42 typed");
    Press(*editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits and closes by a posted call
    EXPECT_EQ(Editor(grid), nullptr);
    // The committed typing replaces the "7" set during editing, while row 1 keeps its "8".
    EXPECT_EQ(grid.ValueText(0, 0).toStdString(), "42 typed");
    EXPECT_EQ(grid.Value(0, 0).toString().toStdString(), "42 typed");
    EXPECT_EQ(grid.ItemName(0, 0).toStdString(), "b");
    EXPECT_EQ(grid.ValueText(0, 1).toStdString(), "8");

    grid.SetValue(0, 1, QString("9"));
    EXPECT_EQ(grid.ValueText(0, 0).toStdString(), "42 typed") << "an update of another row leaves it";
    grid.SetValue(0, 0, QString("10"));
    EXPECT_EQ(grid.ValueText(0, 0).toStdString(), "10") << "the next update of its row replaces it";

    // A flag is toggled, never typed into.
    grid.Select(0, 2);
    // F2 opens no editor on a flag, and Space toggles it from false to true.
    Press(tree, Qt::Key_F2);
    EXPECT_EQ(Editor(grid), nullptr);
    Press(tree, Qt::Key_Space, " ");
    EXPECT_EQ(grid.Value(0, 2), QVariant(true));
    EXPECT_EQ(grid.ValueText(0, 2).toStdString(), "True");
    grid.SetValue(0, 2, false);
    EXPECT_EQ(grid.ValueText(0, 2).toStdString(), "False");
    EXPECT_EQ(tree.topLevelItem(0)->child(2)->checkState(1), Qt::Unchecked);
}

TEST(PropertyGrid, PickingAnItemInANarrowGridKeepsTheNamesInSight)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    const int group = grid.AddGroup("Group");
    for (int i = 0; i < 3; ++i)
        grid.AddItem(group, QString("A rather long name %1").arg(i), QString("a value too wide for the rest"), "");
    grid.Expand(group);
    grid.resize(120, 200);
    grid.show();
    grid.Select(group, 2);
    // Selecting must not scroll sideways, so column 0 with the names stays at the left edge.
    EXPECT_EQ(grid.Tree().horizontalScrollBar()->value(), 0);
}
