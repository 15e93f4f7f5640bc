/*
 * Tests importing JKV logs. A fixture starts a full CQBRGSApp with its own settings home, a
 * temporary files folder and a scripted user; Import runs the ImportJkv command while a timer
 * answers the selector dialog once it becomes modal. The tests check which ticked tree nodes
 * become documents, their record and variable counts, unit conversion, cursor positions and a save
 * and reload round trip, then the cancel paths, an unreadable file, the selector's tree and the
 * order of its chosen nodes, and very deep nesting.
 */
#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "document/Resource.h"
#include "importer/JKVImportSelector.h"
#include "importer/JKVReader.h"
#include "importer/JKVViews.h"
#include "platform/framework/Command.h"
#include "platform/framework/DocTemplate.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using importer::CJKVImportSelector;

namespace {

// An imperial format 2 log from Windows: two sessions, a labelled view in the first.
const char* const sessionsLog =
    "Nr\tTime\tVin\tAlti\tTemp1\tVario\tPress\tTemp2\tAltiV\tSer1\tSer2\r\n"
    "; units [ft]\r\n"
    "@[model] QBR 2\r\n"
    "#session id=0001 flags=00DF period=200 nr=1\r\n"
    "10:00:00.00\t12,5\t1000\t212\t100\t298.0\t21.5\t3.5\t1500\t1600\r\n"
    "10:00:00.20\t12.4\t1010\t50\t90\t298.0\t21.5\t3.5\t1500\t1600\r\n"
    "10:00:00.40\t12.3\t1020\t32\t80\t297.5\t21.5\t3.4\t1510\t1600\r\n"
    "#view start=1 count=2 parent=1\r\n"
    "@[label] Climb\r\n"
    "10:00:00.60\t12.2\t1030\t32\t70\t297.5\t21.0\t3.4\t1520\t1600\r\n"
    "#session id=0002 flags=000F period=500 nr=2\r\n"
    "10:05:00.00\t12.0\t500\t68\t0\t299.0\t20.0\t3.0\t1500\t1500\r\n"
    "10:05:00.50\t11.9\t490\t68\t-10\t299.0\t20.0\t3.0\t1500\t1500\r\n";

// Test programs share one QApplication; each test gets its own settings and scripted user.
class ImportJkvLog : public ::testing::Test {
protected:
    ImportJkvLog()
    {
        testsupport::QtTestApp();
        // COM device paths now resolve inside the temporary folder, which holds only the logs the
        // tests write.
        setenv("QBRGS_SERIAL_DIR", files.path().c_str(), 1);
        if (!CQBRGSApp::ProbeOpenGL())
            ui.answerNextBox(platform::BoxAnswer::Ok);
        app = std::make_unique<CQBRGSApp>();
        EXPECT_TRUE(app->InitInstance({}));
        // Boxes from start-up are dropped, so each test sees only the boxes its own steps raised.
        ui.boxes.clear();
        // Documents that exist after start-up are remembered, so NewDocuments reports only
        // imported ones.
        for (platform::Document* document : app->Template2D()->GetDocuments())
            initialDocuments.push_back(document);
    }
    ~ImportJkvLog() override
    {
        // The app exits and is destroyed before the variable is unset, so it never sees the
        // environment change while running.
        app->ExitInstance();
        app.reset();
        unsetenv("QBRGS_SERIAL_DIR");
    }

    std::string WriteLog(const std::string& name, const std::string& text)
    {
        const auto path = files / name;
        // Binary mode keeps the log's \r\n line ends exactly as written.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Runs the command; when the selector opens, answer does what the user would.
    void Import(const std::function<void(CJKVImportSelector&)>& answer)
    {
        // ExecuteCommand does not return while the selector's modal loop runs; the timer fires
        // inside that loop and is the only way to reach the dialog.
        QTimer poll;
        bool seen = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* selector = qobject_cast<CJKVImportSelector*>(QApplication::activeModalWidget());
            if (!selector || seen)
                return;
            // seen makes the answer run once, even though the timer keeps firing until the dialog
            // has gone.
            seen = true;
            answer(*selector);
        });
        poll.start(5);
        EXPECT_TRUE(platform::ExecuteCommand(*app, commandid::ImportJkv));
    }

    std::vector<CQBRGSDoc*> NewDocuments() const
    {
        std::vector<CQBRGSDoc*> documents;
        for (platform::Document* document : app->Template2D()->GetDocuments())
            if (std::find(initialDocuments.begin(), initialDocuments.end(), document) == initialDocuments.end())
                documents.push_back(static_cast<CQBRGSDoc*>(document));
        return documents;
    }

    testsupport::TempConfigHome home;
    testsupport::TempFolder files;
    testsupport::ScriptedUiServices ui;
    std::unique_ptr<CQBRGSApp> app;
    std::vector<platform::Document*> initialDocuments;
};

