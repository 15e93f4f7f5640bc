/*
 * Checks the logger configuration pieces against a simulated autopilot link. LoggerSelection
 * builds a checkable tree of the loggable variables from logger::VariableDictionaryTable and
 * converts between its ticks and the per-word bit masks of LoggerConfig. The variable-list helpers
 * read and write plain name files, and CLoggerConfigDlg ties both to the link. The dialog tests
 * first script the fixture's commands, autopilot and ui, then drive the shown dialog through
 * WhenShown and CLoggerConfigDlg::Run, and finally inspect what the simulated autopilot stored. A
 * failed configuration read cancels before the dialog opens, a failed name read only leaves the
 * name unwritten, and a failed write shows a message box.
 */
#include "dialogs/LoggerConfigDlg.h"
#include "link/Commands.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"
#include "tests/support/FileSizeLimit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using platform::Dialog;

// Returns the index in selection.Nodes() of the first node that match accepts, scanning in stored
// order, or -1 when none does.
int FindNode(const LoggerSelection& selection, const std::function<bool(const LoggerSelection::Node&)>& match)
{
    const auto& nodes = selection.Nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (match(nodes[i]))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes exactly as written, so the tests can compare line endings
    // literally instead of seeing platform translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoggerSelection, HoldsEveryLoggableVariableUnderItsGroupsInCatalogueOrder)
{
    LoggerSelection selection;
    int loggable = 0;
    // Counts the entries whose word and bit are both loggable; each comparison adds 0 or 1, so the
    // total must equal the selection's leaf count.
    for (const auto& entry : logger::VariableDictionaryTable)
        loggable += entry.loggerWord != logger::notLoggable && entry.loggerBit != logger::notLoggable;
    EXPECT_EQ(selection.LeafCount(), loggable);
    for (const auto& node : selection.Nodes()) {
        // Every node below the root level carries its parent's key plus "/" plus its own label, so
        // keys spell the whole path.
        if (node.parent >= 0)
            EXPECT_EQ(node.key, selection.Nodes()[node.parent].key + L"/" + node.label);
        // A node is a group exactly when it has children or has no variable name, so a named entry
        // with no children is always a leaf.
        EXPECT_EQ(node.group, !node.children.empty() || node.name.empty());
    }
    // Leaves keep table order: the first loggable entry is the first leaf.
    const int first = FindNode(selection, [](const auto& n) { return !n.group; });
    // The first catalogue entry with a loggable word must name the first leaf, which shows leaves
    // are added in table order.
    const auto firstEntry = std::find_if(logger::VariableDictionaryTable.begin(), logger::VariableDictionaryTable.end(),
                                         [](const auto& e) { return e.loggerWord != logger::notLoggable; });
    EXPECT_EQ(selection.Nodes()[first].name, firstEntry->name);
}

TEST(LoggerSelection, MaskBitsCheckLeavesAndGroupsFollowExceptAGroupsOwnToggle)
{
    LoggerSelection selection;
    const auto& nodes = selection.Nodes();
    // A group inside a group ("PID/RollR" in "PID"), and one of its leaves.
    const int inner = FindNode(selection, [&](const auto& n) { return n.group && n.parent >= 0; });
    ASSERT_GE(inner, 0);
    const int outer = nodes[inner].parent;
    const int leaf = nodes[inner].children.front();
    ASSERT_FALSE(nodes[leaf].group);

    LoggerConfig config;
    // Masks are indexed from word 1, hence the minus one; a leaf on word 1, bit 3 would set
    // masks[0] to 0x8.
    config.masks[nodes[leaf].loggerWord - 1] = 1u << nodes[leaf].loggerBit;
    config.frequencyHz = 25;
    // Apply ticks the single leaf and both groups above it follow, so a group reads checked when a
    // leaf below it is checked.
    selection.Apply(config);
    EXPECT_EQ(selection.CheckedNames(), std::vector<std::string>{nodes[leaf].name});
    EXPECT_TRUE(nodes[inner].checked);
    EXPECT_TRUE(nodes[outer].checked);
    LoggerConfig back;
    back.frequencyHz = 7;
    // Collect overwrites the masks but leaves frequencyHz as the caller set it, since the
    // frequency is kept outside the selection.
    selection.Collect(back);
    EXPECT_EQ(back.masks, config.masks);
    EXPECT_EQ(back.frequencyHz, 7u) << "the frequency is not the selection's";

    selection.SetAll(false);
    EXPECT_FALSE(nodes[outer].checked);
    // SetGroup ticks all children of the inner group but does not recompute the outer group,
    // unlike SetLeaf below.
    selection.SetGroup(inner, true);
    for (int child : nodes[inner].children)
        EXPECT_TRUE(nodes[child].checked);
    EXPECT_FALSE(nodes[outer].checked) << "a group's toggle leaves the groups above as they were";
    selection.SetLeaf(leaf, false);
    EXPECT_TRUE(nodes[outer].checked) << "a leaf change recomputes every group";
    // With one leaf unticked, the count is the inner group's children minus one, which holds
    // because each of those children is a leaf.
    EXPECT_EQ(selection.CheckedLeafCount(), static_cast<int>(nodes[inner].children.size()) - 1);

    // CheckOnly skips names it does not know and unticks everything not listed, so only the known
    // leaf stays checked.
    selection.CheckOnly({"NoSuchVariable", nodes[leaf].name});
    EXPECT_EQ(selection.CheckedNames(), std::vector<std::string>{nodes[leaf].name});
}

TEST(VariableListFile, ReadsLfCrlfAndALastLineWithoutNewlineAndWritesNewFiles)
{
    testsupport::TempFolder folder;
    struct Case {
        const char* name;
        const char* text;
    };
    // The same two names must come back from LF, CRLF and unterminated last-line files.
    for (const Case& c : {Case{"lf", "Alt\nSpeed\n"}, Case{"crlf", "Alt\r\nSpeed\r\n"}, Case{"no final newline", "Alt\nSpeed"}}) {
        // Written in binary so "\r\n" reaches the file unchanged on every platform.
        std::ofstream(folder / "list.txt", std::ios::binary) << c.text;
        std::vector<std::string> names;
        ASSERT_TRUE(ReadVariableList((folder / "list.txt").string(), names)) << c.name;
        EXPECT_EQ(names, (std::vector<std::string>{"Alt", "Speed"})) << c.name;
    }
    std::vector<std::string> names;
    // A file that does not exist makes ReadVariableList return false instead of throwing.
    EXPECT_FALSE(ReadVariableList((folder / "missing.txt").string(), names));

    WriteVariableList((folder / "new.txt").string(), {"A", "B"});
    EXPECT_EQ(ReadFile(folder / "new.txt"), "A\nB\n");
    // Writing into a folder that does not exist throws std::system_error rather than failing
    // silently.
    EXPECT_THROW(WriteVariableList((folder / "no-folder" / "x.txt").string(), {"A"}), std::system_error);
}

TEST(VariableListFile, SaveBeyondAFileSizeLimitIsShownAndKeepsTheOldFile)
{
    testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    testsupport::TempFolder folder;
    const auto path = folder / "list.txt";
    const std::string old = "Alt\nSpeed\n";
    testsupport::WriteFileBytes(path, old);
    CLoggerConfigDlg dialog;
    dialog.show();
    dialog.Item<QPushButton>(CLoggerConfigDlg::SelectAll)->click();
    // A limit of 0 fails at the first byte; a limit of 100 lets the write start but not finish.
    for (const std::uint64_t limit : {0, 100}) {
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            ui.chooseNextFile(path.string());
            ui.answerNextBox(platform::BoxAnswer::Ok);
            dialog.Item<QPushButton>(CLoggerConfigDlg::SaveButton)->click();
            // The last box's text becomes the outcome's report; "no box" keeps a missing message
            // readable in the failure output.
            return ui.boxes.empty() ? std::string("no box") : ui.boxes.back().text;
        });
        EXPECT_EQ(outcome.report, "Cannot write the file " + path.string() + ":\n" + testsupport::FileTooLargeText())
            << limit;
        // The old bytes must survive a failed save, and the folder must hold no file beside
        // list.txt afterwards.
        EXPECT_EQ(testsupport::FileBytes(path), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"list.txt"}) << limit;
    }
}

