/*
 * Imports a JKV log. ImportJkvLog asks for a path, reads the whole file and lets the user pick
 * views in the selector. OpenDocument then turns each chosen view into a record set and opens it
 * as a new 2D document with its own frame. Any std::exception thrown while reading the file,
 * running the selector or creating a document ends the loop at that view.
 */
#include "app/ImportJkvLog.h"

#include "app/MainFrame.h"
#include "app/QBRGSApp.h"
#include "core/StringConv.h"
#include "document/QBRGSDoc.h"
#include "importer/JKVImportSelector.h"
#include "importer/JKVReader.h"
#include "importer/JKVRecordSet.h"
#include "importer/JKVViews.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MdiChild.h"
#include "platform/ui/UiServices.h"

#include <stdexcept>

namespace importer {
namespace {

void OpenDocument(CQBRGSApp& app, const JKVData& data, const JKVBaseView& node)
{
    boost::shared_ptr<logger::RecordSet> recordSet = CreateRecordSetFromView(data, node);
    platform::DocTemplate* documents = app.Template2D();
    // A dynamic_cast of nullptr yields nullptr, so a missing 2D template and a document of another
    // type both end at the throw below.
    auto* document = dynamic_cast<CQBRGSDoc*>(documents ? documents->CreateNewDocument() : nullptr);
    if (!document)
        throw std::runtime_error("Cannot create a document");
    document->SetTitle(QString::fromStdWString(node.GetDisplayText()));
    document->AttachRecordSet(std::move(recordSet));
    platform::MdiChild* frame = documents->CreateNewFrame(*document);
    // A document whose frame could not be made is removed from the template before the throw, so
    // no document without a window is left.
    if (!frame) {
        documents->RemoveDocument(document);
        throw std::runtime_error("Cannot open a window");
    }
    documents->InitialUpdateFrame(*frame, *document);
}

} // namespace

void ImportJkvLog(CQBRGSApp& app)
{
    platform::FileDialogOptions options;
    options.filter = "JKV files (*.jkv);;All files (*)";
    options.defaultSuffix = "jkv";
    const std::optional<std::string> path = platform::uiServices().openFileName(options);
    if (!path)
        return;

    try {
        const JKVData data = ReadJKVFile(StringToWString(*path));
        CJKVImportSelector selector(app.MainFrame(), data);
        // Cancelling the selector imports nothing and is not treated as a failure.
        if (selector.DoModal() != platform::Dialog::IdOk)
            return;
        for (const auto& node : selector.Chosen())
            OpenDocument(app, data, *node);
    } catch (const std::exception& failure) {
        app.eventsLog.AddError(L"Import", L"JKV import of " + StringToWString(*path) +
                                              L" failed: " + StringToWString(failure.what()));
        platform::uiServices().messageBox("The JKV log " + *path + " could not be imported: " + failure.what() + ".",
                                          "JKV Import", platform::BoxButtons::Ok, platform::BoxIcon::Warning);
    }
}

} // namespace importer
