/*
 * Drives CDataBrowser dialogs over a synthetic flight of 3000 records and checks the layout tree,
 * the variable list, the per-leaf panels, layout save and load, drag and drop, and balloon tips.
 * The fixture's ScriptedUiServices answers and records every box and dialog, and its ManualClock
 * lets the browser's once-a-second refresh be stepped by hand. Tests read the edited layout
 * through Tree().Model().Build(), or through browser->layout after done(). The BalloonTip and
 * end-to-end tests build their own objects. The BalloonTip tests install a QtUiServices, so
 * balloons appear as real widgets, and reset it to null at the end.
 */
#include "view2d/DataBrowser.h"

#include "core/CLocale.h"
#include "core/EventsLog.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "platform/clock/Clock.h"
#include "platform/framework/BalloonTip.h"
#include "platform/framework/QtUiServices.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/view2d/FlightRecordSet.h"
#include "tests/view2d/PlotFixtures.h"
#include "tests/view2d/Printers.h"
#include "view2d/ClrButton.h"
#include "view2d/LayoutFile.h"
#include "view2d/PlotPanels.h"
#include "view2d/SpectrumPanel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace view2d;
using Item = LayoutTreeModel::Item;
using plottest::Node;

namespace {

// Mouse events straight to the widget: the tree holds the mouse grab during a drag, and
// these reach it as the grab would route them.
void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint pos)
{
    // sendEvent delivers at once, so the model's drag state can be asserted on the next line.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class ManualClock : public platform::Clock {
public:
    std::int64_t NowMs() const override { return now; }
    // Time starts at 100000 ms; tests move it by adding to now.
    std::int64_t now = 100000;
};

// Saves a grab of the widget where QBRGS_SCREENSHOT_DIR points, for a person to look at.
void Screenshot(QWidget& widget, const char* name)
{
    const QPixmap pixmap = widget.grab();
    EXPECT_FALSE(pixmap.isNull());
    // Without the variable the grab is still made and checked, just not saved.
    const QByteArray dir = qgetenv("QBRGS_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        pixmap.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name) + ".png"));
}

class DataBrowserTest : public ::testing::Test {
protected:
    DataBrowserTest()
    {
        testsupport::QtTestApp();
        // The 3000 records are the count the variable list shows for Alti.
        FillFlight(recordSet, 3000);
    }

    std::unique_ptr<CDataBrowser> Open(const Layout& layout)
    {
        auto browser = std::make_unique<CDataBrowser>(recordSet, layout, 36010.0, 36040.0, eventsLog, nullptr, &clock);
        browser->show();
        return browser;
    }

    int Var(const char* name) const { return recordSet.GetVariableIndex(name); }

    DrawTreeNode Leaf(const char* y, int mode = ModeAverage, int scale = ScaleNone, const char* x = "")
    {
        DrawTreeNode leaf;
        leaf.desc = DrawDesc();
        leaf.desc->varYName = y;
        leaf.desc->varYIndex = Var(y);
        leaf.desc->varXName = x;
        // An empty X name means no X variable, with index -1.
        leaf.desc->varXIndex = *x ? Var(x) : -1;
        leaf.desc->mode = mode;
        leaf.desc->scale = scale;
        return leaf;
    }

    // A layout a pilot might build: altitude and speed over one band, the accelerometer
    // on a common scale, an X-Y plot of position and a spectrum of the vertical acceleration.
    Layout FlightLayout()
    {
        DrawTreeNode xy = Leaf("GLati", ModePoints, ScaleNone, "GLong");
        xy.desc->xySampling = SamplingXYDomain;
        xy.desc->dataRange = DataRangeVisible;
        // Colours are stored with red in the low byte: 0x0000FFFF is red plus green, and
        // 0x000000FF below is red.
        xy.desc->color = 0x0000FFFF;
        DrawTreeNode alti = Leaf("Alti", ModeAverage, ScaleLeft);
        alti.desc->color = 0x000000FF;
        alti.desc->thickness = 2;
        // Paths used below: {0} Divide, {0,0} Join with Alti {0,0,0} and Speed {0,0,1}, {0,1}
        // equal-scale Join, {0,2} X-Y leaf, {0,3} spectrum leaf.
        return Node(NodeDivide, {Node(NodeJoin, {alti, Leaf("Speed", ModeMinMax, ScaleRight)}),
                                 Node(NodeJoinEqualScale, {Leaf("AcelX"), Leaf("AcelY"), Leaf("AcelZ")}), xy,
                                 Leaf("AcelZ", ModeSpectrum, ScaleLeft)});
    }

    // Each index picks a child of the previous item, starting from the top level (parent null); an
    // empty path returns null.
    Item* At(CDataBrowser& browser, std::initializer_list<int> path)
    {
        const Item* parent = nullptr;
        Item* item = nullptr;
        for (int i : path) {
            item = browser.Tree().Model().ChildrenOf(parent).at(std::size_t(i)).get();
            parent = item;
        }
        return item;
    }

    void Select(CDataBrowser& browser, const Item* item) { browser.Tree().SelectItem(item); }

    testsupport::ScriptedUiServices ui;
    logger::RecordSet recordSet;
    EventsLog eventsLog;
    ManualClock clock;
};

}  // namespace

