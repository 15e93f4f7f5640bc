/*
 * Tests the document/view framework, built from a DocManager with one template that creates
 * TextDocument, TraceChild and TraceView, plus a TraceFrame main window. ScriptedUiServices
 * answers message boxes and file dialogs and records them. The Route helpers register command
 * handlers at each level, so the shared trace shows which level ran a command. The fixture starts
 * each test with a cleared trace and an empty recent-file list. At the end it closes all documents
 * and flushes deferred deletions, so closed MDI frames are gone before the next test.
 */
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/ToolbarCustomizeDialog.h"
#include "platform/framework/WindowsDialog.h"
#include "platform/framework/View.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMimeData>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using platform::BoxAnswer;
using platform::CommandUi;

namespace {

// Names of the handlers that ran, in order; every Route helper writes here and the fixture clears
// it.
std::vector<std::string> trace;

// A document of one text line; "BAD..." files are refused as a wrong format.
class TextDocument : public platform::Document {
public:
    std::string text;
    bool failStore = false;

    // Loading reads the whole stream, and a text starting with BAD throws BadFormat after it is
    // read. Storing writes the text first and only then throws when failStore is set, so the tests
    // can check that partial output never replaces the file.
    void Serialize(platform::Archive& ar) override
    {
        if (ar.IsLoading()) {
            text.assign(std::istreambuf_iterator<char>(ar.in()), std::istreambuf_iterator<char>());
            if (text.rfind("BAD", 0) == 0)
                throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "bad header");
        } else {
            ar.out() << text;
            if (failStore)
                throw std::runtime_error("disk full");
        }
    }
    void DeleteContents() override { text.clear(); }

    // Routing probes: command 40000 + k is handled by level k and every later level.
    void Route(int level)
    {
        // Handles ids 40000 to 40000 + level. Each level's range ends at its own id, so command
        // 40000 + k is first found at level k, and because routing stops at the first handler the
        // trace gets exactly one entry per command.
        for (int id = 40000; id <= 40000 + level; ++id)
            OnCommand(id, [id] { trace.push_back("document " + std::to_string(id)); });
    }
};

// View that records initial updates, the sender and hint of each update, and each activation flag.
// It also makes OnUpdateCommand public for the tests.
class TraceView : public platform::View {
public:
    int initialUpdates = 0;
    std::vector<long> hints;
    std::vector<platform::View*> senders;
    std::vector<bool> activations;

    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(platform::View* sender, long hint) override
    {
        senders.push_back(sender);
        hints.push_back(hint);
    }
    void OnActivateView(bool activate, platform::View*, platform::View*) override { activations.push_back(activate); }

    void Route(int level)
    {
        for (int id = 40000; id <= 40000 + level; ++id)
            OnCommand(id, [id] { trace.push_back("view " + std::to_string(id)); });
    }
    using CommandTarget::OnUpdateCommand;
};

class TraceChild : public platform::MdiChild {
public:
    void Route(int level)
    {
        for (int id = 40000; id <= 40000 + level; ++id)
            OnCommand(id, [id] { trace.push_back("child " + std::to_string(id)); });
    }
};

// Main frame that makes dropEvent public so a test can call it directly.
class TraceFrame : public platform::MdiFrame {
public:
    using MdiFrame::MdiFrame;
    using MdiFrame::dropEvent;
    void Route(int level)
    {
        for (int id = 40000; id <= 40000 + level; ++id)
            OnCommand(id, [id] { trace.push_back("frame " + std::to_string(id)); });
    }
};

