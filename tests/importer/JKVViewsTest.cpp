/*
 * Tests of the view tree that ReadJKVText builds from markers. A root view covers all samples,
 * sessions split the samples by number, and "#view" lines hang views under a parent found by id.
 * "@" lines set metadata on the node made last. SearchedTree rebuilds the tree from the same
 * markers by searching the tree as it stands at each "#view" line. Shape prints a tree as text, so
 * random files can compare the reader's tree with that search.
 */
#include "importer/JKVReader.h"
#include "importer/JKVViews.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

using importer::JKVBaseView;
using importer::JKVMarker;
using importer::ReadJKVText;

namespace {

// A format 2 header with only Vin and Alti.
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

// The tree the markers describe, each parent searched for in the tree as it stands then:
// the walk that the tree builder's index must agree with. For files whose views lie inside
// their samples.
std::shared_ptr<JKVBaseView> SearchedTree(const importer::JKVData& data)
{
    // A fresh ViewIds, so numbering starts at 0 just as it does in each import.
    importer::ViewIds ids;
    const int samples = static_cast<int>(data.samples.size());
    std::shared_ptr<JKVBaseView> root = std::make_shared<importer::JKVAllView>(ids.Take(), samples);
    JKVBaseView* current = root.get();
    importer::JKVSessionView* session = nullptr;
    for (const JKVMarker& marker : data.markers) {
        const auto number = static_cast<unsigned>(marker.value1);
        // A header with the current session's number continues that session rather than starting a
        // new one.
        if (marker.type == JKVMarker::sessionHeader && (!session || session->number != number)) {
            auto next = std::make_shared<importer::JKVSessionView>(ids.Take(), number, marker.sampleIndex);
            root->AddChild(next);
            // The session before ends where the new one starts.
            if (session)
                session->count = next->start - session->start;
            session = next.get();
            current = session;
        } else if (marker.type == JKVMarker::viewDefinition) {
            // value3 holds the parent id. It is searched for in the tree as it is now, and an
            // unknown id puts the view under the root.
            JKVBaseView* parent = importer::FindViewById(*root, marker.value3);
            auto view = std::make_shared<importer::JKVView>(ids.Take(), marker.value1, marker.value2);
            (parent ? parent : root.get())->AddChild(view);
            // Metadata after this line goes to the new view. Before any session or view it goes to
            // the root.
            current = view.get();
        } else if (marker.type == JKVMarker::metadata) {
            // substr(1) drops the leading '@' before the line is applied.
            importer::ApplyMetadataLine(std::wstring_view(marker.label).substr(1), *current, ids);
        }
    }
    // The last session runs to the end of the samples.
    if (session)
        session->count = samples - session->start;
    return root;
}

// Each node as id, display text and its children in brackets.
std::wstring Shape(const JKVBaseView& node)
{
    // Every child is followed by a comma, so two shapes are equal only when their ids, texts and
    // nesting all match.
    std::wstring text = std::to_wstring(node.id) + L":" + node.GetDisplayText() + L"[";
    for (const auto& child : node.children)
        text += Shape(*child) + L",";
    return text + L"]";
}

} // namespace

TEST(JKVViewTree, AFileWithoutMarkersIsOneRootOfAllSamples)
{
    const auto data = ReadJKVText("Flags\tId\t  Time\n1F\t0001\t12:00:00.00\t12\n1F\t0001\t12:00:00.20\t12\n");
    ASSERT_TRUE(data.root);
    // The root's text is "Samples" followed by the count of all samples.
    EXPECT_EQ(data.root->GetDisplayText(), L"Samples 2");
    EXPECT_EQ(data.root->kind, JKVBaseView::kindAll);
    EXPECT_TRUE(data.root->children.empty());
}

