#include "dialogs/DialogWidgets.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace dialogs {

namespace {

    template <class W> W* Named(W* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }

} // namespace

QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = Named(new QPushButton(text, parent), id);
    button->setAutoDefault(false);
    button->setDefault(false);
    // The style's hint leaves a long text hardly a pixel beside the frame, where it reads as
    // cut ("Zapisz offset i wzmocn. akcelerometrów"): keep two characters' room on each side.
    const QFontMetrics metrics = button->fontMetrics();
    button->setMinimumWidth(
        std::max(button->sizeHint().width(), metrics.horizontalAdvance(text) + 4 * metrics.averageCharWidth()));
    return button;
}

QLineEdit* Edit(QWidget* parent, int id, int widthChars)
{
    auto* edit = Named(new QLineEdit(parent), id);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
    return edit;
}

QLabel* Label(QWidget* parent, int id, const QString& text)
{
    return Named(new QLabel(text, parent), id);
}

QProgressBar* Progress(QWidget* parent, int id, int minimum, int maximum)
{
    auto* bar = Named(new QProgressBar(parent), id);
    bar->setRange(minimum, maximum);
    bar->setValue(minimum);
    bar->setTextVisible(false);
    return bar;
}

QTreeWidget* ReportList(
    QWidget* parent, int id, const std::vector<std::pair<QString, int>>& columns, const QStringList& rows)
{
    auto* list = Named(new QTreeWidget(parent), id);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const auto& column : columns)
        titles << column.first;
    list->setHeaderLabels(titles);
    // The widths were given in pixels of a smaller font; scale them to ours, and never below
    // what the title needs.
    const double scale = std::max(1.0, list->fontMetrics().averageCharWidth() / 5.0);
    int total = 0;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const auto& [title, given] = columns[static_cast<std::size_t>(c)];
        const int width = std::max(static_cast<int>(given * scale), list->fontMetrics().horizontalAdvance(title) + 16);
        list->setColumnWidth(c, width);
        total += width;
    }
    list->header()->setStretchLastSection(false);
    for (const QString& row : rows) {
        auto* item = new QTreeWidgetItem(list, QStringList{row});
        for (int c = 1; c < static_cast<int>(columns.size()); ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    list->setMinimumWidth(total + list->verticalScrollBar()->sizeHint().width() + 4);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short fixed lists show all their rows and no more.
    if (rows.size() <= 20) {
        const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
        list->setFixedHeight(list->header()->sizeHint().height() + rowHeight * static_cast<int>(rows.size())
            + 2 * list->frameWidth() + 2);
    }
    return list;
}

void SetCell(QTreeWidget* list, int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = list->topLevelItem(row))
        item->setText(column, text);
}

QString Cell(const QTreeWidget* list, int row, int column)
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

void ShowProgress(QProgressBar* bar, int value)
{
    // QProgressBar ignores values outside its range; Win32's bar clamps them.
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    bar->repaint();
}

} // namespace dialogs
