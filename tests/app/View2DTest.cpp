/*
 * Drives the 2D flight view inside a started application and its test environment. It covers
 * opening a written flight log, layout changes, wheel zoom, cursor dragging, scroll bar actions,
 * live following of the simulated autopilot, the context menu, the data browser and printing.
 * Input reaches the view as synthetic Qt events sent straight to the widget. Dialogs and menus
 * that run their own event loops are handled by timers started before the command that opens them.
 * Checks read the view's state and the document's cursors and refresh lock, and pixel colours of a
 * grab confirm that plots were painted.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "tests/app/FlightFixture.h"
#include "tests/app/TestApplication.h"
#include "tests/view2d/PlotFixtures.h"
#include "tools/autopilot-sim/SimTelemetry.h"
#include "view2d/CView2D.h"
#include "view2d/DataBrowser.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

using apptest::Environment;
using apptest::FlightLayout;
using apptest::KeepScreenshot;
using apptest::WriteFlightLog;
using apptest::WaitUntil;
using plottest::Node;

namespace {

// Returns the active MDI child's view, or nullptr when no child is active or its view is not a
// CView2D.
view2d::CView2D* ActiveView(CQBRGSApp& app)
{
    platform::MdiChild* child = app.MainFrame()->MDIGetActive();
    return child ? dynamic_cast<view2d::CView2D*>(child->GetActiveView()) : nullptr;
}

// A flight of `seconds` written to flight.log and opened; `view` is its view.
void OpenFlight(Environment& env, CQBRGSApp& app, double seconds, view2d::CView2D*& view)
{
    // The ASSERTs here only return from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto log = env.files / "flight.log";
    WriteFlightLog(app, log, seconds);
    ASSERT_TRUE(app.DocManager().OpenDocumentFile(QString::fromStdString(log.string())));
    view = ActiveView(app);
    ASSERT_NE(view, nullptr);
}

// Collects each distinct colour in the image. Masking with 0xFFFFFF drops alpha, so pixels are
// compared by RGB only.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

// Converts a colour reference as the view takes it into the same alpha-free RGB form that Colours
// produces, so the two can be compared.
QRgb Rgb(std::uint32_t colorRef)
{
    return view2d::ColorFromRef(colorRef).rgb() & 0xFFFFFF;
}

// One wheel notch is a delta of 120. The event lands in the middle of the widget with no buttons
// held.
void Wheel(QWidget& widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Presses and moves carry the button in the held-buttons mask, while a release reports no buttons
// held. The y coordinate is always the middle of the widget.
void Mouse(QWidget& widget, QEvent::Type type, int x, Qt::MouseButton button)
{
    const QPointF at(x, widget.height() / 2.0);
    QMouseEvent event(type, at, widget.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(CView2D, ALoadedFlightShowsItsLayoutAndPrints)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFlight(env, *app, 600, view));
    // activeView is updated through events, so the test waits for it rather than checking at once.
    ASSERT_TRUE(WaitUntil([&] { return app->activeView.Get() == view; }));
    const logger::RecordSet& set = *view->GetDocument()->pack()->recordSet;
    const auto [first, last] = set.GetTimeRange();
    // A freshly opened flight spans its whole recorded time, and the window starts out showing all
    // of it.
    EXPECT_EQ(view->state().dataSpan, (Range<double>{first, last}));
    EXPECT_EQ(view->state().timeWindow, view->state().dataSpan);

    int layoutSignals = 0;
    boost::signals2::scoped_connection counting = view->layoutChanged.connect([&] { ++layoutSignals; });
    view->SetLayout(FlightLayout(set));
    // One SetLayout call must emit layoutChanged exactly once.
    EXPECT_EQ(layoutSignals, 1);
    view->GetDocument()->SetCursors(first + 100, first + 400);
    app->MainFrame()->resize(1400, 1000);
    // The resize takes effect through events; waiting for a wide view makes the grabs below show
    // the panels at full size.
    ASSERT_TRUE(WaitUntil([&] { return view->width() > 1000; }));
    QApplication::processEvents();

    KeepScreenshot(app->MainFrame()->grab().toImage(), "view2d-flight");
    if (std::getenv("QBRGS_SCREENSHOT_DIR") && QGuiApplication::platformName() == "xcb") {
        // What the X server shows, through the window's backing store.
        WaitUntil([] { return false; }, std::chrono::milliseconds(500));
        KeepScreenshot(app->MainFrame()->screen()->grabWindow(app->MainFrame()->winId()).toImage(), "view2d-flight-screen");
    }
    const QImage image = view->grab().toImage();
    KeepScreenshot(image, "view2d-flight-view");
    const std::set<QRgb> colours = Colours(image);
    // Each listed colour reference must occur somewhere in the grab. std::hex prints a missing one
    // in the same form it is written here.
    for (std::uint32_t leaf : {0x0000FF00u, 0x0000C0FFu, 0x00FFC040u, 0x004040FFu, 0x0000FFFFu, 0x00FF80FFu})
        EXPECT_TRUE(colours.count(Rgb(leaf))) << std::hex << leaf;
    EXPECT_TRUE(colours.count(Rgb(0xFFFFFF)));  // the cursors

    // Zoomed in, the view paints the same panels over a part of the flight.
    Wheel(*view, 120, Qt::ControlModifier);
    Wheel(*view, 120, Qt::ControlModifier);
    Wheel(*view, -120, Qt::NoModifier);
    // 0.5625 is 0.75 squared, so each Ctrl notch must narrow the window to three quarters while
    // the plain notch keeps the width. A zoom about the middle would leave (1 - 0.5625) / 2 =
    // 0.21875 of the span before the window, so the start bound holds only if the plain notch
    // moved the window no later.
    EXPECT_NEAR(view->state().WindowWidth(), (last - first) * 0.5625, 1e-6);
    EXPECT_LT(view->state().timeWindow.start, first + (last - first) * 0.21875 + 1e-6);
    KeepScreenshot(app->MainFrame()->grab().toImage(), "view2d-flight-zoomed");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto pdf = env.files / "flight.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    view->PrintTo(printer);
    // The printed PDF must exceed 10000 bytes.
    EXPECT_GT(std::filesystem::file_size(pdf), 10000u);

    if (std::getenv("QBRGS_SCREENSHOT_DIR")) {
        // Runs only when a screenshot folder is set. The preview calls PrintTo on each paint
        // request, and a timer rejects the modal dialog after 1.5 s so that exec returns.
        QPrintPreviewDialog preview(&printer, view);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, view,
                         [view](QPrinter* target) { view->PrintTo(*target); });
        QTimer::singleShot(1500, &preview, [&] {
            KeepScreenshot(preview.grab().toImage(), "view2d-print-preview");
            preview.reject();
        });
        preview.resize(1000, 800);
        preview.exec();
    }
    app->ExitInstance();
}

TEST(CView2D, DraggingACursorMovesItByTheMouseAndEscapePutsItBack)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFlight(env, *app, 100, view));
    app->MainFrame()->resize(1200, 800);
    ASSERT_TRUE(WaitUntil([&] { return view->width() > 500; }));
    DocumentPack& pack = *view->GetDocument()->pack();
    const Range<double> span = view->state().dataSpan;
    view->GetDocument()->SetCursors(span.start + 20, span.start + 60);
    // Seconds per pixel at the current zoom converts the mouse offsets below into time.
    const double s = view->state().SecondsPerPixel();
    const int x1 = static_cast<int>(std::lround(view->state().PixelOfTime(pack.cursor1.Get())));

    // The press lands 3 px right of cursor 1. The move to x1 + 53 is 50 px from the press, so
    // cursor 1 must shift by 50 * s rather than jump to the pointer.
    Mouse(*view, QEvent::MouseButtonPress, x1 + 3, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, x1 + 53, Qt::NoButton);
    EXPECT_NEAR(pack.cursor1.Get(), span.start + 20 + 50 * s, 1e-9);
    // A right press during the drag leaves the press point where the drag began.
    Mouse(*view, QEvent::MouseButtonPress, x1 + 200, Qt::RightButton);
    Mouse(*view, QEvent::MouseMove, x1 + 63, Qt::NoButton);
    // The right press at x1 + 200 did not reset the anchor, so the move to x1 + 63 counts 60 px
    // from the original press at x1 + 3.
    EXPECT_NEAR(pack.cursor1.Get(), span.start + 20 + 60 * s, 1e-9);
    Mouse(*view, QEvent::MouseMove, x1 - 5000, Qt::NoButton);
    // 5000 px to the left lies far before the data, so the cursor must stop exactly at the span's
    // start.
    EXPECT_EQ(pack.cursor1.Get(), span.start);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &escape);
    // Escape cancels the drag and restores cursor 1 to where it stood when the press began.
    EXPECT_NEAR(pack.cursor1.Get(), span.start + 20, 1e-9);
    // After the cancel the mouse moves nothing.
    Mouse(*view, QEvent::MouseMove, x1 + 80, Qt::NoButton);
    EXPECT_NEAR(pack.cursor1.Get(), span.start + 20, 1e-9);
    Mouse(*view, QEvent::MouseButtonRelease, x1 + 80, Qt::LeftButton);
    // The drag never touched cursor 2, which still stands where SetCursors put it.
    EXPECT_EQ(pack.cursor2.Get(), span.start + 60);
    app->ExitInstance();
}

TEST(CView2D, ClosingTheViewClearsTheActiveView)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return app->activeView.Get() == view; }));
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(platform::cmd::FileClose));
    // Deleting the closed child is deferred. Delivering DeferredDelete events now runs that
    // deletion, so activeView can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->activeView.Get(), nullptr);
    app->ExitInstance();
}

TEST(CView2D, AnOnlineDocumentIsFollowedAtTheChosenRate)
{
    Environment env;
    // The simulator streams 50 frames per second on COM4 in the environment's own serial folder.
    env.StartAutopilot(50);
    auto app = env.StartApp();
    CMainFrame& frame = *app->MainFrame();
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_NE(view, nullptr);
    using namespace view2d::command2d;
    // Before going online, the rate command and Scroll to end are both disabled.
    EXPECT_FALSE(platform::QueryCommand(*view, Refresh5Hz).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(*view, ScrollToEnd).IsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return frame.GetPaneText(CMainFrame::linkPane).startsWith("Ramka "); }));

    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    CQBRGSDoc* document = view->GetDocument();
    ASSERT_TRUE(document->online());
    const logger::RecordSet& set = *document->pack()->recordSet;
    ASSERT_TRUE(WaitUntil([&] { return set.RecordCount() >= 20; }));
    view->SetLayout(Node(view2d::NodeDivide, {apptest::FlightLeaf(set, "Alti", view2d::ModeAverage, 0x0000FF00, view2d::ScaleLeft)}));

    // "Max": the window shows all data and grows with it.
    EXPECT_TRUE(platform::QueryCommand(*view, RefreshMax).Checked().value_or(false));
    // In the default Max mode the command is both checked and disabled.
    EXPECT_FALSE(platform::QueryCommand(*view, RefreshMax).IsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return set.RecordCount() >= 60; }));
    EXPECT_EQ(view->state().dataSpan.stop, document->lastDataTime());
    EXPECT_EQ(view->state().timeWindow, view->state().dataSpan);

    // Zoomed in with "Scroll to end", the window slides along with the newest data.
    ASSERT_TRUE(platform::ExecuteCommand(*view, ScrollToEnd));
    EXPECT_TRUE(platform::QueryCommand(*view, ScrollToEnd).Checked().value_or(false));
    Wheel(*view, 120, Qt::ControlModifier);
    const double width = view->state().WindowWidth();
    const double before = view->state().timeWindow.stop;
    // Waits until the window has slid at least half a second. It must then end at the newest data
    // time and keep the width the zoom gave it.
    ASSERT_TRUE(WaitUntil([&] { return view->state().timeWindow.stop > before + 0.5; }));
    EXPECT_EQ(view->state().timeWindow.stop, document->lastDataTime());
    EXPECT_NEAR(view->state().WindowWidth(), width, 1e-9);

    ASSERT_TRUE(platform::ExecuteCommand(*view, Refresh5Hz));
    // The period in milliseconds is 1000 / rate: 5 Hz gives 200 and 50 Hz gives 20. Max gives 0.
    EXPECT_EQ(view->refreshTimerMs(), 200);
    EXPECT_TRUE(platform::QueryCommand(*view, Refresh5Hz).Checked().value_or(false));
    ASSERT_TRUE(platform::ExecuteCommand(*view, Refresh50Hz));
    EXPECT_EQ(view->refreshTimerMs(), 20);
    ASSERT_TRUE(WaitUntil([&] { return set.RecordCount() >= 100; }));
    const QImage image = view->grab().toImage();
    KeepScreenshot(app->MainFrame()->grab().toImage(), "view2d-live");
    EXPECT_TRUE(Colours(image).count(Rgb(0x0000FF00)));
    ASSERT_TRUE(platform::ExecuteCommand(*view, RefreshMax));
    EXPECT_EQ(view->refreshTimerMs(), 0);
    ASSERT_TRUE(platform::ExecuteCommand(*view, Refresh20Hz));

    // Going offline sets the timer to 0, disables the rate commands and unchecks Scroll to end,
    // even though 20 Hz was chosen just before.
    ASSERT_TRUE(frame.ExecuteCommand(commandid::ToggleOnline));
    EXPECT_EQ(view->refreshTimerMs(), 0);
    EXPECT_FALSE(platform::QueryCommand(*view, Refresh20Hz).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(*view, ScrollToEnd).Checked().value_or(false));
    app->ExitInstance();
}

TEST(CView2D, ScrollBarActionsMoveTheWindowInsideTheData)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFlight(env, *app, 100, view));
    app->MainFrame()->resize(1200, 800);
    ASSERT_TRUE(WaitUntil([&] { return view->width() > 500; }));
    const Range<double> span = view->state().dataSpan;
    Wheel(*view, 120, Qt::ControlModifier);
    Wheel(*view, 120, Qt::ControlModifier);
    const double width = view->state().WindowWidth();
    // scrollRange is the scroll bar's full extent, so a thumb position of range / 8 maps the
    // window start to one eighth of the data span.
    const int range = view2d::ViewState::scrollRange;
    using platform::ScrollCode;

    // Right moves the window to the end of the data without changing its width. The page and line
    // moves that follow check that the window cannot pass either end.
    view->OnHScroll(ScrollCode::Right, 0);
    EXPECT_EQ(view->state().timeWindow.stop, span.stop);
    EXPECT_NEAR(view->state().WindowWidth(), width, 1e-9);
    view->OnHScroll(ScrollCode::PageRight, 0);
    EXPECT_EQ(view->state().timeWindow.stop, span.stop);
    view->OnHScroll(ScrollCode::Left, 0);
    EXPECT_EQ(view->state().timeWindow.start, span.start);
    view->OnHScroll(ScrollCode::LineLeft, 0);
    EXPECT_EQ(view->state().timeWindow.start, span.start);
    view->OnHScroll(ScrollCode::ThumbTrack, range / 8);
    EXPECT_NEAR(view->state().timeWindow.start, span.start + (span.stop - span.start) / 8, 1e-6);
    view->OnHScroll(ScrollCode::PageLeft, 0);
    EXPECT_EQ(view->state().timeWindow.start, span.start);
    // The scroll bar position follows the window back to 0 at the start of the data.
    EXPECT_EQ(view->GetScrollInfo(Qt::Horizontal).pos, 0);
    app->ExitInstance();
}

TEST(CView2D, ContextMenuOffersTheViewsCommandsAndHoldsARefreshLock)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_NE(view, nullptr);
    app->MainFrame()->resize(1000, 700);
    QStringList entries;
    int lockWhileOpen = -1;
    QObject scope;  // the timer goes with the test, should what it waits for never open
    // The popup runs its own event loop from the right click, so this timer reads it while it is
    // open. It records the lock count and each entry, joining submenu items with " | ", marking
    // disabled ones "(off)" and writing separators as "-".
    QTimer::singleShot(300, &scope, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        lockWhileOpen = view->GetDocument()->refreshLockCount();
        for (QAction* action : menu->actions()) {
            QString text = action->isSeparator() ? "-" : action->text();
            if (action->menu())
                for (QAction* sub : action->menu()->actions())
                    text += " | " + sub->text() + (sub->isEnabled() ? "" : " (off)");
            else if (!action->isSeparator() && !action->isEnabled())
                text += " (off)";
            entries << text;
        }
        KeepScreenshot(menu->grab().toImage(), "view2d-context-menu");
        menu->close();
    });
    Mouse(*view, QEvent::MouseButtonPress, 300, Qt::RightButton);
    Mouse(*view, QEvent::MouseButtonRelease, 300, Qt::RightButton);
    // The open menu holds exactly one refresh lock, and closing it releases that lock.
    EXPECT_EQ(lockWhileOpen, 1);
    EXPECT_EQ(view->GetDocument()->refreshLockCount(), 0);
    EXPECT_EQ(entries.join("\n").toStdString(),
              "Variables...\n"
              "Refresh... | 5 Hz (off) | 10 Hz (off) | 20 Hz (off) | 50 Hz (off) | Max (off)\n"
              "Scroll to end (off)\n"
              "-\n"
              "Time scale unit | Time [hh:mm:ss.ss] | Sample number");
    app->ExitInstance();
}

TEST(CView2D, VariablesEditsTheLayoutInTheDataBrowserUnderARefreshLock)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_NE(view, nullptr);
    int layoutSignals = 0;
    boost::signals2::scoped_connection counting = view->layoutChanged.connect([&] { ++layoutSignals; });
    // Cancel runs first, then OK, and one layoutChanged counter spans both runs.
    for (const int answer : {platform::Dialog::IdCancel, platform::Dialog::IdOk}) {
        int lockWhileOpen = -1;
        QObject scope;  // the timer goes with the test, should what it waits for never open
        QTimer::singleShot(200, &scope, [&] {
            auto* browser = qobject_cast<view2d::CDataBrowser*>(QApplication::activeModalWidget());
            if (!browser)
                return;
            lockWhileOpen = view->GetDocument()->refreshLockCount();
            if (answer == platform::Dialog::IdOk)
                KeepScreenshot(browser->grab().toImage(), "view2d-data-browser");
            browser->done(answer);
        });
        ASSERT_TRUE(platform::ExecuteCommand(*view, view2d::command2d::Variables));
        EXPECT_EQ(lockWhileOpen, 1);
        EXPECT_EQ(view->GetDocument()->refreshLockCount(), 0);
    }
    // Cancel changed nothing; OK gave the browser's fresh root Divide.
    EXPECT_EQ(layoutSignals, 1);
    ASSERT_TRUE(view->layout());
    EXPECT_EQ(view->layout()->type, view2d::NodeDivide);
    EXPECT_TRUE(view->layout()->childNodes.empty());
    app->ExitInstance();
}

TEST(CView2D, PrintPreviewCommandShowsThePreviewOfTheActiveView)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = ActiveView(*app);
    ASSERT_NE(view, nullptr);
    bool previewShown = false;
    QObject scope;  // the timer goes with the test, should what it waits for never open
    // The preview dialog is modal. The timer finds it while ExecuteCommand waits and rejects it,
    // so the command returns.
    QTimer::singleShot(300, &scope, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        previewShown = preview != nullptr;
        if (preview)
            preview->reject();
    });
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::FilePrintPreview));
    EXPECT_TRUE(previewShown);
    app->ExitInstance();
}

// The direct print command prints the active view to the current printer, set as Print
// Setup left it, and asks nothing.
TEST(CView2D, DirectPrintCommandPrintsTheActiveViewWithoutADialog)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFlight(env, *app, 600, view));
    view->SetLayout(FlightLayout(*view->GetDocument()->pack()->recordSet));
    const auto pdf = env.files / "direct.pdf";
    // The print commands use this shared printer, so setting its output here sends the direct
    // print to a PDF file.
    QPrinter& printer = view2d::SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    QString dialogShown;
    QTimer watch;
    // Polls every 50 ms and closes any modal widget it finds, recording its class name. A dialog
    // therefore neither hangs the test nor goes unnoticed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = modal->metaObject()->className();
            modal->close();
        }
    });
    watch.start(50);
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::FilePrintDirect));
    watch.stop();
    EXPECT_TRUE(dialogShown.isEmpty()) << dialogShown.toStdString();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 10000u);

    // A printer that cannot start leaves the choice to the user in the print dialog.
    printer.setOutputFileName(QString::fromStdString((env.files / "no" / "such" / "folder.pdf").string()));
    watch.start(50);
    ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::FilePrintDirect));
    watch.stop();
    EXPECT_EQ(dialogShown, "QPrintDialog");
    // Clears the output file so the shared printer does not carry this path on.
    printer.setOutputFileName(QString());
    app->ExitInstance();
}

// A print the user confirmed in the print dialog but that cannot be written is told in a
// box naming the file; one that is written asks nothing more.
TEST(CView2D, PrintCommandTellsWhenTheAcceptedPrintCannotBeWritten)
{
    Environment env;
    auto app = env.StartApp();
    view2d::CView2D* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFlight(env, *app, 60, view));
    view->SetLayout(FlightLayout(*view->GetDocument()->pack()->recordSet));
    // The flight log is a regular file, so no path below it can be created; the end of the test
    // checks that it is still a file.
    const auto aFile = env.files / "flight.log";
    const struct {
        std::filesystem::path pdf;
        bool written;
    } cases[] = {
        {env.files / "printed.pdf", true},
        {aFile / "under-a-file.pdf", false},
        {env.files / "no" / "such" / "folder.pdf", false},
    };
    QPrinter& printer = view2d::SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    for (const auto& c : cases) {
        const QString path = QString::fromStdString(c.pdf.string());
        printer.setOutputFileName(path);
        env.ui.boxes.clear();
        // Only the failing cases expect an error box, so an answer is queued for just those.
        if (!c.written)
            env.ui.answerNextBox(platform::BoxAnswer::Ok);
        bool accepted = false;
        QTimer watch;
        // The print dialog is accepted as soon as it appears, as if a user had confirmed it.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                accepted = true;
                dialog->accept();
            }
        });
        watch.start(50);
        ASSERT_TRUE(app->MainFrame()->ExecuteCommand(commandid::FilePrint));
        watch.stop();
        ASSERT_TRUE(accepted) << c.pdf;
        EXPECT_EQ(printer.outputFileName(), path) << "the dialog keeps the chosen file";
        EXPECT_EQ(std::filesystem::exists(c.pdf), c.written) << c.pdf;
        if (c.written) {
            EXPECT_TRUE(env.ui.boxes.empty()) << env.ui.boxes.front().text;
            continue;
        }
        ASSERT_EQ(env.ui.boxes.size(), 1u) << c.pdf;
        EXPECT_EQ(env.ui.boxes[0].text, "Printing failed. The file " + c.pdf.string() + " could not be written.");
        EXPECT_EQ(env.ui.boxes[0].icon, platform::BoxIcon::Error);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(aFile));
    printer.setOutputFileName(QString());
    app->ExitInstance();
}

