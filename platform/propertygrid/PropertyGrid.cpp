/*
 * Shows named properties in a two-column tree, grouped under bold shaded band rows, with the
 * selected row's name and description in a label below, both in a vertical splitter. Groups and
 * their rows are kept in groups_ apart from the tree, so the same items can be moved: normal mode
 * hangs rows under their bands, while alphabetic mode takes the bands out and lists every row at
 * top level sorted by name. Boolean values show as a check box plus True/False text, others as
 * plain text. Each group's expanded flag is kept apart from its band so it survives switching
 * modes.
 */
#include "platform/propertygrid/PropertyGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

// Role on column 0 holding the row's description text.
constexpr int descriptionRole = Qt::UserRole + 1;
// Set on the value of a boolean item.
constexpr int booleanRole = Qt::UserRole + 2;

// Edits values only, never names. Updates keep arriving while the user types into a value;
// the editor keeps what was typed rather than taking each new value.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Column 0 gets no editor, so names stay fixed even when an edit trigger fires on them.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return index.column() == 1 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The flag is set after the first fill, so values arriving while the editor stays open do
        // not overwrite what the user typed; each new editor starts without it.
        if (editor->property(filledProperty).toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty(filledProperty, true);
    }

private:
    static constexpr const char* filledProperty = "qbrgsFilled";
};

bool IsBoolean(const QTreeWidgetItem& row)
{
    // Rows without the role read as false, so bands count as non-boolean.
    return row.data(1, booleanRole).toBool();
}

} // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent)
{
    tree_ = new QTreeWidget;
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({"Property", "Value"});
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setItemDelegate(new ValueDelegate(tree_));
    // Typing starts editing a value; boolean rows are checkable rather than editable, so for them
    // only the check box changes.
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Names as wide as they need, values the rest; a small indentation leaves a narrow
    // docked pane room for both.
    tree_->setIndentation(10);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    description_ = new QLabel;
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description_->setFrameShape(QFrame::StyledPanel);
    description_->setMargin(4);
    description_->setTextFormat(Qt::RichText);
    // At least three lines of text plus 10 pixels, and the splitter below may collapse neither
    // pane.
    description_->setMinimumHeight(description_->fontMetrics().lineSpacing() * 3 + 10);

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(tree_);
    splitter_->addWidget(description_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { ShowDescription(); });
    // The keyboard edits or toggles the value of the current item, whichever column was
    // clicked; the view stays where it is, so a narrow pane keeps the names in sight.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Only a selectable row's name cell is redirected; bands lack ItemIsSelectable, and once
        // the value cell is current this handler returns, so setting it again below does not
        // recurse.
        if (current.column() != 0 || !(current.flags() & Qt::ItemIsSelectable))
            return;
        QScrollBar* sideways = tree_->horizontalScrollBar();
        const int position = sideways->value();
        // NoUpdate moves only the current index and leaves the selection alone; the sideways
        // position is then put back so the move does not scroll the names away.
        tree_->selectionModel()->setCurrentIndex(current.siblingAtColumn(1), QItemSelectionModel::NoUpdate);
        sideways->setValue(position);
    });
    // A flag the user toggles reads as it is checked.
    connect(tree_, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* row, int column) {
        // A user toggle changes only the check state, so the text is brought in line with it here.
        if (column == 1 && IsBoolean(*row))
            row->setText(1, row->checkState(1) == Qt::Checked ? "True" : "False");
    });
    // The user's own toggles count as the group's open state, for leaving alphabetic mode.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        for (Group& group : groups_)
            if (group.band == item)
                group.expanded = true;
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        for (Group& group : groups_)
            if (group.band == item)
                group.expanded = false;
    });
}

PropertyGrid::~PropertyGrid()
{
    // Items out of the tree in alphabetic mode are ours to delete.
    if (alphabetic_)
        SetAlphabeticMode(false);
}