TEST(LoggerModelName, IsCutToTwelveBytesWithoutSplittingACharacter)
{
    testsupport::QtTestApp();
    CLoggerConfigDlg dialog;
    struct Case {
        const char* name;
        const char* cut;
    };
    // In UTF-8, Ż, Ś and ą take two bytes each: "Żuraw-Ślą" is 2+4+1+2+1+2 = 12 bytes, and six Ż
    // are 12 bytes, while "Falcon-Long-Name" keeps its first 12 ASCII bytes.
    for (const Case& c : {Case{"Falcon", "Falcon"}, Case{"Falcon-Long-Name", "Falcon-Long-"},
                          Case{"Żuraw-Ślązak", "Żuraw-Ślą"}, Case{"ŻŻŻŻŻŻŻ", "ŻŻŻŻŻŻ"}}) {
        dialog.SetModelName(c.name);
        EXPECT_EQ(dialog.GetModelName(), c.cut) << c.name;
    }
}

class LoggerDialog : public dialogtest::SimulatedLink {};

TEST_F(LoggerDialog, ReadsShowsAndWritesBackTheConfigurationAndName)
{
    LoggerConfig stored;
    // 0x5 sets bits 0 and 2 of word 1, so two variables start ticked.
    stored.masks[0] = 0x5;
    stored.frequencyHz = 0;
    commands.SetLogger(stored);
    commands.SetModelName("Falcon");
    LoggerSelection reference;
    // A fresh selection given the same stored configuration tells how many leaves the dialog's
    // counter must show.
    reference.Apply(stored);
    const int checked = reference.CheckedLeafCount();

    // The callback runs once the dialog is shown; its last click decides the value Run returns.
    WhenShown<CLoggerConfigDlg>([&](CLoggerConfigDlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::Counter),
                  QStringLiteral("%1/%2").arg(checked).arg(reference.LeafCount()));
        // A stored frequency of 0 is shown as 1 Hz, and the test expects 1 Hz to be written back
        // on OK.
        EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::FrequencyLabel), "Logging frequency: 1 Hz")
            << "word 7 of 0 shows as the slider's lower end";
        EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::ModelNameEdit), "Falcon");
        auto* tree = dialog.Item<QTreeWidget>(CLoggerConfigDlg::Tree);
        dialog.Item<QPushButton>(CLoggerConfigDlg::ExpandSelected)->click();
        // Expand Selected opens the first top-level item exactly when that item is checked.
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded() == (tree->topLevelItem(0)->checkState(0) == Qt::Checked));
        dialogtest::Screenshot(dialog, "LoggerConfigDlg");
        dialog.Item<QPushButton>(CLoggerConfigDlg::SelectAll)->click();
        EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::Counter),
                  QStringLiteral("%1/%1").arg(reference.LeafCount()));
        dialog.Item<QPushButton>(CLoggerConfigDlg::DeselectAll)->click();
        // The user ticks the first variable of the first group.
        QTreeWidgetItem* group = tree->topLevelItem(0);
        // Follows first children down to a leaf, because a top-level item may hold groups before
        // its variables.
        QTreeWidgetItem* leaf = group;
        while (leaf->childCount() > 0)
            leaf = leaf->child(0);
        leaf->setCheckState(0, Qt::Checked);
        EXPECT_EQ(group->checkState(0), Qt::Checked);
        auto* name = dialog.Item<QLineEdit>(CLoggerConfigDlg::ModelNameEdit);
        name->setText("Falcon-Long-Name");
        // QLineEdit::setText does not emit textEdited, so the signal is raised by hand as a user
        // edit would raise it.
        emit name->textEdited(name->text());
        dialog.Item<QPushButton>(Dialog::IdOk)->click();
    });
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdOk);

    LoggerSelection first;
    LoggerConfig expected;
    const auto& nodes = first.Nodes();
    const int leaf = FindNode(first, [](const auto& n) { return !n.group; });
    // After Deselect All and one tick, only the tree's first leaf is set, which FindNode also
    // yields on a fresh selection.
    expected.masks[nodes[leaf].loggerWord - 1] = 1u << nodes[leaf].loggerBit;
    expected.frequencyHz = 1;
    EXPECT_EQ(commands.Logger(), expected);
    // The 16-character name typed in the dialog reaches the autopilot cut to its first 12 bytes.
    EXPECT_EQ(commands.ModelName(), "Falcon-Long-");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(LoggerDialog, AFailedNameReadDoesNotEraseTheStoredName)
{
    commands.SetModelName("Keep me");
    // The next three replies to the name read are dropped, so the dialog opens with an empty name
    // field.
    autopilot.DropReplies(command::ReadModelName, 3);
    WhenShown<CLoggerConfigDlg>([](CLoggerConfigDlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::ModelNameEdit), "");
        dialog.Item<QPushButton>(Dialog::IdOk)->click();
    });
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdOk);
    // OK still writes the configuration once, but an unread name is never written, so the empty
    // field cannot erase the stored name.
    EXPECT_EQ(RequestsOf(command::WriteLoggerConfig), 1u);
    EXPECT_EQ(RequestsOf(command::WriteModelName), 0u);
    EXPECT_EQ(commands.ModelName(), "Keep me");
}