// Command target placed at the end of the routing chain through SetApplicationTarget, with handler
// registration made public.
class TraceApp : public platform::CommandTarget {
public:
    void Route(int level)
    {
        for (int id = 40000; id <= 40000 + level; ++id)
            OnCommand(id, [id] { trace.push_back("app " + std::to_string(id)); });
    }
    using CommandTarget::OnCommand;
    using CommandTarget::OnUpdateCommand;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    // Creates or truncates the file in binary mode so its bytes match the text exactly.
    std::ofstream(path, std::ios::binary) << text;
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

void DeleteClosedFrames()
{
    // Closed frames are deleted through deferred deletion; delivering those events now removes
    // them from the MDI area, so counts and later tests no longer see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Framework : public ::testing::Test {
protected:
    // Registers the single text template; the tests rely on its title base Text, its filter Text
    // Files (*.txt) and its suffix .txt. It then empties the recent-file list, which a restarted
    // DocManager reads back, so earlier tests would otherwise leave entries.
    Framework()
    {
        trace.clear();
        docTemplate = docs.AddDocTemplate(platform::DocTemplate::Create<TextDocument, TraceChild, TraceView>(
            docs, "\nText\nText\nText Files (*.txt)\n.txt\nText.Document\nText Document"));
        frame.resize(800, 600);
        for (const QString& file : docs.GetRecentFiles())
            docs.RemoveFromRecentFileList(file);
    }
    ~Framework() override
    {
        // Closes the documents while the frame and manager are still alive, then flushes the
        // frames' deferred deletion.
        docs.CloseAllDocuments();
        DeleteClosedFrames();
    }

    // Returns null when the document is not a TextDocument.
    TextDocument* Doc(platform::Document* document) { return dynamic_cast<TextDocument*>(document); }
    // Assumes the document has at least one view and that the first is a TraceView.
    TraceView* ViewOf(platform::Document* document) { return static_cast<TraceView*>(document->GetViews().front()); }
    // Flushes deletions first so closed frames are not counted.
    std::size_t FrameCount()
    {
        DeleteClosedFrames();
        return frame.MdiArea()->subWindowList().size();
    }

    // Member order matters: the application comes first, then the UI script, the temporary folder
    // and the manager, and last the frame, which takes the manager.
    QApplication& app = testsupport::QtTestApp();
    testsupport::ScriptedUiServices ui;
    testsupport::TempFolder folder;
    platform::DocManager docs;
    platform::DocTemplate* docTemplate = nullptr;
    TraceFrame frame{docs};
};

// Each level handles one more id than the one before, so commands 40000 to 40004 stop at view,
// document, child, frame and application in turn. 40005 has no handler, and ExecuteCommand reports
// false.
TEST_F(Framework, CommandTravelsViewDocumentChildFrameMainFrameApplication)
{
    TraceApp app;
    frame.SetApplicationTarget(&app);
    platform::Document* doc = docs.OnFileNew();
    ASSERT_NE(doc, nullptr);
    // OnFileNew makes the new child frame the active one.
    auto* child = static_cast<TraceChild*>(frame.MDIGetActive());
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetActiveDocument(), doc);

    ViewOf(doc)->Route(0);
    Doc(doc)->Route(1);
    child->Route(2);
    frame.Route(3);
    app.Route(4);
    for (int level = 0; level <= 5; ++level)
        frame.ExecuteCommand(40000 + level);

    EXPECT_EQ(trace, (std::vector<std::string>{"view 40000", "document 40001", "child 40002", "frame 40003",
                                               "app 40004"}));
    EXPECT_FALSE(frame.ExecuteCommand(40005));
}

// QueryCommand collects what update handlers set. A view with only an update handler reports its
// state, a command handler alone means enabled, an update handler may disable, and no handler at
// all means disabled.
TEST_F(Framework, UpdateHandlersEnableCheckAndRename)
{
    TraceApp app;
    frame.SetApplicationTarget(&app);
    platform::Document* doc = docs.OnFileNew();
    TraceView* view = ViewOf(doc);
    view->OnUpdateCommand(41000, [](CommandUi& ui) {
        ui.Enable(true);
        ui.SetCheck(1);
        ui.SetText("Disconnect from online data");
    });
    app.OnCommand(41001, [] {});
    app.OnUpdateCommand(41002, [](CommandUi& ui) { ui.Enable(false); });

    const CommandUi renamed = platform::QueryCommand(frame, 41000);
    EXPECT_TRUE(renamed.IsEnabled());
    EXPECT_EQ(renamed.Checked(), true);
    EXPECT_EQ(renamed.Text(), QString("Disconnect from online data"));
    EXPECT_TRUE(platform::QueryCommand(frame, 41001).IsEnabled()) << "a handler without update handler enables";
    EXPECT_FALSE(platform::QueryCommand(frame, 41002).IsEnabled());
    EXPECT_FALSE(platform::QueryCommand(frame, 41003).IsEnabled()) << "nobody handles it";

    // A menu shows the state its entries have just before it opens.
    QMenu menu;
    // The text after the tab becomes the action's shortcut.
    QAction* online = frame.AddCommand(&menu, 41000, "Make document online\tCtrl+M");
    QAction* none = frame.AddCommand(&menu, 41003, "Nothing");
    EXPECT_EQ(online->shortcut(), QKeySequence("Ctrl+M"));
    // Emitting aboutToShow runs the update handlers for the menu's entries.
    emit menu.aboutToShow();
    EXPECT_EQ(online->text(), "Disconnect from online data");
    EXPECT_TRUE(online->isChecked());
    EXPECT_FALSE(none->isEnabled());

    online->trigger();   // reaches nobody's command handler: the view has only an update handler
    app.OnCommand(41000, [] { trace.push_back("app online"); });
    online->trigger();
    EXPECT_EQ(trace, std::vector<std::string>{"app online"});
}

