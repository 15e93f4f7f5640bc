// The balloon tips of the data browser's panels while the browser runs modally, as the 2D
// view's "Variables..." opens it, clicked shut through the X server (XTest) as a user's click
// would reach them: the click goes through Qt's modal block like any other.

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "core/CLocale.h"
#include "core/RecordSet.h"
#include "document/QBRGSDoc.h"
#include "platform/framework/BalloonTip.h"
#include "platform/framework/Command.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/QtUiServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"
#include "tests/support/WaitUntil.h"
#include "tests/view2d/PlotFixtures.h"
#include "tests/view3d_gl/X11Display.h"
#include "view2d/CView2D.h"
#include "view2d/DataBrowser.h"
#include "view2d/PlotPanels.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using view3dtest::x11;

namespace {

// Boxes and file choosers scripted, balloon tips shown as the program shows them.
class RealBalloons : public testsupport::ScriptedUiServices {
public:
    void balloonTip(QWidget* anchor, const std::string& title, const std::string& text,
                    platform::BoxIcon icon) override
    {
        qt.balloonTip(anchor, title, text, icon);
    }

private:
    platform::QtUiServices qt;
};

// A left click at a point of the screen, made by the X server as if the mouse did it.
void ClickOnScreen(QPoint at)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display.get(), &event, &error, &major, &minor));
    XTestFakeMotionEvent(display.get(), -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display.get(), Button1, True, CurrentTime);
    XTestFakeButtonEvent(display.get(), Button1, False, CurrentTime);
    XSync(display.get(), False);
}

// "AcelX" and "AcelZ" every 10 ms for two seconds, then at steps of 10 and 20 ms in turn:
// samples spread unevenly in time.
void WriteUnevenLog(const std::filesystem::path& path)
{
    std::ofstream log(path);
    log << ";Local time\tAcelX\tAcelZ\t\n";
    log << ";HH:MM_SS.hs\tgF\tgF\t\n";
    int centiseconds = (12 * 3600 + 30 * 60) * 100;
    for (int i = 0; i < 400; ++i) {
        centiseconds += i < 200 || i % 2 == 0 ? 1 : 2;
        const int seconds = centiseconds / 100;
        log << clocale::Format("%02d:%02d:%02d.%02d\t%.3f\t%.3f\t\n", seconds / 3600, seconds / 60 % 60, seconds % 60,
                               centiseconds % 100, 0.01 * (i % 17), 1.0 + 0.02 * (i % 11));
    }
}

// The whole screen, as the user sees it, where QBRGS_SCREENSHOTS points.
void KeepScreenshot(const char* name)
{
    const QString folder = qEnvironmentVariable("QBRGS_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);   // the panel painted on the screen too
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        folder + "/balloon-" + QString::fromUtf8(name).toLower().replace(' ', '-') + ".png");
}

class BalloonClick : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x11)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        setenv("QBRGS_SERIAL_DIR", ports.path().c_str(), 1);
    }

    // Runs the view's "Variables..." command and, inside the modal browser it opens, `steps`;
    // the browser is cancelled after them whatever they found.
    void InBrowser(view2d::CView2D& view, const std::function<void(view2d::CDataBrowser&)>& steps)
    {
        bool ran = false;
        QObject scope;  // the timer goes with the test, should the browser never open
        QTimer::singleShot(0, &scope, [&] {
            auto* browser = qobject_cast<view2d::CDataBrowser*>(QApplication::activeModalWidget());
            ran = browser != nullptr;
            if (!browser)
                return;
            if (QTest::qWaitForWindowExposed(browser))
                steps(*browser);
            else
                ADD_FAILURE() << "the data browser is not on the screen";
            browser->reject();
        });
        EXPECT_TRUE(platform::ExecuteCommand(view, view2d::command2d::Variables));
        EXPECT_TRUE(ran) << "the data browser runs modally";
    }

    // The balloon with the title is clicked where it stands and closes at once, well before
    // its timer. `where` picks the point of the balloon to click.
    static void ClickShut(const char* title, const std::function<QPoint(const QRect&)>& where)
    {
        platform::BalloonTip* tip = nullptr;
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            tip = platform::BalloonTip::Current();
            return tip && tip->text().contains(title);
        })) << "no balloon \"" << title << "\"";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        KeepScreenshot(title);
        ASSERT_TRUE(QApplication::modalWindow()) << "the browser is modal while the balloon is up";
        ASSERT_NO_FATAL_FAILURE(ClickOnScreen(where(tip->geometry())));
        EXPECT_TRUE(testsupport::WaitUntil([] { return platform::BalloonTip::Current() == nullptr; },
                                           std::chrono::milliseconds(3000)))
            << "\"" << title << "\" stays up after a click on it";
    }

    QApplication& qt = testsupport::QtTestApp();
    testsupport::TempFolder files, ports;
    RealBalloons ui;
};

} // namespace

