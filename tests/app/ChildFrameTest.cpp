/*
 * Tests CChildFrame's splitter. A fixture registers a document template with PaneView, opens a new
 * document in an 800x600 MDI frame and maximises its child, and the tests split it by direct
 * calls, by mouse drags on the split boxes and the bar, and by the WindowSplit command. They check
 * the row and column counts, that every pane is a view of the one document that got exactly one
 * initial update, how scroll bars are shared by column and row, and that unsplitting removes
 * views.
 */
#include "app/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/View.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Records its initial updates and every horizontal scroll notification, so tests can see which
// views a shared bar reached.
class PaneView : public platform::View {
public:
    int initialUpdates = 0;
    std::vector<std::pair<platform::ScrollCode, int>> hScrolls;

    void OnInitialUpdate() override
    {
        ++initialUpdates;
        // Gives the column's bar a range, which the scroll bar test reads back as max 1000 and
        // limit 901.
        SetScrollInfo(Qt::Horizontal, {0, 1000, 100, 0});
    }
    void OnHScroll(platform::ScrollCode code, int trackPos) override { hScrolls.emplace_back(code, trackPos); }
};

class ChildFrameSplitter : public ::testing::Test {
protected:
    ChildFrameSplitter()
    {
        // The template makes OnFileNew create a Document shown in a CChildFrame whose panes are
        // PaneViews.
        docs.AddDocTemplate(platform::DocTemplate::Create<platform::Document, CChildFrame, PaneView>(
            docs, "\nPane\nPane\n\n\n\n"));
        frame.resize(800, 600);
        frame.show();
        document = docs.OnFileNew();
        // The child just created by OnFileNew is the active MDI child.
        child = static_cast<CChildFrame*>(frame.MDIGetActive());
        // Maximised so the pane area is tall enough for the splits below (asserted above 200
        // pixels).
        child->SubWindow()->showMaximized();
    }
    // Documents are closed before the frame and manager members are destroyed.
    ~ChildFrameSplitter() override { docs.CloseAllDocuments(); }

    platform::Splitter& splitter() { return child->splitter; }
    PaneView* Pane(int row, int column) { return static_cast<PaneView*>(splitter().GetPane(row, column)); }

    // Sends press, move and release straight to the splitter in its own coordinates, with no event
    // loop, so the splitter handles the whole drag synchronously.
    void Drag(QPoint from, QPoint to)
    {
        QWidget* target = &splitter();
        QMouseEvent press(QEvent::MouseButtonPress, from, target->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &move);
        QCoreApplication::sendEvent(target, &release);
    }

    // Declared first so the QApplication exists before the frame and the other widgets are built.
    QApplication& app = testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    platform::DocManager docs;
    platform::MdiFrame frame{docs};
    platform::Document* document = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(ChildFrameSplitter, SplitsIntoFourPanesEachAViewOfTheSameDocument)
{
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(splitter().GetRowCount(), 1);
    EXPECT_EQ(document->GetViews().size(), 1u);
    ASSERT_GT(splitter().PaneArea().height(), 200);

    // Splitting the row at 100 gives the upper pane a height of 100, and the column split at 150 a
    // width of 150, as checked at the end.
    EXPECT_TRUE(splitter().SplitRow(100));
    EXPECT_TRUE(splitter().SplitColumn(150));
    EXPECT_FALSE(splitter().SplitRow(50)) << "two rows at most";

    ASSERT_EQ(splitter().GetRowCount(), 2);
    ASSERT_EQ(splitter().GetColumnCount(), 2);
    std::set<platform::View*> panes;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            PaneView* pane = Pane(r, c);
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->GetDocument(), document);
            // Panes created by a split get their own OnInitialUpdate, exactly once each like the
            // first pane.
            EXPECT_EQ(pane->initialUpdates, 1);
            EXPECT_EQ(pane->GetParentFrame(), child);
            panes.insert(pane);
        }
    }
    EXPECT_EQ(panes.size(), 4u);
    EXPECT_EQ(document->GetViews().size(), 4u);
    EXPECT_EQ(Pane(0, 0)->geometry().height(), 100);
    EXPECT_EQ(Pane(0, 0)->geometry().width(), 150);
}