// Untitled documents are numbered per template from 1, and each gets one initial update and its
// own frame. The newest becomes active and is named in the main window title.
TEST_F(Framework, NewDocumentGetsNumberedTitleFrameAndInitialUpdate)
{
    platform::Document* first = docs.OnFileNew();
    platform::Document* second = docs.OnFileNew();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetTitle(), "Text1");
    EXPECT_EQ(second->GetTitle(), "Text2");
    EXPECT_FALSE(first->IsModified());
    EXPECT_EQ(ViewOf(first)->initialUpdates, 1);
    EXPECT_EQ(FrameCount(), 2u);
    EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument(), second);
    EXPECT_TRUE(frame.windowTitle().startsWith("QBR-GS - Text2"));
}

// Opening takes the title and path from the file and leaves the document unmodified. The canonical
// path goes to the front of the recent list, and opening the same path again returns the existing
// document.
TEST_F(Framework, OpenReadsFileAndListsItFirstAmongRecentFiles)
{
    const auto path = folder / "flight.txt";
    WriteFile(path, "Local time\t1.0");
    platform::Document* doc = docs.OpenDocumentFile(Q(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Doc(doc)->text, "Local time\t1.0");
    EXPECT_EQ(doc->GetTitle(), "flight.txt");
    EXPECT_EQ(doc->GetPathName(), Q(path));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(docs.GetRecentFiles().front(), Q(std::filesystem::canonical(path)));

    EXPECT_EQ(docs.OpenDocumentFile(Q(path)), doc) << "an open file is not opened twice";
    EXPECT_EQ(docs.GetDocuments().size(), 1u);
}

// A wrong format and a missing file each show a box containing the given text and leave no
// document, frame or recent-file entry.
TEST_F(Framework, FailedOpenShowsArchiveMessageAndOpensNothing)
{
    struct Case {
        const char* name;
        const char* content;   // null: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"bad.txt", "BAD header", "Unexpected file format."},
        {"missing.txt", nullptr, "could not be opened"},
    };
    for (const Case& c : cases) {
        const auto path = folder / c.name;
        if (c.content)
            WriteFile(path, c.content);
        // Each expected box needs a scripted answer before the call that shows it.
        ui.answerNextBox(BoxAnswer::Ok);
        EXPECT_EQ(docs.OpenDocumentFile(Q(path)), nullptr) << c.name;
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_NE(ui.boxes.back().text.find(c.message), std::string::npos) << ui.boxes.back().text;
        EXPECT_TRUE(docs.GetDocuments().empty());
        EXPECT_EQ(FrameCount(), 0u);
        EXPECT_TRUE(docs.GetRecentFiles().isEmpty());
    }
}

// After the frame's save command, the file holds the new text, the modified flag is cleared and
// the folder holds only the saved file.
TEST_F(Framework, SaveWritesThroughTemporaryFileAndClearsModified)
{
    const auto path = folder / "out.txt";
    WriteFile(path, "old");
    platform::Document* doc = docs.OpenDocumentFile(Q(path));
    Doc(doc)->text = "new contents";
    doc->SetModifiedFlag();
    // The modified flag also shows on the child frame's window.
    EXPECT_TRUE(frame.MDIGetActive()->isWindowModified());

    frame.ExecuteCommand(platform::cmd::FileSave);

    EXPECT_EQ(ReadFile(path), "new contents");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";
}

// Serialize throws after writing, yet the file keeps its old text, the document stays modified and
// a write-error box appears. A path in a missing folder fails too and leaves the document's path
// as it was.
TEST_F(Framework, FailedSaveKeepsOldFileAndReportsWriteError)
{
    const auto path = folder / "keep.txt";
    WriteFile(path, "precious");
    platform::Document* doc = docs.OpenDocumentFile(Q(path));
    Doc(doc)->text = "half";
    Doc(doc)->failStore = true;
    doc->SetModifiedFlag();

    ui.answerNextBox(BoxAnswer::Ok);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("An unexpected error occurred while writing"), std::string::npos);

    // A folder that does not exist cannot be written either.
    Doc(doc)->failStore = false;
    ui.answerNextBox(BoxAnswer::Ok);
    EXPECT_FALSE(doc->DoSave(Q(folder / "no-such-folder" / "x.txt")));
    EXPECT_EQ(doc->GetPathName(), Q(path));
}

