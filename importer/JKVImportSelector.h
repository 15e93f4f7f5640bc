#pragma once

#include "platform/framework/Dialog.h"

#include <map>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace importer {

class JKVBaseView;
struct JKVData;

// "JKV Import" (dialog 348): the view tree of a read file, expanded, with a check box
// per node. Whatever closes the dialog, the ticked nodes are collected in tree order (a
// node before its children); a ticked parent and a ticked child are both chosen.
class CJKVImportSelector : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int dialogId = 348;
    static constexpr int treeId = 1353;
    // Levels of the tree shown expanded when the dialog opens.
    static constexpr int expandedLevels = 64;

    CJKVImportSelector(QWidget* parent, const JKVData& data);
    ~CJKVImportSelector() override;

    const std::vector<std::shared_ptr<JKVBaseView>>& Chosen() const { return chosen_; }
    QTreeWidget& Tree() const { return *tree_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void InsertTree();

    const JKVData& data_;
    QTreeWidget* tree_;
    QTreeWidgetItem* rootItem_ = nullptr;
    std::map<QTreeWidgetItem*, std::shared_ptr<JKVBaseView>> nodes_;
    std::vector<std::shared_ptr<JKVBaseView>> chosen_;
};

} // namespace importer
