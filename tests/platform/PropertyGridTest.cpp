#include "platform/propertygrid/PropertyGrid.h"
#include "tests/support/QtTestApp.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using platform::PropertyGrid;

namespace {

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
    const int zeta = grid.AddGroup("Zeta");
    grid.AddItem(zeta, "b", QString("1"), "the b");
    grid.AddItem(zeta, "a", QString("2"), "the a");
    grid.AddItem(zeta, "c", false, "the flag");
    const int alpha = grid.AddGroup("Alpha");
    grid.AddItem(alpha, "d", QString("4"), "the d");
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
    EXPECT_EQ(grid.AddItem(7, "x", QString("y"), ""), -1);
}

TEST(PropertyGrid, ValuesKeepTheirKind)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    grid.SetValue(0, 2, true);
    EXPECT_EQ(grid.ValueText(0, 2), "True");
    EXPECT_EQ(grid.Tree().topLevelItem(0)->child(2)->checkState(1), Qt::Checked);
    grid.SetValue(0, 2, QString("text"));
    EXPECT_EQ(grid.Value(0, 2), QVariant(true)) << "a flag stays a flag";
    grid.SetValue(0, 0, false);
    EXPECT_EQ(grid.ValueText(0, 0), "1") << "a text stays a text";
    grid.SetValue(0, 0, QString("11"));
    EXPECT_EQ(grid.ValueText(0, 0), "11");
    grid.SetValue(5, 5, QString("nowhere"));
}

TEST(PropertyGrid, AlphabeticModeSortsKeepsUpdatesAndRestoresOrderAndOpenGroups)
{
    testsupport::QtTestApp();
    PropertyGrid grid;
    Fill(grid);
    grid.Expand(1);
    grid.SetAlphabeticMode(true);
    EXPECT_EQ(TopLevelTexts(grid), (std::vector<QString>{"a", "b", "c", "d"}));

    grid.SetValue(0, 1, QString("22"));
    grid.Expand(0);
    grid.Expand(1, false);
    EXPECT_EQ(grid.Tree().topLevelItem(0)->text(1), "22");

    grid.SetAlphabeticMode(false);
    EXPECT_EQ(TopLevelTexts(grid), (std::vector<QString>{"Zeta", "Alpha"}));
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
    EXPECT_TRUE(grid.DescriptionText().contains("<b>c</b>"));
    grid.Select(-1, -1);
    EXPECT_TRUE(grid.DescriptionText().isEmpty());
}