// Small texts stay in the archive's buffer until Commit, large ones are written on the way.
TEST_F(Framework, SaveBeyondAFileSizeLimitKeepsTheOldFileAndReportsWriteError)
{
    const auto path = folder / "keep.txt";
    WriteFile(path, "precious");
    platform::Document* doc = docs.OpenDocumentFile(Q(path));
    const struct {
        std::string text;
        std::uint64_t limit;
    } cases[] = {{"new contents", 0}, {"new contents", 5}, {std::string(200000, 'x'), 0}, {std::string(200000, 'x'), 100000}};
    // Two sizes, each tried under a limit of 0 and under a limit below its size (5 against 12
    // bytes, 100000 against 200000); all four must fail the same way.
    for (const auto& [text, limit] : cases) {
        // The report records the save result, the last box and the modified flag. It then adds the
        // cause and message of a direct Archive store to the same path under the same limit.
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            Doc(doc)->text = text;
            doc->SetModifiedFlag();
            ui.answerNextBox(BoxAnswer::Ok);
            const bool saved = doc->DoFileSave();
            std::string report = (saved ? "saved|" : "failed|") + (ui.boxes.empty() ? "" : ui.boxes.back().text);
            report += doc->IsModified() ? "|modified|" : "|unmodified|";
            platform::Archive archive(platform::Archive::Mode::Store, Q(path));
            try {
                archive.out() << text;
                archive.Commit();
            } catch (const platform::ArchiveException& e) {
                report += std::to_string(static_cast<int>(e.cause())) + " " + e.what();
            }
            return report;
        });
        EXPECT_EQ(outcome.report, "failed|An unexpected error occurred while writing " + path.string() + ".|modified|"
                                      + std::to_string(static_cast<int>(platform::ArchiveException::Cause::WriteError))
                                      + " cannot write " + path.string() + ": " + testsupport::FileTooLargeText())
            << text.size() << " bytes, limit " << limit;
        EXPECT_EQ(ReadFile(path), "precious");
        // No temporary file is left beside the kept one.
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"keep.txt"});
    }
}

// A new document has no path, so Save asks for one. The dialog gets the template's suffix without
// its dot and its filter plus an All files entry, and the title becomes the chosen file's name.
TEST_F(Framework, SaveAsOfNewDocumentAsksForName)
{
    platform::Document* doc = docs.OnFileNew();
    Doc(doc)->text = "fresh";
    const auto path = folder / "named.txt";
    // The scripted file dialog returns this path.
    ui.chooseNextFile(path.string());
    frame.ExecuteCommand(platform::cmd::FileSave);
    ASSERT_EQ(ui.saveDialogs.size(), 1u);
    EXPECT_EQ(ui.saveDialogs[0].defaultSuffix, "txt");
    EXPECT_EQ(ui.saveDialogs[0].filter, "Text Files (*.txt);;All files (*)");
    EXPECT_EQ(ReadFile(path), "fresh");
    EXPECT_EQ(doc->GetTitle(), "named.txt");
}

TEST_F(Framework, ClosingModifiedDocumentFollowsTheAnswer)
{
    // Cancel keeps the frame; No closes without saving; Yes saves, then closes.
    const auto path = folder / "doc.txt";
    WriteFile(path, "old");
    platform::Document* doc = docs.OpenDocumentFile(Q(path));
    Doc(doc)->text = "edited";
    doc->SetModifiedFlag();

    // Cancel: closing the child window is refused and the document stays.
    ui.answerNextBox(BoxAnswer::Cancel);
    EXPECT_FALSE(frame.MDIGetActive()->SubWindow()->close());
    EXPECT_EQ(docs.GetDocuments().size(), 1u);
    EXPECT_EQ(FrameCount(), 1u);
    EXPECT_NE(ui.boxes.back().text.find("Save changes to"), std::string::npos);
    EXPECT_EQ(ui.boxes.back().buttons, platform::BoxButtons::YesNoCancel);

    // Yes: the close command saves first, so the file holds the edit.
    ui.answerNextBox(BoxAnswer::Yes);
    frame.ExecuteCommand(platform::cmd::FileClose);
    EXPECT_TRUE(docs.GetDocuments().empty());
    EXPECT_EQ(FrameCount(), 0u);
    EXPECT_EQ(ReadFile(path), "edited");

    platform::Document* other = docs.OpenDocumentFile(Q(path));
    Doc(other)->text = "thrown away";
    other->SetModifiedFlag();
    // No: the window closes without writing, so the file keeps the earlier save.
    ui.answerNextBox(BoxAnswer::No);
    EXPECT_TRUE(frame.MDIGetActive()->SubWindow()->close());
    EXPECT_TRUE(docs.GetDocuments().empty());
    EXPECT_EQ(ReadFile(path), "edited");
}

