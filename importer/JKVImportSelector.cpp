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
    // QTreeWidgetItem deletes its children recursively, and a file may nest views deeply
    // enough to overflow the stack that way. So the tree leaves the widget first, then is
    // taken apart from the bottom up, where each item's children are already childless.
    if (!rootItem_)
        return;
    // Collapsed first: every expanded item is an index the view would update on removal.
    tree_->collapseAll();
    tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(rootItem_));
    std::vector<QTreeWidgetItem*> items = {rootItem_};
    for (std::size_t i = 0; i < items.size(); ++i)
        for (int child = 0; child < items[i]->childCount(); ++child)
            items.push_back(items[i]->child(child));
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        qDeleteAll((*item)->takeChildren());
    delete rootItem_;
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
    // order under their item. The items are built apart from the widget and added at the
    // end, since each insertion into a shown tree walks up to the top: deep files would
    // take quadratic time.
    std::vector<std::pair<std::shared_ptr<JKVBaseView>, QTreeWidgetItem*>> pending = {{data_.root, nullptr}};
    while (!pending.empty()) {
        auto [node, parentItem] = std::move(pending.back());
        pending.pop_back();
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem;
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
    tree_->addTopLevelItem(rootItem_);
    // The tree view lays out expanded items recursively, so only the levels a real log has
    // open by themselves; deeper ones open on a click.
    tree_->expandToDepth(expandedLevels - 1);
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
