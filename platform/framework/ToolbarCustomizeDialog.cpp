/*
 * Lists a toolbar's command buttons as checkable rows, each row carrying its QAction under a
 * private item role, with the check mirroring whether the action is visible now. Reset only
 * re-checks every row; nothing reaches the toolbar until OK, when accept walks the rows and sets
 * each action's visibility from its check, so Cancel leaves the toolbar as it was.
 */
#include "platform/framework/ToolbarCustomizeDialog.h"

#include "platform/framework/Command.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace platform {

namespace {

// Item role holding the row's action, placed above Qt::UserRole so it cannot clash with Qt's own
// roles.
constexpr int actionRole = Qt::UserRole + 1;

QAction* ActionOf(const QListWidgetItem* item)
{
    // Null when the stored object is not a QAction; accept skips such rows.
    return qobject_cast<QAction*>(item->data(actionRole).value<QObject*>());
}

} // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(QToolBar& toolbar, QWidget* parent)
    : QDialog(parent), toolbar_(toolbar)
{
    setWindowTitle(QStringLiteral("Customize"));
    list_ = new QListWidget(this);
    list_->setIconSize(QSize(16, 16));
    list_->setMinimumSize(320, 280);
    for (QAction* action : toolbar_.actions()) {
        // Actions for which CommandOf gives nothing get no row, so accept never changes their
        // visibility.
        if (!CommandOf(*action))
            continue;
        // An action without text is listed by its tooltip instead.
        const QString text = action->text().isEmpty() ? action->toolTip() : action->text();
        auto* item = new QListWidgetItem(action->icon(), text, list_);
        item->setData(actionRole, QVariant::fromValue<QObject*>(action));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset = buttons->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, &ToolbarCustomizeDialog::Reset);
    connect(buttons, &QDialogButtonBox::accepted, this, &ToolbarCustomizeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ToolbarCustomizeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Buttons of the \"%1\" toolbar:").arg(toolbar_.windowTitle()), this));
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
}

void ToolbarCustomizeDialog::Reset()
{
    // Only the checks change here; the toolbar still waits for OK.
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setCheckState(Qt::Checked);
}

void ToolbarCustomizeDialog::accept()
{
    for (int row = 0; row < list_->count(); ++row)
        if (QAction* action = ActionOf(list_->item(row)))
            action->setVisible(list_->item(row)->checkState() == Qt::Checked);
    QDialog::accept();
}

} // namespace platform