// Closing the main window asks about each modified document; Cancel keeps it open and No closes it
// unsaved.
TEST_F(Framework, MainWindowCloseAsksForEveryModifiedDocument)
{
    platform::Document* doc = docs.OnFileNew();
    doc->SetModifiedFlag();
    ui.answerNextBox(BoxAnswer::Cancel);
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(docs.GetDocuments().size(), 1u);

    ui.answerNextBox(BoxAnswer::No);
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(docs.GetDocuments().empty());
}

// A second window for the same document adds a view and a frame. The titles get :1 and :2, with
// [*] as Qt's placeholder for the modified mark.
TEST_F(Framework, NewWindowShowsSameDocumentAndUpdatesReachOtherViews)
{
    platform::Document* doc = docs.OnFileNew();
    frame.ExecuteCommand(platform::cmd::WindowNew);
    ASSERT_EQ(doc->GetViews().size(), 2u);
    EXPECT_EQ(FrameCount(), 2u);
    EXPECT_EQ(doc->GetFrames().size(), 2u);
    EXPECT_EQ(doc->GetFrames()[0]->windowTitle(), "Text1:1[*]");
    EXPECT_EQ(doc->GetFrames()[1]->windowTitle(), "Text1:2[*]");

    auto* first = static_cast<TraceView*>(doc->GetViews()[0]);
    auto* second = static_cast<TraceView*>(doc->GetViews()[1]);
    // The sender is skipped, so hint 1 reaches only the second view, while a null sender reaches
    // both.
    doc->UpdateAllViews(first, 1);
    doc->UpdateAllViews(nullptr, 3);
    EXPECT_EQ(first->hints, std::vector<long>{3});
    EXPECT_EQ(second->hints, (std::vector<long>{1, 3}));
    EXPECT_EQ(second->senders.front(), first);

    // Closing one of two frames asks nothing and keeps the document.
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->GetFrames()[1]->SubWindow()->close());
    DeleteClosedFrames();
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());
    // With one frame left, the :n suffix is dropped.
    EXPECT_EQ(doc->GetFrames()[0]->windowTitle(), "Text1[*]");
}

// The new window takes its view from the document's registered template rather than from the
// private template of the active frame, so the third view is a TraceView.
TEST_F(Framework, NewWindowFromAFrameOfAPrivateTemplateShowsTheDocumentsOwnView)
{
    class OtherView : public platform::View {};
    const auto privateTemplate = platform::DocTemplate::Create<TextDocument, TraceChild, OtherView>(
        docs, "\nText\nText\nText Files (*.txt)\n.txt\nText.Document\nText Document");
    platform::Document* doc = docs.OnFileNew();
    platform::MdiChild* other = privateTemplate->CreateNewFrame(*doc);
    ASSERT_NE(other, nullptr);
    privateTemplate->InitialUpdateFrame(*other, *doc);
    frame.MdiArea()->setActiveSubWindow(other->SubWindow());
    ASSERT_EQ(frame.MDIGetActive(), other);

    frame.ExecuteCommand(platform::cmd::WindowNew);
    ASSERT_EQ(doc->GetViews().size(), 3u);
    EXPECT_NE(dynamic_cast<TraceView*>(doc->GetViews()[2]), nullptr);
    // Closes everything while privateTemplate, a local of this test, still exists.
    docs.CloseAllDocuments();
    DeleteClosedFrames();
}

TEST_F(Framework, NewWindowWithoutDocumentShowsCommandFailure)
{
    ui.answerNextBox(BoxAnswer::Ok);
    frame.ExecuteCommand(platform::cmd::WindowNew);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Command failed.");
}

// No arguments opens one untitled document, -style is passed over and the file after it opens, and
// a missing file makes the call return false after a box.
TEST_F(Framework, CommandLineOpensNamedFilesOrOneNewDocument)
{
    EXPECT_TRUE(docs.ProcessShellCommand({}));
    ASSERT_EQ(docs.GetDocuments().size(), 1u);
    EXPECT_EQ(docs.GetDocuments()[0]->GetPathName(), QString());

    const auto path = folder / "cmd.txt";
    WriteFile(path, "x");
    EXPECT_TRUE(docs.ProcessShellCommand({"-style", Q(path)}));
    EXPECT_EQ(docs.GetDocuments().size(), 2u);

    ui.answerNextBox(BoxAnswer::Ok);
    EXPECT_FALSE(docs.ProcessShellCommand({Q(folder / "absent.txt")}));
}