TEST_F(DataBrowserTest, WithoutLayoutShowsALoneDivideAndGivesItBack)
{
    auto browser = Open(Layout());
    ASSERT_EQ(browser->Tree().topLevelItemCount(), 1);
    EXPECT_EQ(browser->Tree().topLevelItem(0)->text(0), "[Divide]");
    browser->done(platform::Dialog::IdOk);
    // Even an untouched empty start gives back a Divide, not an empty layout; compare the next
    // test.
    EXPECT_EQ(browser->layout, Layout(Node(NodeDivide)));
}

TEST_F(DataBrowserTest, DeletingEverythingGivesAnEmptyLayout)
{
    auto browser = Open(FlightLayout());
    browser->Tree().RunCommand(LayoutTree::cmdDelete, At(*browser, {0}));
    browser->done(platform::Dialog::IdOk);
    EXPECT_FALSE(browser->layout);
}

TEST_F(DataBrowserTest, VariableListShowsGroupsCountsAndRanges)
{
    auto browser = Open(Layout());
    QTreeWidget& list = browser->VariableList();
    QTreeWidgetItem* alti = nullptr;
    for (QTreeWidgetItemIterator it(&list); *it; ++it)
        if ((*it)->text(0) == "Alti")
            alti = *it;
    ASSERT_NE(alti, nullptr);
    EXPECT_EQ(alti->parent()->text(0), "Air");
    // Column 1 holds the record count, column 2 the minimum formatted with %.6f, and column 3 a
    // decimal value.
    EXPECT_EQ(alti->text(1), "3000");
    const auto stats = recordSet.GetScalarStats(Var("Alti"));
    EXPECT_EQ(alti->text(2).toStdString(), clocale::Format("%.6f", stats->min));
    EXPECT_NE(alti->text(3).indexOf('.'), -1);
}

TEST_F(DataBrowserTest, SelectionShowsThePanelOfTheLeafKind)
{
    auto browser = Open(FlightLayout());
    struct Case {
        std::initializer_list<int> path;
        int panel;
        const char* data;
    } const cases[] = {
        {{0, 0, 0}, CDataBrowser::PanelVariable, "Alti"},
        {{0, 2}, CDataBrowser::PanelXY, "GLong x GLati"},
        {{0, 3}, CDataBrowser::PanelSpectrum, "AcelZ"},
        {{0, 1}, CDataBrowser::PanelNone, ""},
    };
    for (const Case& c : cases) {
        Select(*browser, At(*browser, c.path));
        EXPECT_EQ(browser->Shown(), c.panel) << c.data;
        EXPECT_EQ(browser->GetDlgItemText(CDataBrowser::idData), c.data);
    }
    // After the last case, the equal-scale Join, the leaf controls stay disabled.
    EXPECT_FALSE(browser->GetDlgItem(CDataBrowser::idThickness)->isEnabled());
    EXPECT_FALSE(browser->ColorButton().isEnabled());
}

TEST_F(DataBrowserTest, ClickOnEmptySpaceClearsTheSelection)
{
    auto browser = Open(Layout(Node(NodeDivide, {Leaf("Alti")})));
    Select(*browser, At(*browser, {0, 0}));
    ASSERT_EQ(browser->Shown(), CDataBrowser::PanelVariable);
    QWidget* viewport = browser->Tree().viewport();
    // The point near the bottom-left of the viewport lies below the single row, on empty space.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 5));
    EXPECT_EQ(browser->Shown(), CDataBrowser::PanelNone);
    EXPECT_EQ(browser->SelectedKey(), 0);
    EXPECT_EQ(browser->GetDlgItemText(CDataBrowser::idData), "");
    EXPECT_FALSE(browser->GetDlgItem(CDataBrowser::idThickness)->isEnabled());
}

