#include "importer/JKVReader.h"
#include "importer/JKVViews.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using importer::JKVBaseView;
using importer::ReadJKVText;

namespace {

const std::string header = "Nr\tTime\tVin\tAlti\n";

std::string Samples(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "10:00:00.00\t12.5\t" + std::to_string(i) + "\n";
    return lines;
}

std::string Session(int number)
{
    return "#session id=0001 flags=00FF period=200 nr=" + std::to_string(number) + "\n";
}

} // namespace

TEST(JKVViewTree, AFileWithoutMarkersIsOneRootOfAllSamples)
{
    const auto data = ReadJKVText("Flags\tId\t  Time\n1F\t0001\t12:00:00.00\t12\n1F\t0001\t12:00:00.20\t12\n");
    ASSERT_TRUE(data.root);
    EXPECT_EQ(data.root->GetDisplayText(), L"Samples 2");
    EXPECT_EQ(data.root->kind, JKVBaseView::kindAll);
    EXPECT_TRUE(data.root->children.empty());
}

TEST(JKVViewTree, SessionsSplitTheSamplesAndARepeatedNumberDoesNotSplit)
{
    const auto data = ReadJKVText(header + Session(1) + Samples(250) + Session(1) + Samples(250) + Session(2) +
                                  Samples(300));
    ASSERT_EQ(data.root->children.size(), 2u);
    const auto& first = *data.root->children[0];
    const auto& second = *data.root->children[1];
    EXPECT_EQ(first.kind, JKVBaseView::kindSession);
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.count, 500);
    EXPECT_EQ(second.start, 500);
    EXPECT_EQ(second.count, 300);
    EXPECT_EQ(first.GetDisplayText(), L"Nr 1 [0 : 500 ]");
    EXPECT_EQ(second.GetDisplayText(), L"Nr 2 [500 : 300 ]");
    EXPECT_EQ(data.root->GetDisplayText(), L"Samples 800");
    EXPECT_EQ(second.parent.lock(), data.root);
}

TEST(JKVViewTree, MetadataGoesToTheNodeMadeLast)
{
    const auto data = ReadJKVText(header + "@[model] QBR 2\n" + Session(1) + "@[label] Climb\n" +
                                  "@[date] 12.05.2024\n" + "@first words\n" + "@second\n" + "@ third\n" +
                                  Samples(10) + "#view start=2 count=3 parent=1\n" + "@[model]Glider\n");
    const auto& root = *data.root;
    EXPECT_EQ(root.model, L" QBR 2");
    const auto& session = *root.children.at(0);
    EXPECT_EQ(session.GetDisplayText(), L" Climb") << "the blank after the tag stays";
    EXPECT_EQ(session.date, (std::array<int, 3>{2024, 5, 12}));
    EXPECT_EQ(session.description, L"first words second third");
    const auto& view = *session.children.at(0);
    EXPECT_EQ(view.kind, JKVBaseView::kindView);
    EXPECT_EQ(view.GetDisplayText(), L"View [2 : 3]");
    EXPECT_EQ(view.model, L"Glider");
}

TEST(JKVViewTree, ViewsFindTheirParentById)
{
    // Ids in order of creation: root 0, session 1, first view 2; "[view id] 40" renames the
    // second view, so the next node is 41.
    const auto data = ReadJKVText(header + Session(1) + Samples(20) + "#view start=0 count=10 parent=1\n" +
                                  "#view start=0 count=5 parent=2\n" + "@[view id] 40\n" +
                                  "#view start=1 count=2 parent=40\n" + "#view start=1 count=1 parent=41\n");
    const auto& session = *data.root->children.at(0);
    const auto& outer = *session.children.at(0);
    const auto& inner = *outer.children.at(0);
    EXPECT_EQ(inner.id, 40);
    const auto& third = *inner.children.at(0);
    EXPECT_EQ(third.id, 41);
    ASSERT_EQ(third.children.size(), 1u);
    EXPECT_EQ(third.children[0]->GetDisplayText(), L"View [1 : 1]");
    EXPECT_EQ(importer::FindViewById(*data.root, 40), &inner);
    EXPECT_EQ(importer::FindViewById(*data.root, 99), nullptr);
}

TEST(JKVViewTree, ViewsWithUnknownParentsOrRangesBeyondTheSamplesStayInside)
{
    struct Case {
        const char* line;
        int start;
        int count;
    } cases[] = {
        {"#view start=2 count=3 parent=77\n", 2, 3},
        {"#view start=8 count=5 parent=-1\n", 8, 2},
        {"#view start=-4 count=3 parent=0\n", 0, 3},
        {"#view start=3 count=-3 parent=0\n", 3, 0},
        {"#view start=99999999999 count=99999999999 parent=99999999999\n", 10, 0},
        {"#view start=1\n", 1, 0},
        {"#view\n", 0, 0},
    };
    for (const Case& c : cases) {
        const auto data = ReadJKVText(header + Samples(10) + c.line);
        ASSERT_EQ(data.root->children.size(), 1u) << c.line << "a view without its parent hangs under the root";
        const auto& view = *data.root->children[0];
        EXPECT_EQ(view.start, c.start) << c.line;
        EXPECT_EQ(view.count, c.count) << c.line;
    }
}

TEST(JKVViewTree, ViewIdSaturatesInsteadOfOverflowing)
{
    const auto data = ReadJKVText(header + Samples(2) + "@[view id] 99999999999\n" + "#view start=0 count=1 parent=0\n" +
                                  "@[view id]\n" + "#view start=0 count=1 parent=" + std::to_string(INT_MAX) + "\n");
    EXPECT_EQ(data.root->id, INT_MAX);
    const auto& first = *data.root->children.at(0);
    EXPECT_EQ(first.id, 0) << "a tag with nothing after it reads as 0";
    EXPECT_EQ(first.parent.lock(), data.root) << "parent 0 named no node at the time";
    ASSERT_EQ(data.root->children.size(), 2u);
}

TEST(JKVViewTree, EveryImportNumbersItsNodesFromZero)
{
    const std::string text = header + Session(1) + Samples(5) + "#view start=1 count=2 parent=1\n";
    const auto first = ReadJKVText(text);
    const auto second = ReadJKVText(text);
    EXPECT_EQ(first.root->id, 0);
    EXPECT_EQ(second.root->id, 0);
    const auto& session = *second.root->children.at(0);
    ASSERT_EQ(session.children.size(), 1u) << "the view finds the session of its own file";
}

TEST(JKVViewTree, DeeplyNestedViewsAreBuiltSearchedAndFreedWithoutRecursion)
{
    constexpr int depth = 200000;
    std::string text = header + Samples(1);
    for (int parent = 0; parent < depth; ++parent)
        text += "#view start=0 count=1 parent=" + std::to_string(parent) + "\n";
    auto data = ReadJKVText(text);
    const JKVBaseView* deepest = importer::FindViewById(*data.root, depth);
    ASSERT_NE(deepest, nullptr);
    EXPECT_TRUE(deepest->children.empty());
    EXPECT_EQ(deepest->parent.lock()->id, depth - 1);
    data.root.reset();
}