TEST_F(Framework, DroppedFilesOpen)
{
    const auto path = folder / "dropped.txt";
    WriteFile(path, "dropped");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(path))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    frame.dropEvent(&drop);   // QApplication delivers drops only during a real drag
    ASSERT_EQ(docs.GetDocuments().size(), 1u);
    EXPECT_EQ(Doc(docs.GetDocuments()[0])->text, "dropped");
}

// Nine files against an eight-entry limit drop f1. Adding f5 again moves it to the front, leaving
// f5, then f9 down to f2, and a new manager reads back the same list.
TEST_F(Framework, RecentFilesKeepEightNewestFirstAndSurviveRestart)
{
    for (int i = 1; i <= 9; ++i)
        docs.AddToRecentFileList(Q(folder / ("f" + std::to_string(i) + ".txt")));
    docs.AddToRecentFileList(Q(folder / "f5.txt"));
    const QStringList files = docs.GetRecentFiles();
    ASSERT_EQ(files.size(), 8);
    EXPECT_TRUE(files[0].endsWith("f5.txt"));
    EXPECT_TRUE(files[1].endsWith("f9.txt"));
    EXPECT_TRUE(files[7].endsWith("f2.txt"));

    platform::DocManager restarted;
    EXPECT_EQ(restarted.GetRecentFiles(), files);
}

// gone.txt, added last, is the first entry. Its command shows a box and removes it, which leaves
// one entry, so the second command is disabled; the first command then opens kept.txt.
TEST_F(Framework, RecentFileCommandOpensOrForgetsAFileThatIsGone)
{
    const auto kept = folder / "kept.txt";
    WriteFile(kept, "kept");
    docs.AddToRecentFileList(Q(kept));
    docs.AddToRecentFileList(Q(folder / "gone.txt"));

    QMenu menu;
    frame.AddRecentFileList(&menu);
    emit menu.aboutToShow();
    ASSERT_GE(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions()[0]->text().endsWith("gone.txt"));

    ui.answerNextBox(BoxAnswer::Ok);
    frame.ExecuteCommand(platform::cmd::FileMruFirst);
    EXPECT_EQ(docs.GetRecentFiles().size(), 1);
    EXPECT_FALSE(platform::QueryCommand(frame, platform::cmd::FileMruFirst + 1).IsEnabled());

    frame.ExecuteCommand(platform::cmd::FileMruFirst);
    ASSERT_EQ(docs.GetDocuments().size(), 1u);
    EXPECT_EQ(Doc(docs.GetDocuments()[0])->text, "kept");
}

// Activating the first document's frame sends its view an activation of true; the second view has
// also received activation calls.
TEST_F(Framework, ActivatingAFrameActivatesItsView)
{
    platform::Document* first = docs.OnFileNew();
    platform::Document* second = docs.OnFileNew();
    TraceView* firstView = ViewOf(first);
    firstView->activations.clear();
    frame.MdiArea()->setActiveSubWindow(first->GetFrames()[0]->SubWindow());
    EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument(), first);
    ASSERT_FALSE(firstView->activations.empty());
    EXPECT_TRUE(firstView->activations.back());
    EXPECT_FALSE(ViewOf(second)->activations.empty());
}