TEST_F(ChildFrameSplitter, ScrollBarsAreSharedByColumnAndRow)
{
    // SplitAll makes two rows and two columns in one call.
    splitter().SplitAll();
    ASSERT_EQ(document->GetViews().size(), 4u);
    EXPECT_EQ(Pane(0, 0)->GetScrollBarCtrl(Qt::Horizontal), Pane(1, 0)->GetScrollBarCtrl(Qt::Horizontal));
    EXPECT_NE(Pane(0, 0)->GetScrollBarCtrl(Qt::Horizontal), Pane(0, 1)->GetScrollBarCtrl(Qt::Horizontal));
    EXPECT_EQ(Pane(0, 0)->GetScrollBarCtrl(Qt::Vertical), Pane(0, 1)->GetScrollBarCtrl(Qt::Vertical));
    EXPECT_NE(Pane(0, 0)->GetScrollBarCtrl(Qt::Vertical), Pane(1, 0)->GetScrollBarCtrl(Qt::Vertical));

    // A click on column 0's bar reaches both views of the column, and the bar stays put
    // until a view moves it.
    platform::ScrollBar* bar = splitter().GetScrollBar(Qt::Horizontal, 0);
    EXPECT_EQ(bar->GetScrollInfo().max, 1000);
    // 901 is the max of 1000 less the page of 100, plus one.
    EXPECT_EQ(bar->GetScrollLimit(), 901);
    // A page step on the bar reaches the views of column 0 as PageRight with 100.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const std::vector<std::pair<platform::ScrollCode, int>> expected{{platform::ScrollCode::PageRight, 100}};
    EXPECT_EQ(Pane(0, 0)->hScrolls, expected);
    EXPECT_EQ(Pane(1, 0)->hScrolls, expected);
    EXPECT_TRUE(Pane(0, 1)->hScrolls.empty());
    // The bar's position is unchanged because PaneView never sets it.
    EXPECT_EQ(bar->GetScrollPos(), 0);
}

TEST_F(ChildFrameSplitter, SplitBoxDragSplitsAndBarDraggedToEdgeUnsplits)
{
    const QRect box = splitter().RowSplitBox();
    ASSERT_FALSE(box.isEmpty());
    // Dragging the row split box down to y 150 creates the second row.
    Drag(box.center(), QPoint(box.center().x(), 150));
    ASSERT_EQ(splitter().GetRowCount(), 2);
    EXPECT_TRUE(splitter().RowSplitBox().isEmpty()) << "no box once split";
    PaneView* lower = Pane(1, 0);

    const QRect columnBox = splitter().ColumnSplitBox();
    Drag(columnBox.center(), QPoint(300, columnBox.center().y()));
    EXPECT_EQ(splitter().GetColumnCount(), 2);
    EXPECT_EQ(document->GetViews().size(), 4u);

    // The bar between the rows, dragged to the top edge, removes the upper row.
    const int barY = Pane(0, 0)->geometry().bottom() + 3;
    Drag(QPoint(50, barY), QPoint(50, 2));
    EXPECT_EQ(splitter().GetRowCount(), 1);
    // After the upper row goes, the former lower pane is the one at row 0.
    EXPECT_EQ(Pane(0, 0), lower);
    EXPECT_EQ(document->GetViews().size(), 2u);
    ASSERT_NE(child->GetActiveView(), nullptr);
    EXPECT_EQ(child->GetActiveView()->GetDocument(), document);
}

TEST_F(ChildFrameSplitter, SplitCommandMakesFourPanes)
{
    // The command is enabled while unsplit and disabled once the frame is split.
    EXPECT_TRUE(platform::QueryCommand(frame, platform::cmd::WindowSplit).IsEnabled());
    frame.ExecuteCommand(platform::cmd::WindowSplit);
    EXPECT_EQ(document->GetViews().size(), 4u);
    EXPECT_EQ(splitter().GetRowCount(), 2);
    EXPECT_EQ(splitter().GetColumnCount(), 2);
    EXPECT_FALSE(platform::QueryCommand(frame, platform::cmd::WindowSplit).IsEnabled());
}

} // namespace