TEST_F(DataBrowserTest, ThicknessColourAndAxisGoStraightIntoTheDescription)
{
    auto browser = Open(FlightLayout());
    Item* alti = At(*browser, {0, 0, 0});
    Select(*browser, alti);
    auto* thickness = browser->Item<QLineEdit>(CDataBrowser::idThickness);
    const DrawDesc& d = *browser->Tree().Model().DescriptionOf(alti);
    auto edit = [thickness](const char* text) {
        thickness->setText(text);
        // setText alone does not emit textEdited, so the edit is signalled by hand.
        emit thickness->textEdited(text);
    };
    // Zero, 65, a non-number and an empty text all leave Alti's thickness at 2; "2.9" also leaves
    // 2, while "7" is taken.
    for (const char* refused : {"0", "65", "x", ""}) {
        edit(refused);
        EXPECT_EQ(d.thickness, 2) << refused;
    }
    edit("2.9");
    EXPECT_EQ(d.thickness, 2);
    edit("7");
    EXPECT_EQ(d.thickness, 7);

    // The dialog works in 0xRRGGBB. Alti's stored red 0x000000FF opens it as 0x00FF0000, and the
    // chosen orange 0x00FF8000 is stored back as 0x000080FF.
    ui.chooseNextColor(0x00FF8000);  // orange
    QTest::mouseClick(&browser->ColorButton(), Qt::LeftButton);
    EXPECT_EQ(ui.colorDialogs.back(), 0x00FF0000u);  // the leaf's red
    EXPECT_EQ(d.color, 0x000080FFu);
    EXPECT_EQ(browser->ColorButton().FaceColor(), QColor(0xFF, 0x80, 0x00));

    // Taking the right side from Speed, its sibling.
    const DrawDesc& speed = *browser->Tree().Model().DescriptionOf(At(*browser, {0, 0, 1}));
    // Only one leaf of the Join keeps the right axis: Alti takes it and Speed drops to ScaleNone.
    browser->Item<QCheckBox>(CDataBrowser::idAxisRight)->click();
    EXPECT_EQ(d.scale, ScaleRight);
    EXPECT_EQ(speed.scale, ScaleNone);
    EXPECT_FALSE(browser->Item<QCheckBox>(CDataBrowser::idAxisLeft)->isChecked());

    browser->done(platform::Dialog::IdCancel);  // the layout is rebuilt either way
    EXPECT_EQ(browser->layout->childNodes.front().childNodes.front().desc->thickness, 7);
}

TEST_F(DataBrowserTest, SpectrumStyleSwapsPanelsBothWays)
{
    auto browser = Open(FlightLayout());
    Item* alti = At(*browser, {0, 0, 0});
    Select(*browser, alti);
    QComboBox* style = browser->TimePlotPanel().Combo(VariablePanel::idDrawStyle);
    // setCurrentIndex does not emit activated, so the choice is signalled by hand, as again below.
    style->setCurrentIndex(style->findData(ModeSpectrum));
    emit style->activated(style->currentIndex());
    EXPECT_EQ(browser->Shown(), CDataBrowser::PanelSpectrum);
    EXPECT_EQ(browser->Tree().Model().DescriptionOf(alti)->mode, ModeSpectrum);

    QComboBox* back = browser->SpectrumPlotPanel().Combo(SpectrumPanel::idDrawStyle);
    back->setCurrentIndex(back->findData(ModeMax));
    emit back->activated(back->currentIndex());
    EXPECT_EQ(browser->Shown(), CDataBrowser::PanelVariable);
    EXPECT_EQ(browser->Tree().Model().DescriptionOf(alti)->mode, ModeMax);
}

TEST_F(DataBrowserTest, ListCountsFollowRecordsAtMostOnceASecond)
{
    auto browser = Open(Layout());
    QTreeWidgetItem* alti = nullptr;
    for (QTreeWidgetItemIterator it(&browser->VariableList()); *it; ++it)
        if ((*it)->text(0) == "Alti")
            alti = *it;
    ASSERT_NE(alti, nullptr);
    auto add = [&](double t) {
        logger::Record record;
        logger::SetRecordValue(record.values, Var("Local time"), t);
        logger::SetRecordValue(record.values, Var("Alti"), 1.0);
        recordSet.AddRecord(record);
    };
    // 500 ms after opening, the new record does not reach the count yet. At 1100 ms both new
    // records show (3002). A third added at the same time does not.
    clock.now += 500;
    add(40000.0);
    EXPECT_EQ(alti->text(1), "3000");  // within the second after opening: dropped
    clock.now += 600;
    add(40001.0);
    EXPECT_EQ(alti->text(1), "3002");
    add(40002.0);
    EXPECT_EQ(alti->text(1), "3002");
}

TEST_F(DataBrowserTest, SavedLayoutLoadsBack)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("flight.2dt").toStdString();
    auto browser = Open(FlightLayout());
    const Layout edited = browser->Tree().Model().Build();
    ui.chooseNextFile(path);
    // A good save logs nothing and asks for the 2dt suffix.
    browser->SaveLayout();
    EXPECT_TRUE(eventsLog.Entries().empty());
    EXPECT_EQ(ui.saveDialogs.back().defaultSuffix, "2dt");

    browser->Tree().RunCommand(LayoutTree::cmdDelete, At(*browser, {0}));
    ui.chooseNextFile(path);
    browser->LoadLayout();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(browser->Tree().Model().Build(), edited);
    EXPECT_EQ(browser->Shown(), CDataBrowser::PanelNone);
}