// SetMenus takes the menus for no document and for an open document. UpdateCommandUi swaps the
// menu bar and enables toolbar actions according to whether a document is active.
TEST_F(Framework, MenuBarAndToolbarFollowTheActiveDocument)
{
    auto* idleFile = new QMenu("&File", &frame);
    auto* docFile = new QMenu("&File", &frame);
    frame.AddCommand(idleFile, platform::cmd::FileNew, "&New\tCtrl+N");
    frame.AddCommand(docFile, platform::cmd::FileSave, "&Save\tCtrl+S");
    frame.SetMenus({idleFile}, {docFile});
    QToolBar* bar = frame.AddToolBar("Standard", "Toolbar129");
    QAction* save = frame.AddCommand(bar, platform::cmd::FileSave, "Save");
    frame.UpdateCommandUi();
    EXPECT_EQ(frame.menuBar()->actions(), QList<QAction*>{idleFile->menuAction()});
    EXPECT_FALSE(save->isEnabled());

    platform::Document* doc = docs.OnFileNew();
    frame.UpdateCommandUi();
    EXPECT_EQ(frame.menuBar()->actions(), QList<QAction*>{docFile->menuAction()});
    EXPECT_TRUE(save->isEnabled());

    // The closed frames are deleted before the update, so no document is still active.
    doc->OnCloseDocument();
    DeleteClosedFrames();
    frame.UpdateCommandUi();
    EXPECT_EQ(frame.menuBar()->actions(), QList<QAction*>{idleFile->menuAction()});
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(Framework, StatusBarPanesHoldTheirTexts)
{
    // Panes are set from index 1, and an index beyond the indicators reads back empty.
    frame.SetIndicators({"Nasluchuje 115200 bps", "GPS no Lock"});
    frame.SetPaneText(1, "Rozłączony");
    frame.SetPaneText(2, "GPS No Lock");
    EXPECT_EQ(frame.GetPaneText(1), "Rozłączony");
    EXPECT_EQ(frame.GetPaneText(2), "GPS No Lock");
    EXPECT_EQ(frame.GetPaneText(3), QString());
}

// Runs `inside` on the modal dialog of type T that `open` shows, then lets the test read it.
template <typename T>
void WithModalDialog(const std::function<void()>& open, const std::function<void(T&)>& inside)
{
    // The zero-delay timer fires inside the modal loop that open() starts, so the captured
    // references stay valid. A failed ASSERT only leaves this lambda, and the dialog is rejected
    // if still open so that open() returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        inside(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    open();
}

QStringList EntryTexts(QMenu& menu)
{
    // Lets the menu rebuild its dynamic entries before they are read; separators read as -.
    emit menu.aboutToShow();
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The window list sits between the separator and the Windows... entry, numbered from &1, with the
// active window checked; triggering an entry activates its window.
TEST_F(Framework, WindowMenuListsTheOpenWindowsThenTheWindowsDialog)
{
    auto* window = new QMenu("&Window", &frame);
    frame.AddCommand(window, platform::cmd::WindowSplit, "S&plit");
    frame.AddWindowList(window);
    EXPECT_EQ(EntryTexts(*window), (QStringList{"S&plit", "-", "&Windows..."}));

    platform::Document* first = docs.OnFileNew();
    platform::Document* second = docs.OnFileNew();
    EXPECT_EQ(EntryTexts(*window), (QStringList{"S&plit", "-", "&1 Text1", "&2 Text2", "&Windows..."}));
    EXPECT_TRUE(window->actions()[3]->isChecked());
    EXPECT_FALSE(window->actions()[2]->isChecked());

    window->actions()[2]->trigger();
    EXPECT_EQ(frame.MDIGetActive(), first->GetFrames().front());
    EXPECT_NE(frame.MDIGetActive(), second->GetFrames().front());
    EXPECT_TRUE(window->actions().back()->isEnabled());
}

// The dialog lists frames in creation order with the active one preselected. Activate brings the
// chosen frame forward, and close closes the selected ones and shrinks the list.
TEST_F(Framework, WindowsDialogActivatesAndClosesTheChosenWindows)
{
    platform::Document* first = docs.OnFileNew();
    docs.OnFileNew();
    docs.OnFileNew();
    ASSERT_EQ(FrameCount(), 3u);

    WithModalDialog<platform::WindowsDialog>([&] { frame.ExecuteCommand(platform::cmd::WindowsDialog); },
                                             [&](platform::WindowsDialog& dialog) {
        QListWidget* list = dialog.List();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), "Text1");
        EXPECT_TRUE(list->item(2)->isSelected());
        list->clearSelection();
        list->item(0)->setSelected(true);
        // Buttons are found by object name.
        dialog.findChild<QPushButton*>("activate")->click();
    });
    EXPECT_EQ(frame.MDIGetActive(), first->GetFrames().front());

    WithModalDialog<platform::WindowsDialog>([&] { frame.ExecuteCommand(platform::cmd::WindowsDialog); },
                                             [&](platform::WindowsDialog& dialog) {
        QListWidget* list = dialog.List();
        list->clearSelection();
        list->item(1)->setSelected(true);
        list->item(2)->setSelected(true);
        dialog.findChild<QPushButton*>("close")->click();
        EXPECT_EQ(list->count(), 1);
    });
    EXPECT_EQ(FrameCount(), 1u);
    EXPECT_EQ(docs.GetDocuments().size(), 1u);
}

// Select all, then Close: the Cancel answer for the modified document leaves both windows open,
// and only one question is asked.
TEST_F(Framework, WindowsDialogCloseStopsWhereTheUserKeepsAModifiedDocument)
{
    platform::Document* kept = docs.OnFileNew();
    kept->SetModifiedFlag();
    docs.OnFileNew();
    ui.answerNextBox(platform::BoxAnswer::Cancel);

    WithModalDialog<platform::WindowsDialog>([&] { frame.ExecuteCommand(platform::cmd::WindowsDialog); },
                                             [&](platform::WindowsDialog& dialog) {
        dialog.List()->selectAll();
        dialog.findChild<QPushButton*>("close")->click();
        EXPECT_EQ(dialog.List()->count(), 2);
    });
    EXPECT_EQ(FrameCount(), 2u);
    ASSERT_EQ(ui.boxes.size(), 1u);
}