TEST(JKVViewTree, SessionsSplitTheSamplesAndARepeatedNumberDoesNotSplit)
{
    // Session 1 appears twice in a row, so its two blocks form one session of 500 samples. Session
    // 2 then starts at 500.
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
    // The three description lines are joined into one text with single spaces.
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
    // FindViewById returns the node itself, or nullptr for an id no node has.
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
    // The first "[view id]" comes while only the root exists, so the root's id saturates to
    // INT_MAX. The second one has no number and gives the first view id 0.
    const auto data = ReadJKVText(header + Samples(2) + "@[view id] 99999999999\n" + "#view start=0 count=1 parent=0\n" +
                                  "@[view id]\n" + "#view start=0 count=1 parent=" + std::to_string(INT_MAX) + "\n");
    EXPECT_EQ(data.root->id, INT_MAX);
    const auto& first = *data.root->children.at(0);
    EXPECT_EQ(first.id, 0) << "a tag with nothing after it reads as 0";
    EXPECT_EQ(first.parent.lock(), data.root) << "parent 0 named no node at the time";
    // parent=INT_MAX is looked up after the first view took 0, so it finds the root. Both views
    // end up under the root.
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
    // A view in the second import finds the session of that import, which shows that no ids or
    // nodes carry over from the first import.
    ASSERT_EQ(session.children.size(), 1u) << "the view finds the session of its own file";
}

TEST(JKVViewTree, DeeplyNestedViewsAreBuiltSearchedAndFreedWithoutRecursion)
{
    constexpr int depth = 200000;
    std::string text = header + Samples(1);
    // Each view's parent is the view made just before it. The root is 0, so the views take ids 1
    // to depth and the deepest is id depth.
    for (int parent = 0; parent < depth; ++parent)
        text += "#view start=0 count=1 parent=" + std::to_string(parent) + "\n";
    auto data = ReadJKVText(text);
    const JKVBaseView* deepest = importer::FindViewById(*data.root, depth);
    ASSERT_NE(deepest, nullptr);
    EXPECT_TRUE(deepest->children.empty());
    EXPECT_EQ(deepest->parent.lock()->id, depth - 1);
    // Resetting the root frees the whole chain. Recursion this deep in building, searching or
    // freeing could exhaust the stack.
    data.root.reset();
}

TEST(JKVViewTree, ARepeatedIdNamesTheFirstNodeInTreeOrder)
{
    // "A" under session 2 takes id 9 before "B" under session 1 does; B comes first in the
    // tree, so B is the parent of "C".
    const auto data = ReadJKVText(header + Samples(5) + Session(1) + Session(2) + "#view start=0 count=1 parent=2\n" +
                                  "@[label]A\n" + "@[view id] 9\n" + "#view start=0 count=2 parent=1\n" +
                                  "@[label]B\n" + "@[view id] 9\n" + "#view start=0 count=3 parent=9\n" +
                                  "@[label]C\n");
    // B hangs under session 1, the root's first child, and A under session 2.
    const auto& b = *data.root->children.at(0)->children.at(0);
    const auto& a = *data.root->children.at(1)->children.at(0);
    EXPECT_EQ(a.GetDisplayText(), L"A");
    EXPECT_TRUE(a.children.empty());
    EXPECT_EQ(b.GetDisplayText(), L"B");
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_EQ(b.children[0]->GetDisplayText(), L"C");
}

TEST(JKVViewTree, RepeatedIdsGiveTheTreeOfASearchInTreeOrder)
{
    // Random files of sessions, views and "[view id]" lines from a few ids, so that ids repeat
    // and views hang anywhere: the tree built must be the one a search of the tree as it
    // stood at each "#view" line gives.
    std::mt19937 random(17);
    // Both bounds are inclusive. The fixed seed makes every run produce the same 300 files.
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int file = 0; file < 300; ++file) {
        std::string text = header + Samples(10);
        for (int line = 0; line < 80; ++line) {
            switch (pick(0, 5)) {
            case 0:
                text += Session(pick(1, 4));
                break;
            case 1:
            case 2: {
                const int start = pick(0, 10);
                // start is 0 to 10 and count is no more than what remains, so every view lies
                // inside the samples, as SearchedTree needs. A parent of -1 or a not-yet-made id
                // falls back to the root.
                text += "#view start=" + std::to_string(start) + " count=" + std::to_string(pick(0, 10 - start)) +
                        " parent=" + std::to_string(pick(-1, 9)) + "\n";
                break;
            }
            case 3:
            case 4:
                // Only ids 0 to 9, so repeated ids are common.
                text += "@[view id] " + std::to_string(pick(0, 9)) + "\n";
                break;
            default:
                text += "@[label]" + std::to_string(line) + "\n";
                break;
            }
        }
        const auto data = ReadJKVText(text);
        // The whole text is printed on a mismatch, so the failing file can be replayed.
        ASSERT_EQ(Shape(*data.root), Shape(*SearchedTree(data))) << text;
    }
}