TEST_F(DataBrowserTest, EmptyTreeSavesAnEmptyLayoutThatLoadsAsALoneDivide)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("empty.2dt").toStdString();
    auto browser = Open(FlightLayout());
    browser->Tree().RunCommand(LayoutTree::cmdDelete, At(*browser, {0}));
    ui.chooseNextFile(path);
    browser->SaveLayout();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An empty tree is written with initialized 0; loading it gives a bare Divide with no
    // children.
    EXPECT_NE(file.readAll().indexOf("<initialized>0</initialized>"), -1);

    ui.chooseNextFile(path);
    browser->LoadLayout();
    ASSERT_EQ(browser->Tree().topLevelItemCount(), 1);
    EXPECT_EQ(browser->Tree().topLevelItem(0)->text(0), "[Divide]");
    EXPECT_EQ(browser->Tree().topLevelItem(0)->childCount(), 0);
}

TEST_F(DataBrowserTest, SaveBeyondAFileSizeLimitIsToldAndLeavesTheOldFile)
{
    testsupport::TempFolder folder;
    const auto path = folder / "flight.2dt";
    const std::string old = WriteLayoutToString(Layout(Node(NodeDivide, {Leaf("Alti")})));
    testsupport::WriteFileBytes(path, old);
    auto browser = Open(FlightLayout());
    // At either limit the save must fail, and it must leave the old file's bytes and no other file
    // in the folder.
    for (const std::uint64_t limit : {0, 1000}) {
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            ui.chooseNextFile(path.string());
            // The Ok answers the error box the failed save shows.
            ui.answerNextBox(platform::BoxAnswer::Ok);
            browser->SaveLayout();
            const std::string box = ui.boxes.empty() ? "no box" : ui.boxes.back().text;
            return box + "|" + WStringToString(eventsLog.Entries().empty() ? L"" : eventsLog.Entries().back().text);
        });
        const std::string told = "Saving layout failed, details : cannot write " + path.string() + ": "
                                 + testsupport::FileTooLargeText();
        // The same message must reach both the box and the events log.
        EXPECT_EQ(outcome.report, told + "|" + told) << limit;
        EXPECT_EQ(testsupport::FileBytes(path), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"flight.2dt"}) << limit;
    }
}

// Whatever the browser saves, it loads: a layout larger or deeper than a load takes is
// refused before the old file is touched, one just within the size saves and loads.
TEST_F(DataBrowserTest, ALayoutThatWouldNotLoadIsNotSaved)
{
    testsupport::TempFolder folder;
    const auto path = folder / "flight.2dt";
    const std::string old = WriteLayoutToString(Layout(Node(NodeDivide, {Leaf("Alti")})));
    const auto leaves = [&](int count) {
        DrawTreeNode root = Node(NodeDivide);
        for (int i = 0; i < count; ++i)
            root.childNodes.push_back(Leaf("Alti"));
        return root;
    };
    DrawTreeNode deep = Leaf("Alti");
    // The leaf ends up under maxLayoutDepth Divides, maxLayoutDepth + 1 levels in all.
    for (int i = 0; i < maxLayoutDepth; ++i)
        deep = Node(NodeDivide, {deep});
    const struct {
        const char* name;
        Layout layout;
        const char* refusal;  // null: saved
    } cases[] = {
        {"15,000 leaves", leaves(15000), "The layout is too large for a layout file ("},
        {"nested deeper than a load takes", deep, "Layout is nested too deeply"},
        {"12,000 leaves", leaves(12000), nullptr},
    };
    for (const auto& c : cases) {
        testsupport::WriteFileBytes(path, old);
        auto browser = Open(c.layout);
        const Layout edited = browser->Tree().Model().Build();
        ui.chooseNextFile(path.string());
        // Ok is queued only where a refusal box is due, so an unexpected box in the saving case
        // fails the test.
        if (c.refusal)
            ui.answerNextBox(platform::BoxAnswer::Ok);
        browser->SaveLayout();
        if (c.refusal) {
            ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
            EXPECT_EQ(ui.boxes[0].text.rfind(std::string("Saving layout failed, details : ") + c.refusal, 0), 0u)
                << ui.boxes[0].text;
            EXPECT_EQ(testsupport::FileBytes(path), old) << c.name;
        } else {
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
            browser->Tree().RunCommand(LayoutTree::cmdDelete, At(*browser, {0}));
            ui.chooseNextFile(path.string());
            browser->LoadLayout();
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
            EXPECT_EQ(browser->Tree().Model().Build(), edited) << c.name;
        }
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"flight.2dt"}) << c.name;
        // Clearing keeps each case's box count starting from zero.
        ui.boxes.clear();
    }
}

