#pragma once

// A document: the data behind one or more views, created by its DocTemplate.
//
//     class CQBRGSDoc : public platform::Document {
//     public:
//         bool OnNewDocument() override { if (!Document::OnNewDocument()) return false; ...; return true; }
//         void Serialize(platform::Archive& ar) override;   // load or store; throw on failure
//         void OnCloseDocument() override { ...; Document::OnCloseDocument(); }  // base last: it deletes the document
//     };
//
// Life cycle (driven by DocTemplate/DocManager and the File commands):
//   new:   OnNewDocument (DeleteContents, not modified)
//   open:  OnOpenDocument(path) -> DeleteContents, Serialize(loading); a failure shows the
//          framework's read message and the open is abandoned
//   save:  File Save/Save As -> OnSaveDocument(path) -> Serialize(storing) through a temporary
//          file; a failure shows the write message and keeps the old file
//   close: File Close or closing its last frame -> SaveModified ("Save changes to ...?"
//          Yes/No/Cancel through platform::uiServices()) -> OnCloseDocument
// Views are told of changes with UpdateAllViews(sender, hint) (View::OnUpdate).
// Commands of its own: File Close (57602), Save (57603), Save As (57604).

#include "platform/framework/Archive.h"
#include "platform/framework/Command.h"

#include <QString>

#include <vector>

namespace platform {

class DocTemplate;
class MdiChild;
class View;

class Document : public CommandTarget {
public:
    Document();
    ~Document() override;

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Closes every frame of the document, then deletes it: nothing of it may be used after.
    virtual void OnCloseDocument();
    virtual void Serialize(Archive& ar);
    // Empties the document's data; the base does nothing.
    virtual void DeleteContents();
    // Asks "Save changes to <title>?" when modified; false when the user cancelled or the
    // save failed (the document must then stay open).
    virtual bool SaveModified();

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true);

    // OnUpdate(sender, hint) of every view but sender.
    void UpdateAllViews(View* sender, long hint = 0);
    const std::vector<View*>& GetViews() const { return views_; }
    // The child frames showing this document, each once.
    std::vector<MdiChild*> GetFrames() const;

    const QString& GetPathName() const { return path_; }
    // Sets the path (made absolute), the title to its file name and, when addToMru, puts it
    // first in the recent-file list.
    void SetPathName(const QString& path, bool addToMru = true);
    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& title);

    DocTemplate* GetDocTemplate() const { return template_; }

    // Save (57603): Save As when the document has no path yet. False when not saved.
    bool DoFileSave();
    // Save As with a file chooser (path empty), or to path. False when not saved.
    bool DoSave(const QString& path);

    void AddView(View* view);
    void RemoveView(View* view);

private:
    friend class DocTemplate;
    void OnFileClose();
    void UpdateFrameTitles() const;

    DocTemplate* template_ = nullptr;
    std::vector<View*> views_;
    QString path_;
    QString title_;
    bool modified_ = false;
};

} // namespace platform