QTreeWidgetItem* ItemWithText(QTreeWidget& tree, const QString& text)
{
    // Exact and recursive, so " Climb" must be given with its leading space; the first match is
    // used, or null when none exists.
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void Tick(CJKVImportSelector& selector, const QStringList& texts)
{
    for (const QString& text : texts) {
        QTreeWidgetItem* item = ItemWithText(selector.Tree(), text);
        // Stops this helper only, not the calling test, when a label is missing.
        ASSERT_NE(item, nullptr) << text.toStdString();
        item->setCheckState(0, Qt::Checked);
    }
}

// Each variable's values by name, one per raw record; a record without the value leaves NAN in its
// slot.
std::map<std::string, std::vector<double>> Columns(const logger::RecordSet& set)
{
    std::map<std::string, std::vector<double>> columns;
    for (const auto& [name, variable] : set.ByName())
        for (const logger::Record& record : set.Raw()) {
            double value = NAN;
            record.GetValue(variable->index, value);
            columns[name].push_back(value);
        }
    return columns;
}

} // namespace

TEST_F(ImportJkvLog, TickedViewsOpenAsDocumentsThatSurviveASaveAndReload)
{
    // The scripted open dialog returns this path the next time the app asks for a file.
    ui.chooseNextFile(WriteLog("flight.jkv", sessionsLog));
    Import([](CJKVImportSelector& selector) {
        // Ticks the whole log, the labelled view inside session 1 and session 2.
        Tick(selector, {"Samples 6", " Climb", "Nr 2 [4 : 2 ]"});
        selector.done(platform::Dialog::IdOk);
    });
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    EXPECT_EQ(ui.openDialogs[0].filter, "JKV files (*.jkv);;All files (*)");
    EXPECT_TRUE(ui.boxes.empty());

    const auto documents = NewDocuments();
    ASSERT_EQ(documents.size(), 3u);
    struct Expected {
        const char* title;
        std::size_t records;
        std::size_t variables;
    } expected[] = {{"Samples 6", 6, 11}, {" Climb", 2, 11}, {"Nr 2 [4 : 2 ]", 2, 8}};
    for (std::size_t i = 0; i < documents.size(); ++i) {
        CQBRGSDoc& document = *documents[i];
        EXPECT_EQ(document.GetTitle().toStdString(), expected[i].title);
        EXPECT_FALSE(document.IsModified());
        EXPECT_TRUE(document.GetPathName().isEmpty());
        EXPECT_FALSE(document.GetFrames().empty()) << "each document has its window";
        const logger::RecordSet& set = *document.pack()->recordSet;
        EXPECT_EQ(set.RecordCount(), expected[i].records) << expected[i].title;
        EXPECT_EQ(set.ByName().size(), expected[i].variables) << expected[i].title;
    }

    const logger::RecordSet& climb = *documents[1]->pack()->recordSet;
    const auto columns = Columns(climb);
    // 10:00:00.20 as seconds of the day, 10 * 3600 + 0.2: the view starts at the second record of
    // session 1.
    EXPECT_DOUBLE_EQ(columns.at("Local time")[0], 36000.2);
    // The log declares feet, so the second record's 1010 ft becomes 1010 * 0.3048 m.
    EXPECT_NEAR(columns.at("Alti")[0], 1010 * 0.3048, 1e-4);
    // 50 °F in the imperial log reads back as 10 °C.
    EXPECT_NEAR(columns.at("Temp1")[0], 10.0, 1e-5);
    EXPECT_DOUBLE_EQ(documents[1]->pack()->cursor1.Get(), 36000.2);
    // The cursors sit on the view's first and last records, 0.2 s apart.
    EXPECT_DOUBLE_EQ(documents[1]->pack()->cursor2.Get(), 36000.4);

    const logger::RecordSet& second = *documents[2]->pack()->recordSet;
    EXPECT_EQ(second.GetVariableIndex("Press"), -1) << "flags 0x0F have no pressure";
    // Session 2's period of 500 puts its records 0.5 s apart.
    EXPECT_NEAR(Columns(second).at("Local time")[1] - Columns(second).at("Local time")[0], 0.5, 1e-9);

    // Saved through the framework and read back, each keeps its variables and values to
    // the precision of their formats.
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const QString path = QString::fromStdString((files / ("view" + std::to_string(i) + ".log")).string());
        ASSERT_TRUE(documents[i]->DoSave(path));
        auto* reloaded = static_cast<CQBRGSDoc*>(app->Template2D()->OpenDocumentFile(path));
        ASSERT_NE(reloaded, nullptr);
        const auto before = Columns(*documents[i]->pack()->recordSet);
        const auto after = Columns(*reloaded->pack()->recordSet);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, values] : before) {
            ASSERT_EQ(after.count(name), 1u) << name;
            ASSERT_EQ(after.at(name).size(), values.size()) << name;
            for (std::size_t r = 0; r < values.size(); ++r) {
                if (std::isnan(values[r]))
                    EXPECT_TRUE(std::isnan(after.at(name)[r])) << name << " record " << r << " stays missing";
                else
                    EXPECT_NEAR(after.at(name)[r], values[r], 0.051) << name << " record " << r;
            }
        }
    }
}