TEST_F(DataBrowserTest, LoadingNamesTheVariablesItDrops)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.2dt");
    DrawTreeNode gone = Leaf("Alti");
    // The leaf keeps Alti's index but carries a name the record set lacks; loading drops it by
    // name, each time it occurs.
    gone.desc->varYName = "Wysokosc";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteLayoutToString(Layout(Node(NodeJoin, {gone, Leaf("Speed"), gone}))).c_str());
    }
    auto browser = Open(FlightLayout());
    ui.chooseNextFile(path.toStdString());
    ui.answerNextBox(platform::BoxAnswer::Ok);
    browser->LoadLayout();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Folowing variables are unavailable and were removed: Wysokosc Wysokosc ");
    EXPECT_EQ(browser->Tree().Model().Build(), Layout(Node(NodeJoin, {Leaf("Speed")})));
}

TEST_F(DataBrowserTest, FailuresAreToldAndChangeNothing)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.2dt");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file stops in the middle of its root tag.
        file.write("<?xml version=\"1.0\"?>\n<boost_serialization");
    }
    auto browser = Open(FlightLayout());
    const Layout before = browser->Tree().Model().Build();
    struct Case {
        bool save;
        QString path;
        const char* prefix;
        const char* details;  // what follows the prefix, when it is known here
    } const cases[] = {
        {false, damaged, "Loading layout failed, details : ", "The file ends before the layout does: it is cut short"},
        {false, dir.filePath("missing.2dt"), "Loading layout failed, details : ", nullptr},
        {true, dir.filePath("no/such/folder/x.2dt"), "Saving layout failed, details : ", nullptr},
    };
    for (const Case& c : cases) {
        ui.chooseNextFile(c.path.toStdString());
        ui.answerNextBox(platform::BoxAnswer::Ok);
        if (c.save)
            browser->SaveLayout();
        else
            browser->LoadLayout();
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text.rfind(c.prefix, 0), 0u) << ui.boxes.back().text;
        if (c.details)
            EXPECT_EQ(ui.boxes.back().text, std::string(c.prefix) + c.details);
        // Each failure is also logged with the source DataBrowser.
        ASSERT_FALSE(eventsLog.Entries().empty());
        EXPECT_EQ(eventsLog.Entries().back().source, L"DataBrowser");
    }
    // None of the three failures may change the tree.
    EXPECT_EQ(browser->Tree().Model().Build(), before);
}

TEST_F(DataBrowserTest, DraggingVariablesFromTheListIntoAJoin)
{
    auto browser = Open(Layout(Node(NodeDivide, {Node(NodeJoin)})));
    // Starts a drag of two list variables as if from the list. Moving over the Join makes it the
    // drop target, and the release adds both and selects the last, Speed.
    browser->Tree().BeginExternalDrag({{EntryVariable, Var("Alti")}, {EntryVariable, Var("Speed")}});
    QWidget* viewport = browser->Tree().viewport();
    const QRect join = browser->Tree().visualItemRect(browser->Tree().WidgetItem(At(*browser, {0, 0})));
    Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, join.center());
    EXPECT_EQ(browser->Tree().Model().DropTarget(), At(*browser, {0, 0}));
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    Mouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, join.center());
    EXPECT_FALSE(browser->Tree().Model().Dragging());
    EXPECT_EQ(browser->Tree().SelectedItem()->text, "Speed");
    EXPECT_EQ(browser->Shown(), CDataBrowser::PanelVariable);
    EXPECT_EQ(browser->Tree().topLevelItem(0)->child(0)->childCount(), 2);
}

TEST_F(DataBrowserTest, ContextMenuDragEndsWithTheNextClick)
{
    auto browser = Open(Layout());
    // This drag starts from a menu command with no button held, so the next press drops it rather
    // than a release.
    browser->Tree().RunCommand(LayoutTree::cmdNewJoin, At(*browser, {0}));
    ASSERT_TRUE(browser->Tree().Model().Dragging());
    QWidget* viewport = browser->Tree().viewport();
    const QRect divide = browser->Tree().visualItemRect(browser->Tree().topLevelItem(0));
    Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, divide.center());
    Mouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, divide.center());
    EXPECT_FALSE(browser->Tree().Model().Dragging());
    EXPECT_EQ(browser->Tree().topLevelItem(0)->child(0)->text(0), "[Join]");
}

TEST_F(DataBrowserTest, InternalDragMovesAnItemAndRightButtonCancels)
{
    auto browser = Open(Layout(Node(NodeDivide, {Node(NodeJoin, {Leaf("Alti", ModeAverage, ScaleLeft)}), Node(NodeJoin)})));
    LayoutTree& tree = browser->Tree();
    QWidget* viewport = tree.viewport();
    auto centre = [&](std::initializer_list<int> path) { return tree.visualItemRect(tree.WidgetItem(At(*browser, path))).center(); };

    auto drag = [&](Qt::MouseButton endButton) {
        const QPoint from = centre({0, 0, 0}), to = centre({0, 1});
        Mouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        // A 10 px move with the button held turns the press into an internal drag. A right-button
        // release cancels it and a left release moves Alti.
        Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from + QPoint(0, 10));
        ASSERT_TRUE(tree.Model().Dragging());
        Mouse(viewport, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        Mouse(viewport, QEvent::MouseButtonRelease, endButton, Qt::NoButton, to);
    };
    drag(Qt::RightButton);
    EXPECT_FALSE(tree.Model().Dragging());
    EXPECT_EQ(At(*browser, {0, 0})->children.size(), 1u);

    drag(Qt::LeftButton);
    EXPECT_TRUE(At(*browser, {0, 0})->children.empty());
    ASSERT_EQ(At(*browser, {0, 1})->children.size(), 1u);
    EXPECT_EQ(tree.SelectedItem()->text, "Alti");
}