TEST_F(BalloonClick, PanelBalloonsOfTheModalDataBrowserCloseWhenClicked)
{
    WriteUnevenLog(files / "uneven.log");
    CQBRGSApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromStdString((files / "uneven.log").string())}));
    platform::MdiChild* child = app.MainFrame()->MDIGetActive();
    auto* view = child ? dynamic_cast<view2d::CView2D*>(child->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    const logger::RecordSet& set = *view->GetDocument()->pack()->recordSet;
    const auto [first, last] = set.GetTimeRange();

    view2d::DrawDesc xy;
    xy.varYName = "AcelZ";
    xy.varYIndex = set.GetVariableIndex("AcelZ");
    xy.varXName = "AcelX";
    xy.varXIndex = set.GetVariableIndex("AcelX");
    xy.mode = view2d::ModePoints;
    xy.xySampling = view2d::SamplingXYDomain;
    xy.dataRange = view2d::DataRangeUserDefined;
    xy.dataRangeUserDefined = {first, last};
    view2d::DrawDesc spectrum;
    spectrum.varYName = "AcelZ";
    spectrum.varYIndex = xy.varYIndex;
    spectrum.mode = view2d::ModeSpectrum;
    spectrum.dataRange = view2d::DataRangeAll;
    view->SetLayout(plottest::Node(view2d::NodeDivide, {plottest::Leaf(xy), plottest::Leaf(spectrum)}));
    app.MainFrame()->resize(1200, 900);

    InBrowser(*view, [&](view2d::CDataBrowser& browser) {
        const auto leaf = [&](int index) {
            return browser.Tree().Model().ChildrenOf(nullptr).at(0)->children.at(std::size_t(index)).get();
        };
        browser.Tree().SelectItem(leaf(0));
        ASSERT_EQ(browser.Shown(), view2d::CDataBrowser::PanelXY);
        auto* end = browser.XYPlotPanel().Item<QLineEdit>(view2d::XYPanel::idEnd);
        end->selectAll();
        QTest::keyClicks(end, "x");
        // Over the dialog.
        ASSERT_NO_FATAL_FAILURE(ClickShut("Invalid end range", [&](const QRect& tip) {
            EXPECT_TRUE(browser.frameGeometry().contains(tip.center()));
            return tip.center();
        }));

        browser.Tree().SelectItem(leaf(1));
        ASSERT_EQ(browser.Shown(), view2d::CDataBrowser::PanelSpectrum);
        // Where it stands out of the dialog, over the main window.
        ASSERT_NO_FATAL_FAILURE(ClickShut("DFT data redistribution warning", [&](const QRect& tip) {
            const QPoint outside((browser.frameGeometry().right() + tip.right()) / 2, tip.center().y());
            EXPECT_TRUE(tip.contains(outside));
            EXPECT_FALSE(browser.frameGeometry().contains(outside));
            EXPECT_TRUE(app.MainFrame()->frameGeometry().contains(outside));
            return outside;
        }));
    });
    app.ExitInstance();
}
