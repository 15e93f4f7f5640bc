#pragma once

// The property grid of the panes: groups of named values with a description each, on a
// QTreeWidget. Groups show as a shaded band with a bold name; an item's value is a text or a
// boolean (shown as a check box and "True"/"False"). The alphabetic mode lists every item by
// name without groups; leaving it restores the order of insertion and each group's open state,
// and values and expansion set meanwhile are kept. Under the tree a description area shows the
// selected item's name and description.
//
//     platform::PropertyGrid grid;
//     const int gps = grid.AddGroup("GPS");
//     grid.AddItem(gps, "Szerokość", QString("0,0000E"), "Szerokość geograficzna w stopniach");
//     grid.AddItem(gps, "Dane ważne", false, "Informuje o poprawności wskazań");
//     grid.SetValue(gps, 0, QString("50.12345°"));
//     grid.Expand(gps);
//
// Items are addressed by group index and item index, both in order of insertion. The user
// may type into a text value (double click, a click on the selected value, F2 or any key) and
// toggle a flag; nothing is told of it, and what the user set shows until the next SetValue of
// that item. Names are not editable.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <vector>

class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

class PropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);
    ~PropertyGrid() override;

    // Returns the new group's index; groups start collapsed.
    int AddGroup(const QString& name);
    // value is a QString or a bool; returns the item's index in its group, or -1 when there
    // is no such group.
    int AddItem(int group, const QString& name, const QVariant& value, const QString& description);

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    int ItemCount(int group) const;
    QString GroupName(int group) const;
    QString ItemName(int group, int item) const;
    QString ItemDescription(int group, int item) const;

    // A bool stays a bool and a text a text; anything else is ignored, as is an unknown index.
    // An editor open on the item keeps what the user is typing.
    void SetValue(int group, int item, const QVariant& value);
    // What was set last, by SetValue or by the user.
    QVariant Value(int group, int item) const;
    // What the value column shows.
    QString ValueText(int group, int item) const;

    void Expand(int group, bool expand = true);
    void ExpandAll(bool expand = true);
    bool IsExpanded(int group) const;

    // The width at which every item's name and each of values show whole side by side, with
    // all groups open (and so the vertical scroll bar up).
    int WidthShowing(const QStringList& values) const;

    void SetAlphabeticMode(bool on);
    bool IsAlphabeticMode() const { return alphabetic_; }

    // Selects the item (or nothing with -1) and shows its description.
    void Select(int group, int item);
    QString DescriptionText() const;

    QTreeWidget& Tree() const { return *tree_; }

private:
    struct Group {
        QTreeWidgetItem* band;
        std::vector<QTreeWidgetItem*> items;
        bool expanded = false;
    };

    QTreeWidgetItem* ItemAt(int group, int item) const;
    void ShowValue(QTreeWidgetItem& row, const QVariant& value);
    void ShowDescription();

    QTreeWidget* tree_;
    QLabel* description_;
    QSplitter* splitter_;
    std::vector<Group> groups_;
    bool alphabetic_ = false;
};

} // namespace platform