TEST_F(DataBrowserTest, Screenshots)
{
    auto browser = Open(FlightLayout());
    browser->VariableList().scrollToTop();
    Screenshot(*browser, "data-browser");
    Select(*browser, At(*browser, {0, 0, 0}));
    Screenshot(*browser, "data-browser-time-plot");
    Select(*browser, At(*browser, {0, 2}));
    browser->XYPlotPanel().Combo(XYPanel::idSampling)->setCurrentIndex(4);
    emit browser->XYPlotPanel().Combo(XYPanel::idSampling)->activated(4);
    Screenshot(*browser, "data-browser-xy");
    Select(*browser, At(*browser, {0, 3}));
    Screenshot(*browser, "data-browser-spectrum");
    Screenshot(browser->SpectrumPlotPanel(), "spectrum-panel");
    Screenshot(browser->TimePlotPanel(), "time-plot-panel");
    Screenshot(browser->XYPlotPanel(), "xy-panel");
    // The longest entries of the X-Y panel's lists.
    DrawDesc longest = *browser->Tree().Model().DescriptionOf(At(*browser, {0, 2}));
    longest.xySampling = SamplingXYDomain;
    longest.xyAxisRatio = 1.0;
    browser->XYPlotPanel().SetData(longest);
    Screenshot(browser->XYPlotPanel(), "xy-panel-longest-entries");
}

