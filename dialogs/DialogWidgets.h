#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;

// Controls of the configuration dialogs, each named by its resource number.
namespace dialogs {

// A push button that is never the default: Enter in an edit must not write to the autopilot.
QPushButton* Button(QWidget* parent, int id, const QString& text);
QLineEdit* Edit(QWidget* parent, int id, int widthChars = 9);
QLabel* Label(QWidget* parent, int id, const QString& text = {});
QProgressBar* Progress(QWidget* parent, int id, int minimum, int maximum);

// A report list: fixed columns (title, width) and one row per name in the first column.
QTreeWidget* ReportList(
    QWidget* parent, int id, const std::vector<std::pair<QString, int>>& columns, const QStringList& rows);
void SetCell(QTreeWidget* list, int row, int column, const QString& text);
QString Cell(const QTreeWidget* list, int row, int column);

// Repaints a progress bar at once: the request loops block the event loop on purpose.
void ShowProgress(QProgressBar* bar, int value);

} // namespace dialogs
