/*
 * Opens a written flight log in the 2D view, gives it the fixture's flight layout and runs the
 * Variables command, whose data browser is modal. A single-shot timer started before the command
 * fires inside the browser's event loop. It reads the browser's variable groups and layout tree,
 * then selects one leaf of each plot kind to see whether its settings panel shows, and finally
 * cancels. After the command returns, the test checks what the timer recorded.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/MdiChild.h"
#include "tests/app/FlightFixture.h"
#include "tests/app/TestApplication.h"
#include "view2d/CView2D.h"
#include "view2d/DataBrowser.h"
#include "view2d/PlotPanels.h"
#include "view2d/SpectrumPanel.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where a grab goes when QBRGS_SCREENSHOT_DIR names a folder, for a person to look at.
void KeepScreenshot(QWidget& widget, const char* name)
{
    if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR"))
        widget.grab().toImage().save(QString(folder) + "/" + name + ".png");
}

// QTreeWidgetItemIterator walks depth first in display order, so each parent comes before its
// children. With topLevelOnly set, only items without a parent are kept.
std::vector<std::string> Texts(QTreeWidget& tree, bool topLevelOnly)
{
    std::vector<std::string> texts;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (!topLevelOnly || !(*it)->parent())
            texts.push_back((*it)->text(0).toStdString());
    return texts;
}

using Item = view2d::LayoutTreeModel::Item;

// Depth-first search of the model's items that returns the first item whose text matches exactly,
// or nullptr when none does.
const Item* Find(const std::vector<std::unique_ptr<Item>>& items, const std::string& text)
{
    for (const auto& item : items) {
        if (item->text == text)
            return item.get();
        if (const Item* found = Find(item->children, text))
            return found;
    }
    return nullptr;
}

} // namespace

// "Variables..." on a loaded flight: the browser lists the flight's variables and the view's
// panels, and each kind of panel shows its own settings.
TEST(CView2DFlight, TheDataBrowserShowsTheFlightAndTheViewsLayout)
{
    apptest::Environment env;
    auto app = env.StartApp();
    const auto log = env.files / "flight.log";
    apptest::WriteFlightLog(*app, log, 120);
    ASSERT_TRUE(app->DocManager().OpenDocumentFile(QString::fromStdString(log.string())));
    platform::MdiChild* child = app->MainFrame()->MDIGetActive();
    auto* view = child ? dynamic_cast<view2d::CView2D*>(child->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    const logger::RecordSet& set = *view->GetDocument()->pack()->recordSet;
    view->SetLayout(apptest::FlightLayout(set));

    std::vector<std::string> groups, tree;
    bool timePanel = false, xyPanel = false, spectrumPanel = false;
    QObject scope;  // the timer goes with the test, should what it waits for never open
    // 200 ms gives the command time to open the browser. If no modal browser is active by then,
    // the lambda does nothing and the empty results fail the checks below.
    QTimer::singleShot(200, &scope, [&] {
        auto* browser = qobject_cast<view2d::CDataBrowser*>(QApplication::activeModalWidget());
        if (!browser)
            return;
        groups = Texts(browser->VariableList(), true);
        tree = Texts(browser->Tree(), false);
        const auto& roots = browser->Tree().Model().ChildrenOf(nullptr);
        KeepScreenshot(*browser, "data-browser-flight");
        const struct {
            const char* leaf;
            QWidget& panel;
            bool& shown;
            const char* shot;
        } leaves[] = {
            {"Alti", browser->TimePlotPanel(), timePanel, "data-browser-flight-time-plot"},
            {"GLong x GLati", browser->XYPlotPanel(), xyPanel, "data-browser-flight-xy"},
            {"AcelZ", browser->SpectrumPlotPanel(), spectrumPanel, "data-browser-flight-spectrum"},
        };
        for (const auto& leaf : leaves) {
            const Item* item = Find(roots, leaf.leaf);
            if (!item)
                continue;
            browser->Tree().SelectItem(item);
            // Lets the selection's pending updates run so that isVisible reflects the panel for
            // this leaf before it is read.
            QApplication::processEvents();
            leaf.shown = leaf.panel.isVisible();
            KeepScreenshot(*browser, leaf.shot);
        }
        // Cancel ends the browser's modal loop, so ExecuteCommand below can return.
        browser->done(platform::Dialog::IdCancel);
    });
    app->MainFrame()->resize(1400, 1000);
    ASSERT_TRUE(platform::ExecuteCommand(*view, view2d::command2d::Variables));

    EXPECT_GE(groups.size(), 4u) << ::testing::PrintToString(groups);
    // The expected texts are the layout FlightLayout builds, walked depth first so that each Join
    // precedes its leaves.
    EXPECT_EQ(tree, (std::vector<std::string>{"[Divide]", "[Join]", "Alti", "Speed", "[Join (equal scale)]", "APhi",
                                              "ATheta", "GLong x GLati", "AcelZ"}));
    EXPECT_TRUE(timePanel);
    EXPECT_TRUE(xyPanel);
    EXPECT_TRUE(spectrumPanel);
    app->ExitInstance();
}
