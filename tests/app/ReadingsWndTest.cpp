/*
 * Tests the readings pane, which lists the active 2D view's cursors and plotted variables. It runs
 * against flight logs from WriteFlightLog and against the online document fed by the simulated
 * autopilot. The fixture starts the app, writes a log, closes the start-up document and flushes
 * deferred deletes, so each test opens its own view from no active view. The helpers open a log
 * and wait until its view is the app's active view, build a fixed layout, list the pane's item
 * names, and send mouse and wheel events straight to the pane. The pane keeps a record per view of
 * splitters, scroll and open groups, and the tests check these records across switches and closes.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "panes/CursorReadings.h"
#include "panes/ReadingsPane.h"
#include "panes/ReadingsWnd.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "tests/app/FlightFixture.h"
#include "tests/app/TestApplication.h"
#include "tests/support/QtTestApp.h"
#include "view2d/CView2D.h"

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

using apptest::Environment;
using apptest::KeepScreenshot;
using apptest::WaitUntil;
using apptest::WriteFlightLog;
using readings::CReadingsWnd;
using readings::DisplayItem;

namespace {

// Plots the named variable against GLong in the given mode, storing whatever index
// GetVariableIndex gives for each name.
view2d::DrawTreeNode Leaf(const logger::RecordSet& set, const char* y, int mode)
{
    view2d::DrawDesc desc;
    desc.varYName = y;
    desc.varYIndex = set.GetVariableIndex(y);
    desc.varXName = "GLong";
    desc.varXIndex = set.GetVariableIndex("GLong");
    desc.mode = mode;
    view2d::DrawTreeNode node;
    node.desc = desc;
    return node;
}

// Altitude and speed over one band, roll below, and the GPS track (no row).
view2d::Layout FlightLayout(const logger::RecordSet& set)
{
    view2d::DrawTreeNode join;
    join.type = view2d::NodeJoin;
    join.childNodes = {Leaf(set, "Alti", view2d::ModeAverage), Leaf(set, "Speed", view2d::ModeAverage)};
    view2d::DrawTreeNode top;
    top.type = view2d::NodeDivide;
    // The pane gives GLati, drawn as segments, no plot row, so only Alti, Speed and APhi appear
    // under Plots.
    top.childNodes = {join, Leaf(set, "APhi", view2d::ModeMinMax), Leaf(set, "GLati", view2d::ModeSegments)};
    return top;
}

view2d::CView2D* ActiveView(CQBRGSApp& app)
{
    platform::MdiChild* child = app.MainFrame()->MDIGetActive();
    return child ? dynamic_cast<view2d::CView2D*>(child->GetActiveView()) : nullptr;
}

// Returns null in three cases: the file fails to open, the active MDI child holds no 2D view, or
// the app's active view never becomes that view while WaitUntil waits.
view2d::CView2D* Open(CQBRGSApp& app, const std::filesystem::path& log)
{
    if (!app.DocManager().OpenDocumentFile(QString::fromStdString(log.string())))
        return nullptr;
    view2d::CView2D* view = ActiveView(app);
    if (!view || !WaitUntil([&] { return app.activeView.Get() == view; }))
        return nullptr;
    return view;
}

CReadingsWnd& Readings(CQBRGSApp& app)
{
    return *app.MainFrame()->findChild<CReadingsWnd*>();
}

// Walks depth first, parent before children, and leaves out the root itself. The document title
// row is therefore the first name, Cursors is child 1 and Plots is child 2.
std::vector<std::wstring> Names(const CReadingsWnd& wnd)
{
    std::vector<std::wstring> names;
    std::function<void(const DisplayItem&)> walk = [&](const DisplayItem& item) {
        for (std::size_t i = 0; i < item.ChildCount(); ++i) {
            names.push_back(item.GetChild(i)->Name());
            walk(*item.GetChild(i));
        }
    };
    if (wnd.Root())
        walk(*wnd.Root());
    return names;
}

void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // A press carries its button in the held-buttons mask. Moves and releases carry none, even
    // during a drag.
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton
                                                                                       : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Wheel(QWidget& widget, int delta)
{
    const QPointF at(10, 10);
    // Only the vertical angle delta is set, at a fixed point inside the widget.
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// What the event loop does once it runs again: closed frames are deleted with their views.
void DeleteClosedFrames()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ReadingsPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = env.StartApp();
        log = env.files / "flight.log";
        WriteFlightLog(*app, log, 120);
        app->MainFrame()->resize(1200, 800);
        // The empty document of the start-up goes, so the files opened here are all there is.
        app->DocManager().CloseAllDocuments();
        DeleteClosedFrames();
        // Each test starts with no active view.
        EXPECT_EQ(app->activeView.Get(), nullptr);
    }

    Environment env;
    std::unique_ptr<CQBRGSApp> app;
    std::filesystem::path log;
};

} // namespace

TEST_F(ReadingsPane, ShowsTheActiveViewsCursorsAndPlotsInTheCLocale)
{
    ASSERT_TRUE(app->MainFrame()->findChild<readings::CReadingsPane*>());
    auto* tabs = app->MainFrame()->findChild<QTabWidget*>("1");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), "Readings");
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);

    view2d::CView2D* view = Open(*app, log);
    ASSERT_TRUE(view);
    CReadingsWnd& wnd = Readings(*app);
    // Before any layout, the tree holds the title row, the cursor group and an empty Plots group.
    EXPECT_EQ(Names(wnd), (std::vector<std::wstring>{L"flight.log (2D)", L"Cursors", L"By position", L"By time",
                                                     L"Plots"}));
    const logger::RecordSet& set = *view->GetDocument()->pack()->recordSet;
    view->SetLayout(*FlightLayout(set));
    // Each plotted variable of the layout adds one row under Plots.
    EXPECT_EQ(Names(wnd), (std::vector<std::wstring>{L"flight.log (2D)", L"Cursors", L"By position", L"By time",
                                                     L"Plots", L"Alti", L"Speed", L"APhi"}));
    // Eight rows of 14 pixels: the title at 0, Cursors at 14, By position at 28, By time at 42,
    // Plots at 56, then the three plots.
    EXPECT_EQ(wnd.Root()->Height(), 112);

    const double start = set.GetTimeRange().first;
    view->GetDocument()->SetCursors(start + 10.25, start + 70.5);
    const std::shared_ptr<DisplayItem> byPosition = wnd.Root()->GetChild(1)->GetChild(0);
    const std::shared_ptr<DisplayItem> byTime = wnd.Root()->GetChild(1)->GetChild(1);
    const auto n = set.Filtered().size();
    // By position shows the record index that LowerBound finds for cursor 1's time among the
    // filtered records.
    EXPECT_EQ(byPosition->ColumnText(1), readings::FormatInt(static_cast<int>(set.LowerBound(n, start + 10.25))));
    // Start + 10.25 reads 10:32:10.25 and start + 70.5 reads 10:33:10.50. Column 3 is their
    // difference of 60.25 s.
    EXPECT_EQ(byTime->ColumnText(1), L"10:32:10.25");
    EXPECT_EQ(byTime->ColumnText(2), L"10:33:10.50");
    EXPECT_EQ(byTime->ColumnText(3), L" 0:01:00.25");

    wnd.resize(600, 200);
    // Painting computes the plot cells, under a Polish process locale all the same.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The Polish locale is held only while grab paints, and the saved locale is restored at once.
    const bool polish = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
    const QImage image = wnd.grab().toImage();
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(polish) << "pl_PL.UTF-8 is not installed; the locale half of this test did not run";
    const std::shared_ptr<DisplayItem> alti = wnd.PlotRows().at(0);
    const int altiIndex = set.GetVariableIndex("Alti");
    EXPECT_EQ(alti->ColumnText(1), readings::FormatFloat(readings::ValueAt(set, altiIndex, start + 10.25)));
    EXPECT_EQ(alti->ColumnText(2), readings::FormatFloat(readings::ValueAt(set, altiIndex, start + 70.5)));
    // The cursor difference must use a point, never the comma of the Polish locale.
    EXPECT_NE(alti->ColumnText(3).find(L'.'), std::wstring::npos);
    EXPECT_EQ(alti->ColumnText(3).find(L','), std::wstring::npos);

    // Key colours: the group header band and a column line beside the rows of "Cursors".
    EXPECT_EQ(image.pixel(50, 14 + 7) & 0xFFFFFF, 0xC0C0C0u);
    // x = 100 is splitter 1's default position, and y = 31 falls inside the By position row.
    EXPECT_EQ(image.pixel(100, 28 + 3) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_NE(image.pixel(100, 7) & 0xFFFFFF, 0xC0C0C0u);   // no line beside the title row

    // Cursor 1 moves: column 2 of the plots stays as painted, columns 1 and 3 are recomputed.
    const std::wstring column2 = alti->ColumnText(2);
    // The marker shows whether painting rewrites column 2 after cursor 1 moves.
    alti->SetColumnText(2, L"painted");
    view->GetDocument()->pack()->cursor1.Set(start + 20);
    EXPECT_EQ(byTime->ColumnText(1), L"10:32:20.00");
    // The by-time row changed on the cursor move itself. The plot cells of columns 1 and 3 change
    // only once this paint runs.
    wnd.grab();
    EXPECT_EQ(alti->ColumnText(2), L"painted");
    EXPECT_EQ(alti->ColumnText(1), readings::FormatFloat(readings::ValueAt(set, altiIndex, start + 20)));

    if (std::getenv("QBRGS_SCREENSHOT_DIR")) {
        alti->SetColumnText(2, column2);
        auto* readingsDock = qobject_cast<QDockWidget*>(tabs->parentWidget()->parentWidget());
        ASSERT_TRUE(readingsDock);
        readingsDock->setMinimumHeight(190);
        WaitUntil([&] { return wnd.height() > 120 && wnd.width() > 1000; });
        WaitUntil([] { return false; }, std::chrono::milliseconds(300));   // the frame settles
        KeepScreenshot(app->MainFrame()->grab().toImage(), "readings-frame");
        KeepScreenshot(wnd.grab().toImage(), "readings-pane");
    }
}

TEST_F(ReadingsPane, SwitchingViewsRestoresSplittersScrollAndOpenGroups)
{
    view2d::CView2D* first = Open(*app, log);
    ASSERT_TRUE(first);
    first->SetLayout(*FlightLayout(*first->GetDocument()->pack()->recordSet));
    CReadingsWnd& wnd = Readings(*app);
    // Sixty pixels of the 112-pixel tree fit, so the scroll range ends at 52.
    wnd.resize(500, 60);
    QApplication::processEvents();
    EXPECT_EQ(wnd.ScrollBar()->maximum(), 112 - 60);

    // The resize cursor shows within 7 pixels of a splitter.
    Send(wnd, QEvent::MouseMove, {107, 30});
    EXPECT_EQ(wnd.cursor().shape(), Qt::SizeHorCursor);
    Send(wnd, QEvent::MouseMove, {108, 30});
    EXPECT_EQ(wnd.cursor().shape(), Qt::ArrowCursor);

    // Splitter 2 dragged from 203 to 210; splitter 3 grabbed and the drag cancelled.
    Send(wnd, QEvent::MouseButtonPress, {203, 30});
    Send(wnd, QEvent::MouseMove, {260, 30});
    EXPECT_EQ(wnd.Splitter(2), 220);   // 80 left of splitter 3
    Send(wnd, QEvent::MouseMove, {210, 30});
    Send(wnd, QEvent::MouseButtonRelease, {210, 30});
    EXPECT_EQ(wnd.Splitter(2), 210);
    Send(wnd, QEvent::MouseButtonPress, {300, 30});
    Send(wnd, QEvent::MouseMove, {420, 30});
    EXPECT_EQ(wnd.Splitter(3), 420);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape puts splitter 3 back where the press found it, and the later release moves nothing.
    QApplication::sendEvent(&wnd, &escape);
    EXPECT_EQ(wnd.Splitter(3), 300);
    Send(wnd, QEvent::MouseButtonRelease, {420, 30});

    // Three +40 wheel turns scroll up 8 pixels; the scroll stays through a group toggle.
    wnd.ScrollBar()->setValue(30);
    Wheel(wnd, 40);
    Wheel(wnd, 40);
    Wheel(wnd, 40);
    EXPECT_EQ(wnd.ScrollBar()->value(), 22);
    // 56 + 7 is the middle of the Plots row in tree coordinates, and subtracting the scroll of 22
    // gives its place on screen.
    Send(wnd, QEvent::MouseButtonPress, {7, 56 + 7 - 22});   // "Plots"
    Send(wnd, QEvent::MouseButtonRelease, {7, 56 + 7 - 22});
    EXPECT_FALSE(wnd.Root()->GetChild(2)->IsExpanded());
    // Collapsing Plots drops its three rows, 42 pixels, leaving 70. The range then ends at 10, and
    // the scroll of 22 is clamped to 10.
    EXPECT_EQ(wnd.ScrollBar()->maximum(), 70 - 60);   // the position kept, clamped to the range
    EXPECT_EQ(wnd.ScrollBar()->value(), 10);

    std::filesystem::copy_file(log, env.files / "second.log");
    view2d::CView2D* second = Open(*app, env.files / "second.log");
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    // A view not seen before starts from the defaults: splitter 2 at 200, no scroll, Plots open.
    EXPECT_EQ(wnd.Splitter(2), 200);
    EXPECT_EQ(wnd.ScrollBar()->value(), 0);
    EXPECT_TRUE(wnd.Root()->GetChild(2)->IsExpanded());

    // Back on the first view, its own splitters, scroll and group states return.
    first->GetParentFrame()->ActivateFrame();
    ASSERT_TRUE(WaitUntil([&] { return app->activeView.Get() == first; }));
    EXPECT_EQ(wnd.Splitter(1), 100);
    EXPECT_EQ(wnd.Splitter(2), 210);
    EXPECT_EQ(wnd.Splitter(3), 300);
    EXPECT_EQ(wnd.ScrollBar()->value(), 10);
    EXPECT_FALSE(wnd.Root()->GetChild(2)->IsExpanded());
    EXPECT_TRUE(wnd.Root()->GetChild(1)->IsExpanded());
}

TEST_F(ReadingsPane, LetsGoOfAClosedDocumentAndForgetsItsViews)
{
    view2d::CView2D* view = Open(*app, log);
    ASSERT_TRUE(view);
    CReadingsWnd& wnd = Readings(*app);
    // The press alone sets splitter 1 to 103. With no move in between, the release at 150 does not
    // carry it further.
    Send(wnd, QEvent::MouseButtonPress, {103, 30});
    Send(wnd, QEvent::MouseButtonRelease, {150, 30});
    EXPECT_EQ(wnd.Splitter(1), 103);
    ASSERT_TRUE(wnd.Root());
    EXPECT_EQ(wnd.RememberedViews(), 1u);

    // A view of another kind empties the pane; its record is made all the same.
    platform::View other;
    app->activeView.Set(&other);
    EXPECT_FALSE(wnd.Root());
    EXPECT_EQ(wnd.RememberedViews(), 2u);
    app->activeView.Set(view);
    ASSERT_TRUE(wnd.Root());
    EXPECT_EQ(wnd.Splitter(1), 103);

    // Closing the document clears the pane at once, before its view goes, and drops its record.
    CQBRGSDoc* document = view->GetDocument();
    document->OnCloseDocument();
    EXPECT_FALSE(wnd.Root());
    // Only the closed document's view loses its record, and the record of the other view stays.
    EXPECT_EQ(wnd.RememberedViews(), 1u);
    EXPECT_EQ(app->activeView.Get(), view);   // its frame is deleted later
    wnd.grab();                                // the empty pane: nothing of the closed document is read
    DeleteClosedFrames();
    EXPECT_EQ(app->activeView.Get(), nullptr);

    // A new view of the same file starts from the defaults, wherever it was allocated.
    view2d::CView2D* again = Open(*app, log);
    ASSERT_TRUE(again);
    ASSERT_TRUE(wnd.Root());
    // Splitter 1 is back at its default of 100, not the 103 of the closed view.
    EXPECT_EQ(wnd.Splitter(1), 100);

    // The view of another kind goes: its record goes with it.
    const std::size_t before = wnd.RememberedViews();
    {
        // passing is destroyed at the end of the block, which drops the record its activation
        // created.
        platform::View passing;
        app->activeView.Set(&passing);
        app->activeView.Set(again);
    }
    EXPECT_EQ(wnd.RememberedViews(), before);
}

TEST(ReadingsPaneLive, FollowsTheOnlineDocumentOfTheSimulatedAutopilot)
{
    Environment env;
    env.StartAutopilot(100);
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    frame.resize(1200, 800);
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitUntil([&] { return app->activeView.Get() == view; }));
    ASSERT_TRUE(WaitUntil([&] { return frame.GetPaneText(CMainFrame::linkPane).startsWith("Ramka "); }));
    // The wait below needs 200 records and the Speed variable before the layout can name it.
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    const logger::RecordSet& set = *view->GetDocument()->pack()->recordSet;
    ASSERT_TRUE(WaitUntil([&] { return set.RecordCount() >= 200 && set.GetVariableIndex("Speed") >= 0; }));

    view->SetLayout(*FlightLayout(set));
    // Cursor 1 sits half a second after the first record and cursor 2 on the last.
    const auto [first, last] = set.GetTimeRange();
    view->GetDocument()->SetCursors(first + 0.5, last);
    CReadingsWnd& wnd = Readings(*app);
    // Alti, Speed and APhi each get a row, and the GLati track gets none.
    ASSERT_EQ(wnd.PlotRows().size(), 3u);
    wnd.resize(1000, 200);
    // Grabbing paints, which computes the plot cells compared below.
    wnd.grab();
    const int speed = set.GetVariableIndex("Speed");
    EXPECT_EQ(wnd.PlotRows()[1]->ColumnText(1), readings::FormatFloat(readings::ValueAt(set, speed, first + 0.5)));
    EXPECT_EQ(wnd.PlotRows()[1]->ColumnText(2), readings::FormatFloat(readings::ValueAt(set, speed, last)));
    const std::shared_ptr<DisplayItem> byPosition = wnd.Root()->GetChild(1)->GetChild(0);
    // Column 2 of By position is the record index for cursor 2's time.
    EXPECT_EQ(byPosition->ColumnText(2), readings::FormatInt(static_cast<int>(set.LowerBound(set.Filtered().size(), last))));

    if (std::getenv("QBRGS_SCREENSHOT_DIR")) {
        auto* tabs = frame.findChild<QTabWidget*>("1");
        qobject_cast<QDockWidget*>(tabs->parentWidget()->parentWidget())->setMinimumHeight(190);
        WaitUntil([] { return false; }, std::chrono::milliseconds(500));
        KeepScreenshot(frame.grab().toImage(), "readings-live");
    }
    // The same command toggles online mode off again before the app is destroyed.
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
}