int PropertyGrid::AddGroup(const QString& name)
{
    auto* band = new QTreeWidgetItem;
    band->setText(0, name);
    QFont bold = font();
    bold.setBold(true);
    band->setFont(0, bold);
    const QBrush shade = palette().brush(QPalette::Button);
    band->setBackground(0, shade);
    band->setBackground(1, shade);
    // Bands are only enabled: not selectable, editable or checkable, which the current-change
    // handler and ShowDescription rely on.
    band->setFlags(Qt::ItemIsEnabled);
    // Registered in alphabetic mode too, where the band stays out of the tree until normal mode
    // returns; a new group starts collapsed.
    groups_.push_back({band, {}, false});
    if (!alphabetic_) {
        tree_->addTopLevelItem(band);
        // setFirstColumnSpanned takes effect only for an item already in a tree, so it follows
        // addTopLevelItem.
        band->setFirstColumnSpanned(true);
        band->setExpanded(false);
    }
    return GroupCount() - 1;
}

int PropertyGrid::AddItem(int group, const QString& name, const QVariant& value, const QString& description)
{
    if (group < 0 || group >= GroupCount())
        return -1;
    auto* row = new QTreeWidgetItem;
    row->setText(0, name);
    row->setData(0, descriptionRole, description);
    // A bool value makes the row boolean for good: checkable instead of editable, and SetValue
    // later accepts only bools for it.
    const bool boolean = value.typeId() == QMetaType::Bool;
    row->setData(1, booleanRole, boolean);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable));
    ShowValue(*row, value);
    Group& owner = groups_[group];
    owner.items.push_back(row);
    if (alphabetic_) {
        // Going through normal mode and back re-sorts all rows with the new one among them,
        // keeping the current item.
        SetAlphabeticMode(false);
        SetAlphabeticMode(true);
    } else {
        owner.band->addChild(row);
    }
    return static_cast<int>(owner.items.size()) - 1;
}

int PropertyGrid::ItemCount(int group) const
{
    return group >= 0 && group < GroupCount() ? static_cast<int>(groups_[group].items.size()) : 0;
}

QString PropertyGrid::GroupName(int group) const
{
    return group >= 0 && group < GroupCount() ? groups_[group].band->text(0) : QString();
}

QTreeWidgetItem* PropertyGrid::ItemAt(int group, int item) const
{
    // Null for any out-of-range pair; the accessors below build on this and give empty values.
    if (group < 0 || group >= GroupCount() || item < 0 || item >= ItemCount(group))
        return nullptr;
    return groups_[group].items[item];
}

QString PropertyGrid::ItemName(int group, int item) const
{
    const QTreeWidgetItem* row = ItemAt(group, item);
    return row ? row->text(0) : QString();
}

QString PropertyGrid::ItemDescription(int group, int item) const
{
    const QTreeWidgetItem* row = ItemAt(group, item);
    return row ? row->data(0, descriptionRole).toString() : QString();
}

void PropertyGrid::ShowValue(QTreeWidgetItem& row, const QVariant& value)
{
    if (IsBoolean(row)) {
        // Both check state and text are set, so ValueText reads True or False for boolean rows.
        row.setData(1, Qt::CheckStateRole, value.toBool() ? Qt::Checked : Qt::Unchecked);
        row.setText(1, value.toBool() ? "True" : "False");
    } else {
        row.setText(1, value.toString());
    }
}

void PropertyGrid::SetValue(int group, int item, const QVariant& value)
{
    QTreeWidgetItem* row = ItemAt(group, item);
    if (!row)
        return;
    const bool isBool = value.typeId() == QMetaType::Bool;
    // Mismatched types are ignored: a boolean row takes only bools, any other row only strings, so
    // for example an int sent to a text row changes nothing.
    if (IsBoolean(*row) != isBool || (!isBool && value.typeId() != QMetaType::QString))
        return;
    ShowValue(*row, value);
}

QVariant PropertyGrid::Value(int group, int item) const
{
    const QTreeWidgetItem* row = ItemAt(group, item);
    if (!row)
        return {};
    // Boolean rows report the check box, others whatever text was last shown or typed.
    if (IsBoolean(*row))
        return row->checkState(1) == Qt::Checked;
    return row->text(1);
}

QString PropertyGrid::ValueText(int group, int item) const
{
    const QTreeWidgetItem* row = ItemAt(group, item);
    return row ? row->text(1) : QString();
}

void PropertyGrid::Expand(int group, bool expand)
{
    if (group < 0 || group >= GroupCount())
        return;
    groups_[group].expanded = expand;
    // In alphabetic mode only the flag changes; the band gets it when normal mode returns.
    if (!alphabetic_)
        groups_[group].band->setExpanded(expand);
}