TEST_F(LoggerDialog, AFailedOrShortConfigurationReadOpensNoDialog)
{
    autopilot.DropReplies(command::ReadLoggerConfig, 3);
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdCancel);
    autopilot.ClearRequests();
    // The second run gets replies of the wrong length instead of none, and must also cancel
    // without opening the dialog.
    autopilot.ChangeReplyLengths(3, -1);
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdCancel);
    EXPECT_EQ(RequestsOf(command::WriteLoggerConfig), 0u);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(LoggerDialog, AFailedWriteIsReportedAndCancelWritesNothing)
{
    // Cancel closes the dialog without sending a configuration write.
    WhenShown<CLoggerConfigDlg>([](CLoggerConfigDlg& dialog) { dialog.Item<QPushButton>(Dialog::IdCancel)->click(); });
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdCancel);
    EXPECT_EQ(RequestsOf(command::WriteLoggerConfig), 0u);

    // With the write's replies dropped, OK still returns IdOk but the failure is reported in
    // exactly one box.
    autopilot.DropReplies(command::WriteLoggerConfig, 3);
    ui.answerNextBox(platform::BoxAnswer::Ok);
    WhenShown<CLoggerConfigDlg>([](CLoggerConfigDlg& dialog) { dialog.Item<QPushButton>(Dialog::IdOk)->click(); });
    EXPECT_EQ(CLoggerConfigDlg::Run(modem, nullptr), Dialog::IdOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("logger configuration was not written (Err = 15)"), std::string::npos);
}