TEST(DataBrowserEndToEnd, LayoutBuiltOnARealLogSurvivesItsFile)
{
    testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    EventsLog eventsLog;
    logger::RecordSet log;
    // A real log fixture; the test cannot go on without records.
    log.Load(StringToWString(std::string(QBRGS_FIXTURES_DIR) + "/logs/canonical.log"), eventsLog);
    ASSERT_GT(log.RecordCount(), 0u);
    QTemporaryDir dir;
    const std::string path = dir.filePath("canonical.2dt").toStdString();

    Layout edited;
    {
        // Scoped so done() yields the layout and this browser is gone before the second one opens.
        CDataBrowser browser(log, Layout(), 0.0, 90000.0, eventsLog);
        browser.show();
        LayoutTree& tree = browser.Tree();
        tree.BeginExternalDrag({{EntryVariable, log.GetVariableIndex("Alti")}, {EntryVariable, log.GetVariableIndex("AcelX")}});
        // Dropped on the lone Divide, the two variables become its two leaves; the save happens
        // before done().
        const QPoint divide = tree.visualItemRect(tree.topLevelItem(0)).center();
        Mouse(tree.viewport(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, divide);
        Mouse(tree.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, divide);
        ui.chooseNextFile(path);
        browser.SaveLayout();
        browser.done(platform::Dialog::IdOk);
        edited = browser.layout;
    }
    ASSERT_TRUE(edited);
    ASSERT_EQ(edited->childNodes.size(), 2u);
    EXPECT_EQ(edited->childNodes.front().desc->varYName, "Alti");

    CDataBrowser reopened(log, Layout(), 0.0, 90000.0, eventsLog);
    reopened.show();
    ui.chooseNextFile(path);
    reopened.LoadLayout();
    reopened.done(platform::Dialog::IdOk);
    // A fresh browser that loads the file must give the same layout and show no box.
    EXPECT_EQ(reopened.layout, edited);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(BalloonTip, ShowsTitleAndTextOnTheEdit)
{
    testsupport::QtTestApp();
    platform::QtUiServices qtUi;
    platform::setUiServices(&qtUi);
    logger::RecordSet set;
    FillFlight(set, 100);
    XYPanel panel(set, nullptr);
    panel.show();
    DrawDesc d;
    d.mode = ModePoints;
    d.xySampling = SamplingUserDefined;
    d.xyUserSampling = 1.0;
    panel.SetData(d);
    // "-2" fails GetData, and the balloon must be anchored on this edit.
    panel.Item<QLineEdit>(XYPanel::idSamplingStep)->setText("-2");
    EXPECT_FALSE(panel.GetData(d));
    platform::BalloonTip* tip = platform::BalloonTip::Current();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->anchor(), panel.GetDlgItem(XYPanel::idSamplingStep));
    EXPECT_TRUE(tip->text().contains("The sampling value must be a positive, non-zero number")) << tip->text().toStdString();
    Screenshot(*tip, "balloon-tip");

    // A click elsewhere leaves it up; the next balloon replaces it; hiding its control's
    // window takes it away.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_EQ(platform::BalloonTip::Current(), tip);
    panel.Item<QLineEdit>(XYPanel::idSamplingStep)->setText("x");
    EXPECT_FALSE(panel.GetData(d));
    QApplication::processEvents();
    ASSERT_NE(platform::BalloonTip::Current(), nullptr);
    EXPECT_TRUE(platform::BalloonTip::Current()->text().contains("The sampling value must be a number"))
        << platform::BalloonTip::Current()->text().toStdString();
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->isVisible() && widget->inherits("platform::BalloonTip");
    EXPECT_EQ(shown, 1);
    panel.hide();
    // Hiding the panel clears Current.
    EXPECT_EQ(platform::BalloonTip::Current(), nullptr);
    platform::setUiServices(nullptr);
}

// The panel's warning about unevenly sampled data stays up when the user's own mouse
// click chose the data: selecting the leaf, or picking "DFT data" from its list.
TEST(BalloonTip, UnevenSamplingWarningStaysUpAfterAMouseChoice)
{
    testsupport::QtTestApp();
    platform::QtUiServices qtUi;
    platform::setUiServices(&qtUi);
    // "AcelZ" every 10 ms for two seconds, then at uneven steps of 10 and 20 ms.
    logger::RecordSet set;
    const int time = set.AddVariable(logger::RecordSet::timeName, true);
    const int acel = set.AddVariable("AcelZ", true);
    for (int i = 0; i < 400; ++i) {
        logger::Record record;
        logger::SetRecordValue(record.values, time, 0.01 * i);
        // From i = 200, every i divisible by 3 lacks AcelZ: 201 is missing, so the steps run
        // 200→202 (20 ms), 202→203 (10 ms), 203→205 (20 ms).
        if (i < 200 || i % 3 != 0)
            logger::SetRecordValue(record.values, acel, std::sin(0.1 * i));
        set.AppendOrMergeLast(std::move(record));
    }
    const auto spectrum = [&](int dataRange) {
        DrawTreeNode leaf;
        leaf.desc.emplace();
        leaf.desc->varYName = "AcelZ";
        leaf.desc->varYIndex = acel;
        leaf.desc->mode = ModeSpectrum;
        leaf.desc->dataRange = dataRange;
        return leaf;
    };
    // The first leaf spans all data and the second only the visible window, which the browsers
    // open as 0 to 1.99, the evenly sampled part.
    const Layout layout = Node(NodeDivide, {spectrum(DataRangeAll), spectrum(DataRangeVisible)});
    const auto warningShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible()
                && label->text().contains("DFT data redistribution warning"))
                return true;
        return false;
    };
    const auto item = [](CDataBrowser& browser, int index) {
        // Picks child index under the top Divide.
        return browser.Tree().WidgetItem(browser.Tree().Model().ChildrenOf(nullptr).at(0)->children.at(index).get());
    };
    EventsLog eventsLog;
    {
        // The visible window [0, 1.99] is evenly sampled, all data is not.
        CDataBrowser browser(set, layout, 0.0, 1.99, eventsLog);
        browser.show();
        // Waits for the window to be exposed, so the click below lands on a shown row.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        const QRect row = browser.Tree().visualItemRect(item(browser, 0));
        QTest::mouseClick(browser.Tree().viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_EQ(browser.Shown(), CDataBrowser::PanelSpectrum);
        QTest::qWait(200);
        EXPECT_TRUE(warningShown()) << "after selecting the leaf";
    }
    QTest::qWait(50);
    // Once the browser is destroyed, the warning label must be gone.
    EXPECT_FALSE(warningShown()) << "after the browser closed";
    {
        CDataBrowser browser(set, layout, 0.0, 1.99, eventsLog);
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        // Selected without a mouse click, over even visible data: no warning is expected yet.
        browser.Tree().setCurrentItem(item(browser, 1));
        ASSERT_EQ(browser.Shown(), CDataBrowser::PanelSpectrum);
        QTest::qWait(50);
        ASSERT_FALSE(warningShown()) << "visible data are even";
        auto* data = browser.SpectrumPlotPanel().Item<QComboBox>(SpectrumPanel::idData);
        QTest::mouseClick(data, Qt::LeftButton);
        QAbstractItemView* list = data->view();
        ASSERT_TRUE(list->isVisible());
        // Waiting past the double-click interval keeps the click in the popup list from pairing
        // with the click that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect all = list->visualRect(data->model()->index(data->findText("All data"), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, all.center());
        ASSERT_EQ(data->currentData().toInt(), DataRangeAll);
        QTest::qWait(200);
        EXPECT_TRUE(warningShown()) << "after choosing all data";
        // The browser with the balloon over it, as the screen shows them.
        const QByteArray dir = qgetenv("QBRGS_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            browser.screen()->grabWindow(0).save(QDir(QString::fromLocal8Bit(dir)).filePath("spectrum-warning.png"));
    }
    platform::setUiServices(nullptr);
}

// Every entry of the X-Y panel's lists can be read whole in its box ("X and Y domain",
// "Keep user defined" are the longest).
TEST_F(DataBrowserTest, XYPanelListsShowTheirLongestEntriesWhole)
{
    auto browser = Open(FlightLayout());
    Select(*browser, At(*browser, {0, 2}));
    XYPanel& panel = browser->XYPlotPanel();
    for (int id : {XYPanel::idDrawStyle, XYPanel::idRange, XYPanel::idSampling, XYPanel::idRatioMode}) {
        const QComboBox* combo = panel.Item<QComboBox>(id);
        // A combo at least as wide as its size hint shows its longest entry whole.
        EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->itemText(0).toStdString();
    }
    // The edits beside them stay inside the panel, clear of the lists.
    for (const auto& [comboId, editId] : {std::pair{XYPanel::idSampling, XYPanel::idSamplingStep},
                                          std::pair{XYPanel::idRatioMode, XYPanel::idRatio}}) {
        const QRect combo = panel.Item<QComboBox>(comboId)->geometry();
        const QRect edit = panel.Item<QLineEdit>(editId)->geometry();
        EXPECT_GT(edit.left(), combo.right());
        EXPECT_LE(edit.right(), panel.width());
        EXPECT_GE(edit.width(), panel.fontMetrics().horizontalAdvance("0.000001"));
    }
}

TEST_F(DataBrowserTest, VariablesDroppedOnTheXPartOfAnXYLeaf)
{
    auto browser = Open(Layout(Node(NodeDivide)));
    LayoutTree& tree = browser->Tree();
    // The new X-Y leaf is carried as a drag; the press on the Divide places it there, still
    // without variables.
    tree.RunCommand(LayoutTree::cmdNewXY, nullptr);
    const QPoint divide = tree.visualItemRect(tree.topLevelItem(0)).center();
    Mouse(tree.viewport(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, divide);
    Mouse(tree.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, divide);
    Item* xy = At(*browser, {0, 0});
    ASSERT_EQ(xy->text, "[none] x [none]");

    const QRect row = tree.visualItemRect(tree.WidgetItem(xy));
    // The X offset is the left margin plus 5 px, inside X's "[none]". The Y offset is the width of
    // "[none] x [no", which lands inside Y's "[none]".
    const int nearLeft = row.left() + 5;                                        // in "[none]" of X
    const int farRight = row.left() + tree.fontMetrics().horizontalAdvance("[none] x [no");  // in Y
    auto drop = [&](std::vector<int> variables, int x) {
        std::vector<DragEntry> entries;
        for (int v : variables)
            entries.push_back({EntryVariable, v});
        tree.BeginExternalDrag(entries);
        const QPoint at(x, row.center().y());
        Mouse(tree.viewport(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at);
        Mouse(tree.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    };
    // Dropped on the Y part, the first variable, Alti, becomes Y and Speed is not used.
    drop({Var("Alti"), Var("Speed")}, farRight);
    EXPECT_EQ(xy->text, "[none] x Alti");
    drop({Var("GLong"), Var("Speed")}, nearLeft);
    EXPECT_EQ(xy->text, "GLong x Alti");  // the leaf had a Y: the second variable is ignored
    EXPECT_EQ(browser->GetDlgItemText(CDataBrowser::idData), "GLong x Alti");
}

TEST_F(DataBrowserTest, ShownSpectrumPanelFollowsArrivingRecords)
{
    DrawTreeNode spectrum = Leaf("AcelZ", ModeSpectrum);
    spectrum.desc->dataRange = DataRangeAll;
    auto browser = Open(Layout(Node(NodeDivide, {spectrum})));
    Select(*browser, At(*browser, {0, 0}));
    ASSERT_EQ(browser->Shown(), CDataBrowser::PanelSpectrum);
    // With DataRangeAll the panel counts every record, 3000.
    EXPECT_EQ(browser->SpectrumPlotPanel().SamplingStats().sampleCount, 3000u);

    logger::Record record;
    logger::SetRecordValue(record.values, Var("Local time"), 36060.0);
    logger::SetRecordValue(record.values, Var("AcelZ"), 0.5);
    // 1500 ms after opening, past the refresh limit, so the new sample shows at once as 3001.
    clock.now += 1500;
    recordSet.AddRecord(record);
    EXPECT_EQ(browser->SpectrumPlotPanel().SamplingStats().sampleCount, 3001u);
    EXPECT_EQ(browser->SpectrumPlotPanel().GetDlgItemText(SpectrumPanel::idSize), "3001");
}
