#pragma once

// The application's document manager: the registered templates, the open documents, the
// recent-file list (8 entries, kept in QSettings("Vormhold", "QBR-GS")) and the framework's
// New, Open and recent-file commands, which it handles as the last target of the command
// road (see Command.h).
//
//     platform::DocManager docs;                     // a member of the application object
//     docs.AddDocTemplate(DocTemplate::Create<...>(docs, strings));
//     CMainFrame frame(docs);                         // MdiFrame registers itself here
//     docs.ProcessShellCommand(arguments);           // files named, else one new document

#include "platform/framework/Command.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {

class DocTemplate;
class Document;
class MdiFrame;

class DocManager : public QObject, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int recentFileCount = 8;

    DocManager();
    ~DocManager() override;

    // Registers (and owns) a template; returns it.
    DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
    const std::vector<std::unique_ptr<DocTemplate>>& GetTemplates() const { return templates_; }

    void SetMainFrame(MdiFrame* frame) { mainFrame_ = frame; }
    MdiFrame* GetMainFrame() const { return mainFrame_; }

    // New (57600): a new document of the first template.
    Document* OnFileNew();
    // Open (57601): a file chooser, then OpenDocumentFile.
    Document* OnFileOpen();
    // An already open document of that file is activated instead of opened twice.
    // Null when the file could not be opened (the user has seen why).
    Document* OpenDocumentFile(const QString& path);
    // Arguments without the program name; options (starting with '-') are skipped. No file:
    // one new document. False when files were named and none could be opened.
    bool ProcessShellCommand(const QStringList& arguments);

    std::vector<Document*> GetDocuments() const;
    // Asks about every modified document; false when the user cancelled one.
    bool SaveAllModified();
    // Closes every document without asking.
    void CloseAllDocuments();

    QStringList GetRecentFiles() const { return recentFiles_; }
    void AddToRecentFileList(const QString& path);
    void RemoveFromRecentFileList(const QString& path);

signals:
    void recentFilesChanged();

private:
    void OnOpenRecentFile(CommandId id);
    void SaveRecentFiles() const;

    std::vector<std::unique_ptr<DocTemplate>> templates_;
    MdiFrame* mainFrame_ = nullptr;
    QStringList recentFiles_;
};

} // namespace platform