TEST_F(LoggerDialog, SaveWritesASortedNewListAndLoadTicksOnlyItsNames)
{
    CLoggerConfigDlg dialog;
    dialog.show();
    LoggerSelection reference;
    const auto& nodes = reference.Nodes();
    std::vector<std::string> leaves;
    for (const auto& node : nodes)
        if (!node.group)
            leaves.push_back(node.name);
    ASSERT_GE(leaves.size(), 3u);

    // CRLF lines, an unknown name and an unterminated last line are mixed on purpose; leaves[2]
    // comes before leaves[0] so the saved order shows sorting.
    std::ofstream(files / "in.txt", std::ios::binary) << leaves[2] << "\r\nUnknown\r\n" << leaves[0];
    ui.chooseNextFile((files / "in.txt").string());
    dialog.Item<QPushButton>(CLoggerConfigDlg::LoadButton)->click();
    // Loading ticks only the two known names, so the counter reads 2 out of all leaves.
    EXPECT_EQ(dialog.GetDlgItemText(CLoggerConfigDlg::Counter), QStringLiteral("2/%1").arg(leaves.size()));

    ui.chooseNextFile((files / "out.txt").string());
    dialog.Item<QPushButton>(CLoggerConfigDlg::SaveButton)->click();
    std::vector<std::string> expected{leaves[0], leaves[2]};
    std::sort(expected.begin(), expected.end());
    // Save writes the ticked names sorted, one per line with LF endings.
    EXPECT_EQ(ReadFile(files / "out.txt"), expected[0] + "\n" + expected[1] + "\n");
    ASSERT_EQ(ui.saveDialogs.size(), 1u);
    EXPECT_EQ(ui.saveDialogs[0].defaultSuffix, "txt");
    // Closes the dialog without running an OK path.
    dialog.reject();
}

} // namespace
