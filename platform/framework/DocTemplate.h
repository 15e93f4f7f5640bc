#pragma once

// A document template ties a document class, a child-frame class and a view class to the
// document strings (name, file filter, extension), and makes documents with their frames.
//
//     auto tmpl = platform::DocTemplate::Create<CQBRGSDoc, CChildFrame, view2d::CView2D>(
//         docManager, CQBRGSApp::documentTemplateString);
//     platform::DocTemplate* template2D = docManager.AddDocTemplate(std::move(tmpl));  // registered
//     template3D = platform::DocTemplate::Create<CQBRGSDoc, CChildFrame, view3d::View3D>(
//         docManager, CQBRGSApp::documentTemplateString);                 // kept private
//
//     // another window on an existing document (the private 3D template):
//     if (platform::MdiChild* frame = template3D->CreateNewFrame(*doc))
//         template3D->InitialUpdateFrame(*frame, *doc);
//
// The strings are the resource's "\n"-separated fields: window title, document name (the
// base of "QBRGS1"), new-file name, filter name ("QBR-GS Files (*.log)"), extension
// (".log"), file-type id, file-type name.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

class DocManager;
class Document;
class MdiChild;
class View;

class DocTemplate {
public:
    enum class DocString { WindowTitle, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId,
                           RegFileTypeName };

    struct Classes {
        std::function<std::unique_ptr<Document>()> document;
        std::function<MdiChild*()> frame;
        std::function<View*()> view;
    };

    DocTemplate(DocManager& manager, const QString& strings, Classes classes);
    ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    template <class D, class F, class V>
    static std::unique_ptr<DocTemplate> Create(DocManager& manager, const QString& strings)
    {
        return std::make_unique<DocTemplate>(
            manager, strings,
            Classes{[] { return std::unique_ptr<Document>(new D); }, [] { return new F; },
                    [] { return new V; }});
    }

    QString GetDocString(DocString index) const;
    // "QBR-GS Files (*.log)" as a file-dialog filter, followed by all files.
    QString FileDialogFilter() const;
    DocManager& GetDocManager() const { return manager_; }

    // A new document (no path) or the file at path, in a new frame with its view, shown
    // and active. Null when the document could not be made or the file not read (the
    // user has seen why).
    Document* OpenDocumentFile(const QString& path = QString());

    // A new document of this template with no frame yet (no path, not modified), for a
    // caller that fills it before its views are made; null when it could not be made.
    Document* CreateNewDocument();

    // A new child frame with a view of document, in the main frame's MDI area, not yet
    // visible; null on failure.
    MdiChild* CreateNewFrame(Document& document);
    // Initial update of every view of the frame, then the frame is shown and activated.
    void InitialUpdateFrame(MdiChild& frame, Document& document, bool makeVisible = true);
    // A view of this template's class on document, child of parent.
    View* CreateView(Document& document, QWidget* parent) const;

    // The documents this template made and that are still open.
    std::vector<Document*> GetDocuments() const;
    // Deletes a closed document (Document::OnCloseDocument calls it).
    void RemoveDocument(Document* document);
    void SetDefaultTitle(Document& document);

private:
    DocManager& manager_;
    QStringList strings_;
    Classes classes_;
    std::vector<std::unique_ptr<Document>> documents_;
    int untitledCount_ = 0;
};

} // namespace platform