// Unchecking a button in the customize dialog hides it, and SaveLayout stores that choice. A new
// frame whose toolbar has the same object name hides it again after LoadFrame. Reset shows it
// again, and the layout is saved once more so the stored state shows the button.
TEST_F(Framework, CustomizeHidesToolbarButtonsAndTheChoiceIsKeptWithTheLayout)
{
    QToolBar* bar = frame.AddToolBar("Standard", "Toolbar129");
    QAction* fileNew = frame.AddCommand(bar, platform::cmd::FileNew, "New");
    QAction* fileOpen = frame.AddCommand(bar, platform::cmd::FileOpen, "Open");

    WithModalDialog<platform::ToolbarCustomizeDialog>([&] { frame.ExecuteCommand(platform::cmd::ViewCustomize); },
                                                      [&](platform::ToolbarCustomizeDialog& dialog) {
        ASSERT_EQ(dialog.List()->count(), 2);
        // Item 1 is the Open button, in the order the buttons were added.
        dialog.List()->item(1)->setCheckState(Qt::Unchecked);
        dialog.accept();
    });
    EXPECT_TRUE(fileNew->isVisible());
    EXPECT_FALSE(fileOpen->isVisible());
    frame.SaveLayout();

    {
        // The inner scope destroys the second frame and its manager before the test goes on.
        platform::DocManager otherDocs;
        TraceFrame restarted{otherDocs};
        QToolBar* again = restarted.AddToolBar("Standard", "Toolbar129");
        QAction* openAgain = restarted.AddCommand(again, platform::cmd::FileOpen, "Open");
        restarted.LoadFrame();
        EXPECT_FALSE(openAgain->isVisible());
    }

    WithModalDialog<platform::ToolbarCustomizeDialog>([&] { frame.ExecuteCommand(platform::cmd::ViewCustomize); },
                                                      [&](platform::ToolbarCustomizeDialog& dialog) {
        EXPECT_EQ(dialog.List()->item(1)->checkState(), Qt::Unchecked);
        dialog.findChild<QPushButton*>("reset")->click();
        dialog.accept();
    });
    EXPECT_TRUE(fileOpen->isVisible());
    frame.SaveLayout();
}

// Three documents give three tabs without icons. Only the current tab shows its close button, and
// switching tabs moves the button.
TEST_F(Framework, DocumentTabsHaveNoIconsAndACloseButtonOnTheActiveTabOnly)
{
    frame.show();
    docs.OnFileNew();
    docs.OnFileNew();
    platform::Document* last = docs.OnFileNew();
    QTabBar* tabs = frame.MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_TRUE(tabs->tabIcon(i).isNull()) << i;
        QWidget* close = tabs->tabButton(i, QTabBar::RightSide);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->isVisibleTo(tabs), i == tabs->currentIndex()) << i;
    }
    EXPECT_EQ(tabs->currentIndex(), 2);

    tabs->setCurrentIndex(0);
    EXPECT_TRUE(tabs->tabButton(0, QTabBar::RightSide)->isVisibleTo(tabs));
    EXPECT_FALSE(tabs->tabButton(2, QTabBar::RightSide)->isVisibleTo(tabs));

    // The document menu lists the titles and activates the chosen document; its button sits right
    // of the tabs and inside the MDI area.
    QMenu* documents = frame.DocumentMenu();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(EntryTexts(*documents), (QStringList{"Text1", "Text2", "Text3"}));
    documents->actions()[2]->trigger();
    EXPECT_EQ(frame.MDIGetActive(), last->GetFrames().front());
    auto* button = frame.MdiArea()->findChild<QWidget*>("documentMenuButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_GE(button->x(), tabs->x() + tabs->width());
    EXPECT_LE(button->x() + button->width(), frame.MdiArea()->width());
}

// On aboutToShow, a menu entry takes the icon of the toolbar action with the same command; Close
// has no toolbar button and stays without an icon.
TEST_F(Framework, MenuEntriesShowTheImageOfTheirToolbarButton)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    auto* file = new QMenu("&File", &frame);
    QAction* menuSave = frame.AddCommand(file, platform::cmd::FileSave, "&Save");
    QAction* menuClose = frame.AddCommand(file, platform::cmd::FileClose, "&Close");
    QToolBar* bar = frame.AddToolBar("Standard", "Toolbar129");
    frame.AddCommand(bar, platform::cmd::FileSave, "Save", QIcon(red));
    emit file->aboutToShow();
    EXPECT_FALSE(menuSave->icon().isNull());
    EXPECT_TRUE(menuClose->icon().isNull());
}

} // namespace
