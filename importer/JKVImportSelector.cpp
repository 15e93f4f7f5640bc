#include "importer/JKVImportSelector.h"

#include "importer/JKVData.h"
#include "importer/JKVViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace importer {

CJKVImportSelector::CJKVImportSelector(QWidget* parent, const JKVData& data)
    : platform::Dialog(parent), data_(data)
{
    SetId(this, dialogId);
    setWindowTitle("JKV Import");
    // 314 x 324 dialog units of an 8-point font.
    resize(471, 527);

    tree_ = SetId(new QTreeWidget(this), treeId);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);

    auto* ok = SetId(new QPushButton("OK", this), IdOk);
    ok->setDefault(true);
    auto* cancel = SetId(new QPushButton("Cancel", this), IdCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
}

CJKVImportSelector::~CJKVImportSelector()
{
    // QTreeWidgetItem deletes its children recursively; a file may nest views deeply
    // enough to overflow the stack that way, so the items are taken apart first.
    QList<QTreeWidgetItem*> items;
    while (tree_->topLevelItemCount() > 0)
        items.append(tree_->takeTopLevelItem(0));
    for (qsizetype i = 0; i < items.size(); ++i)
        items.append(items[i]->takeChildren());
    qDeleteAll(items);
}

bool CJKVImportSelector::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    if (!rootItem_)
        InsertTree();
    return true;
}

void CJKVImportSelector::InsertTree()
{
    if (!data_.root)
        return;
    const QIcon icons[] = {style()->standardIcon(QStyle::SP_DriveHDIcon), style()->standardIcon(QStyle::SP_DirIcon),
                           style()->standardIcon(QStyle::SP_FileIcon)};
    // Pre-order with an explicit stack: children are pushed last first so they keep their
    // order under their item.
    std::vector<std::pair<std::shared_ptr<JKVBaseView>, QTreeWidgetItem*>> pending = {{data_.root, nullptr}};
    while (!pending.empty()) {
        auto [node, parentItem] = std::move(pending.back());
        pending.pop_back();
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdWString(node->GetDisplayText()));
        item->setIcon(0, icons[std::clamp(node->kind, 0, 2)]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        if (!parentItem)
            rootItem_ = item;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.emplace_back(*child, item);
        nodes_.emplace(item, std::move(node));
    }
    tree_->expandAll();
}

void CJKVImportSelector::OnDestroy()
{
    chosen_.clear();
    std::vector<QTreeWidgetItem*> pending;
    if (rootItem_)
        pending.push_back(rootItem_);
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (item->checkState(0) == Qt::Checked) {
            const auto node = nodes_.find(item);
            if (node != nodes_.end())
                chosen_.push_back(node->second);
        }
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    platform::Dialog::OnDestroy();
}

} // namespace importer