TEST_F(ImportJkvLog, CancelOrNothingTickedOpensNothing)
{
    EXPECT_TRUE(platform::QueryCommand(*app->MainFrame(), commandid::ImportJkv).IsEnabled());
    ui.chooseNextFile(std::nullopt);
    // No file chosen counts as a cancel, so the selector must never open.
    Import([](CJKVImportSelector&) { ADD_FAILURE() << "no file, no selector"; });

    const std::string path = WriteLog("flight.jkv", sessionsLog);
    ui.chooseNextFile(path);
    Import([](CJKVImportSelector& selector) {
        Tick(selector, {"Samples 6"});
        // Cancel after ticking must import nothing.
        selector.done(platform::Dialog::IdCancel);
    });
    ui.chooseNextFile(path);
    // OK with nothing ticked must also import nothing.
    Import([](CJKVImportSelector& selector) { selector.done(platform::Dialog::IdOk); });

    EXPECT_TRUE(NewDocuments().empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ImportJkvLog, AFileThatCannotBeOpenedIsShownAndLogged)
{
    ui.chooseNextFile((files / "gone.jkv").string());
    // Answers the error box the missing file is expected to raise.
    ui.answerNextBox(platform::BoxAnswer::Ok);
    Import([](CJKVImportSelector&) { ADD_FAILURE() << "nothing to select"; });

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("Cannot open file"), std::string::npos) << ui.boxes[0].text;
    EXPECT_NE(ui.boxes[0].text.find("gone.jkv"), std::string::npos);
    const auto entries = app->eventsLog.Entries();
    ASSERT_FALSE(entries.empty());
    // The same failure is also logged as an error entry.
    EXPECT_EQ(entries.back().level, EventsLogEntry::error);
    EXPECT_NE(WStringToString(entries.back().text).find("Cannot open file"), std::string::npos);
    EXPECT_TRUE(NewDocuments().empty());
}

TEST(CJKVImportSelector, ShowsTheWholeTreeExpandedAndCollectsTickedNodesInTreeOrder)
{
    testsupport::QtTestApp();
    const auto data = importer::ReadJKVText(sessionsLog);
    CJKVImportSelector selector(nullptr, data);
    selector.show();
    EXPECT_EQ(selector.windowTitle(), "JKV Import");
    QTreeWidget& tree = selector.Tree();
    EXPECT_EQ(tree.objectName(), "1353");
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "Samples 6");
    ASSERT_EQ(root->childCount(), 2);
    // Labels read as start and count of records: session 1 holds records 0 to 3, session 2 the
    // next 2.
    EXPECT_EQ(root->child(0)->text(0), "Nr 1 [0 : 4 ]");
    EXPECT_EQ(root->child(1)->text(0), "Nr 2 [4 : 2 ]");
    EXPECT_EQ(root->child(0)->child(0)->text(0), " Climb");
    for (QTreeWidgetItem* item : {root, root->child(0)}) {
        EXPECT_TRUE(item->isExpanded());
        EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    }

    // Ticked out of tree order, to show that Chosen returns them in tree order.
    Tick(selector, {"Nr 2 [4 : 2 ]", " Climb", "Samples 6"});
    // A screenshot is saved only when the variable names a folder.
    if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR"))
        selector.grab().save(QString::fromUtf8(folder) + "/jkv-import-selector.png");
    selector.done(platform::Dialog::IdCancel);

    std::vector<std::wstring> chosen;
    for (const auto& node : selector.Chosen())
        chosen.push_back(node->GetDisplayText());
    EXPECT_EQ(chosen, (std::vector<std::wstring>{L"Samples 6", L" Climb", L"Nr 2 [4 : 2 ]"}))
        << "whatever closed the dialog, a parent comes before its children";
}

TEST(CJKVImportSelector, DeeplyNestedViewsShowAndCloseWithoutRecursion)
{
    testsupport::QtTestApp();
    constexpr int depth = 100000;
    std::string text = "Nr\tTime\n10:00:00.00\t1\n";
    // Each view is the child of the one before, building a chain 100000 levels deep under the
    // root.
    for (int parent = 0; parent < depth; ++parent)
        text += "#view start=0 count=1 parent=" + std::to_string(parent) + "\n";
    const auto data = importer::ReadJKVText(text);
    {
        CJKVImportSelector selector(nullptr, data);
        selector.show();
        QTreeWidgetItem* item = selector.Tree().topLevelItem(0);
        int levels = 0;
        // Walks down iteratively, since the chain is too deep to follow by recursion.
        while (item && item->childCount() == 1) {
            item = item->child(0);
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_FALSE(item->isExpanded() || item->parent()->isExpanded()) << "only the first levels open by themselves";
        item->setCheckState(0, Qt::Checked);
        selector.done(platform::Dialog::IdOk);
        ASSERT_EQ(selector.Chosen().size(), 1u);
        // The deepest view, whose parent is depth - 1, has the id depth.
        EXPECT_EQ(selector.Chosen()[0]->id, depth);
    }
}
