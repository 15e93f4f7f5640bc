/*
 * Keeps the registered document templates, handles New, Open and the recent-file commands, and
 * keeps a recent-file list. That list is read from QSettings in the constructor and rewritten
 * whole on every change. OpenDocumentFile compares normalised paths and activates an already open
 * document instead of opening it twice. New and Open always use the first template.
 */
#include "platform/framework/DocManager.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MdiChild.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {

constexpr const char* recentGroup = "Recent File List";

// The constructor and SaveRecentFiles both use this one scope, so they read and write the same
// store.
QSettings FrameworkSettings()
{
    return QSettings(QStringLiteral("Vormhold"), QStringLiteral("QBR-GS"));
}

// Two spellings of one file are one entry.
QString Normalised(const QString& path)
{
    // canonicalFilePath resolves links and ".." but is empty for a file that does not exist. In
    // that case the absolute path is used: "data/../a.log" run from "/w" gives "/w/a.log".
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

DocManager::DocManager()
{
    QSettings settings = FrameworkSettings();
    settings.beginGroup(QLatin1String(recentGroup));
    // Reads keys File1 to File8 and skips empty and duplicate entries. Stored entries are taken
    // exactly as written.
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !recentFiles_.contains(path))
            recentFiles_.append(path);
    }

    OnCommand(cmd::FileNew, [this] { OnFileNew(); });
    OnCommand(cmd::FileOpen, [this] { OnFileOpen(); });
    OnCommandRange(cmd::FileMruFirst, cmd::FileMruLast, [this](CommandId id) { OnOpenRecentFile(id); });
    OnUpdateCommandRange(cmd::FileMruFirst, cmd::FileMruLast, [this](CommandUi& ui) {
        // With 3 entries, FileMruFirst to FileMruFirst+2 are enabled and the rest are greyed out.
        ui.Enable(ui.Id() - cmd::FileMruFirst < recentFiles_.size());
    });
}

DocManager::~DocManager() = default;

DocTemplate* DocManager::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate)
{
    // Registration order matters, because New and Open use only the front template.
    templates_.push_back(std::move(docTemplate));
    return templates_.back().get();
}

Document* DocManager::OnFileNew()
{
    if (templates_.empty())
        return nullptr;
    return templates_.front()->OpenDocumentFile();
}

Document* DocManager::OnFileOpen()
{
    FileDialogOptions options;
    options.title = "Open";
    // With no template, the chooser keeps its default filter.
    if (!templates_.empty())
        options.filter = templates_.front()->FileDialogFilter().toStdString();
    const std::optional<std::string> path = uiServices().openFileName(options);
    if (!path)
        return nullptr;
    return OpenDocumentFile(QString::fromStdString(*path));
}

Document* DocManager::OpenDocumentFile(const QString& path)
{
    if (templates_.empty())
        return nullptr;
    const QString wanted = Normalised(path);
    for (Document* document : GetDocuments()) {
        // Untitled documents have an empty path and never match.
        if (!document->GetPathName().isEmpty() && Normalised(document->GetPathName()) == wanted) {
            if (const auto frames = document->GetFrames(); !frames.empty())
                frames.front()->ActivateFrame();
            return document;
        }
    }
    return templates_.front()->OpenDocumentFile(path);
}

bool DocManager::ProcessShellCommand(const QStringList& arguments)
{
    QStringList files;
    // For example, {"-x", "a.log", "b.log"} opens the two files.
    for (const QString& argument : arguments)
        if (!argument.startsWith(u'-'))
            files.append(argument);
    if (files.isEmpty())
        return OnFileNew() != nullptr;
    bool opened = false;
    for (const QString& file : files)
        opened = OpenDocumentFile(file) != nullptr || opened;
    return opened;
}

std::vector<Document*> DocManager::GetDocuments() const
{
    std::vector<Document*> documents;
    for (const auto& docTemplate : templates_)
        for (Document* document : docTemplate->GetDocuments())
            documents.push_back(document);
    return documents;
}

bool DocManager::SaveAllModified()
{
    // Stops at the first cancel; documents asked before it may already have been saved.
    for (Document* document : GetDocuments())
        if (!document->SaveModified())
            return false;
    return true;
}

void DocManager::CloseAllDocuments()
{
    // GetDocuments returns a copy, so templates deleting documents during the loop does not
    // disturb it.
    for (Document* document : GetDocuments())
        document->OnCloseDocument();
}

void DocManager::AddToRecentFileList(const QString& path)
{
    const QString entry = Normalised(path);
    // Removing and then prepending moves an existing entry to the front: adding b to [a, b, c]
    // gives [b, a, c].
    recentFiles_.removeAll(entry);
    recentFiles_.prepend(entry);
    while (recentFiles_.size() > recentFileCount)
        recentFiles_.removeLast();
    SaveRecentFiles();
    emit recentFilesChanged();
}

void DocManager::RemoveFromRecentFileList(const QString& path)
{
    // Tries the given spelling first and the normalised one only if that removed nothing. When
    // neither matched, no write and no signal happen.
    if (recentFiles_.removeAll(path) == 0 && recentFiles_.removeAll(Normalised(path)) == 0)
        return;
    SaveRecentFiles();
    emit recentFilesChanged();
}

void DocManager::OnOpenRecentFile(CommandId id)
{
    // FileMruFirst+2 picks the third entry.
    const qsizetype index = id - cmd::FileMruFirst;
    if (index >= recentFiles_.size())
        return;
    // Copied by value, because opening the file may reorder recentFiles_ through
    // AddToRecentFileList.
    const QString path = recentFiles_[index];
    if (!OpenDocumentFile(path))
        RemoveFromRecentFileList(path);
}

void DocManager::SaveRecentFiles() const
{
    QSettings settings = FrameworkSettings();
    // Clearing the group first stops a stale higher key from being read back when the list
    // shrinks, for example File5 after 5 entries drop to 4.
    settings.remove(QLatin1String(recentGroup));
    settings.beginGroup(QLatin1String(recentGroup));
    for (qsizetype i = 0; i < recentFiles_.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), recentFiles_[i]);
}

} // namespace platform