void PropertyGrid::ExpandAll(bool expand)
{
    for (int group = 0; group < GroupCount(); ++group)
        Expand(group, expand);
}

bool PropertyGrid::IsExpanded(int group) const
{
    return group >= 0 && group < GroupCount() && groups_[group].expanded;
}

int PropertyGrid::WidthShowing(const QStringList& values) const
{
    const QFontMetrics metrics(tree_->font());
    // The item delegate keeps the focus frame's margin and one pixel free on each side of a text.
    const int margins = 2 * (tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1);
    int names = 0;
    for (const Group& group : groups_)
        for (const QTreeWidgetItem* row : group.items)
            names = std::max(names, metrics.horizontalAdvance(row->text(0)));
    int widest = 0;
    for (const QString& value : values)
        widest = std::max(widest, metrics.horizontalAdvance(value));
    // Items sit one level in, below the decorated root.
    const int indentation = 2 * tree_->indentation();
    const int scrollBar = tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree_);
    // Frame on both sides, indentation, then names and values each with their margins, plus room
    // for a vertical bar; for example frame 1, indentation 10, names 80, margins 6, widest 50 and
    // bar 16 give 2+20+80+6+50+6+16 = 180.
    return 2 * tree_->frameWidth() + indentation + names + margins + widest + margins + scrollBar;
}

void PropertyGrid::SetAlphabeticMode(bool on)
{
    if (on == alphabetic_)
        return;
    // Remembered so it can be made current again once the items are back in the tree.
    QTreeWidgetItem* selected = tree_->currentItem();
    if (on) {
        std::vector<QTreeWidgetItem*> rows;
        for (Group& group : groups_) {
            // The flag is saved and written back around taking the band out, so any expand or
            // collapse signal raised by the move does not change the group's recorded state.
            const bool expanded = group.expanded;
            group.band->takeChildren();
            tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(group.band));
            group.expanded = expanded;
            rows.insert(rows.end(), group.items.begin(), group.items.end());
        }
        // stable_sort keeps rows with equal names in group order; the comparison follows the
        // user's locale.
        std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
        });
        for (QTreeWidgetItem* row : rows)
            tree_->addTopLevelItem(row);
    } else {
        // Empties the tree without deleting anything: every item is still reachable through
        // groups_.
        while (tree_->topLevelItemCount() > 0)
            tree_->takeTopLevelItem(0);
        for (Group& group : groups_) {
            const bool expanded = group.expanded;
            tree_->addTopLevelItem(group.band);
            group.band->setFirstColumnSpanned(true);
            for (QTreeWidgetItem* row : group.items)
                group.band->addChild(row);
            // Expanded only after the band is in the tree with its rows; the flag is written again
            // since setExpanded can raise signals that the handlers above record.
            group.band->setExpanded(expanded);
            group.expanded = expanded;
        }
    }
    alphabetic_ = on;
    // Restored only when that item is in the tree again; in alphabetic mode the bands are not.
    if (selected && selected->treeWidget() == tree_)
        tree_->setCurrentItem(selected);
}

void PropertyGrid::Select(int group, int item)
{
    QTreeWidgetItem* row = ItemAt(group, item);
    // Indices that give no row in the tree clear the selection instead of leaving an old row
    // selected.
    if (row && row->treeWidget() == tree_)
        tree_->setCurrentItem(row);
    else
        tree_->clearSelection();
    // Called directly because setting the same current item or clearing an empty selection may
    // raise no itemSelectionChanged.
    ShowDescription();
}

void PropertyGrid::ShowDescription()
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty()) {
        description_->clear();
        return;
    }
    const QTreeWidgetItem* row = selected.front();
    // Both parts are HTML-escaped because the label renders rich text; the name shows bold on its
    // own line.
    description_->setText(QStringLiteral("<b>%1</b><br>%2")
                              .arg(row->text(0).toHtmlEscaped(), row->data(0, descriptionRole).toString().toHtmlEscaped()));
}

QString PropertyGrid::DescriptionText() const
{
    // Gives the label's rich text with its markup, not the plain description.
    return description_->text();
}

} // namespace platform
