/*
 * Implements a dialog base on QDialog whose controls are looked up by an object name that holds
 * their decimal number. It also provides data-exchange helpers that copy member values into those
 * controls or read them back. The first non-spontaneous show wires the OK and Cancel buttons and
 * calls OnInitDialog, which loads members into the controls. accept and reject are routed to OnOK
 * and OnCancel. OnOK calls UpdateData(true), where a refused value throws DataExchange::Failed and
 * keeps the dialog open. done() runs OnDestroy once per showing and clears the init flag, so the
 * next show initialises again.
 */
#include "platform/framework/Dialog.h"

#include "platform/ui/UiServices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QShowEvent>

namespace platform {

namespace {

// QtWarningMsg turns off debug and info output for this category by default, so only the
// missing-control warnings below appear.
Q_LOGGING_CATEGORY(dialogLog, "qbrgs.framework.dialog", QtWarningMsg)

constexpr const char* standardButtonProperty = "qbrgsStandardButton";

// The five control types do not inherit from each other, so the order of the casts does not
// matter. A null control gives an empty string, and any other widget gives its window title.
QString ControlText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return control ? control->windowTitle() : QString();
}

// None of these setters emits a user-edit signal (textEdited, activated, clicked).
void SetControlText(QWidget* control, const QString& value)
{
    // A null control is ignored. On a non-editable combo box, setCurrentText selects the matching
    // item if there is one.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
    else if (control)
        control->setWindowTitle(value);
}

// Returns null and logs the id and the dialog's class name both when no child has that name and
// when the child is of another type, because the qobject_cast then fails.
template <class W>
W* Control(const Dialog& dialog, int id, const char* what)
{
    W* control = dialog.Item<W>(id);
    if (!control)
        qCWarning(dialogLog) << "no" << what << "with id" << id << "in" << dialog.metaObject()->className();
    return control;
}

} // namespace

Dialog::Dialog(QWidget* parent) : QDialog(parent)
{
}

Dialog::~Dialog() = default;

int Dialog::DoModal()
{
    return exec();
}

void Dialog::EndDialog(int result)
{
    done(result);
}

// findChild searches recursively, so controls placed inside nested container widgets are found as
// well.
QWidget* Dialog::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    SetControlText(GetDlgItem(id), text);
}

QString Dialog::GetDlgItemText(int id) const
{
    return ControlText(GetDlgItem(id));
}

// Members exchanged before the refused control keep their new values, because each helper assigns
// as it goes.
bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const DataExchange::Failed&) {
        return false;
    }
    return true;
}

// destroyed_ starts true, so a done() before any showing skips OnDestroy. QDialog::done runs last,
// so the widgets still exist inside OnDestroy.
void Dialog::done(int result)
{
    if (!destroyed_) {
        destroyed_ = true;
        OnDestroy();
    }
    initialised_ = false;
    QDialog::done(result);
}

// Enter on the default button also arrives here, so OnOK decides whether the dialog ends.
void Dialog::accept()
{
    OnOK();
}

void Dialog::reject()
{
    OnCancel();
}

bool Dialog::OnInitDialog()
{
    // Pushes the member values into the controls.
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IdOk);
}

void Dialog::OnCancel()
{
    EndDialog(IdCancel);
}

void Dialog::OnDestroy()
{
}

void Dialog::DoDataExchange(DataExchange&)
{
}

// If the id names an editable combo box, its inner line edit is used; a non-editable combo has
// none, so a warning is logged. textEdited fires only on typing, not on setText. The connection's
// context is this dialog, so it ends when the dialog is destroyed.
void Dialog::OnEditChange(int id, std::function<void()> handler)
{
    QLineEdit* edit = Item<QLineEdit>(id);
    if (!edit)
        if (auto* combo = Item<QComboBox>(id))
            edit = combo->lineEdit();
    if (!edit) {
        qCWarning(dialogLog) << "no edit with id" << id << "in" << metaObject()->className();
        return;
    }
    connect(edit, &QLineEdit::textEdited, this, [handler = std::move(handler)] { handler(); });
}

void Dialog::OnSelChange(int id, std::function<void()> handler)
{
    // activated fires on a user choice only, unlike currentIndexChanged.
    if (auto* combo = Control<QComboBox>(*this, id, "combo box"))
        connect(combo, &QComboBox::activated, this, [handler = std::move(handler)] { handler(); });
}

void Dialog::OnClicked(int id, std::function<void()> handler)
{
    if (auto* button = Control<QAbstractButton>(*this, id, "button"))
        connect(button, &QAbstractButton::clicked, this, [handler = std::move(handler)] { handler(); });
}

void Dialog::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, for example when the window is restored.
    // initialised_ stops a second init until done() clears it.
    if (!initialised_ && !event->spontaneous()) {
        initialised_ = true;
        destroyed_ = false;
        ConnectStandardButtons();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void Dialog::ConnectStandardButtons()
{
    for (const int id : {IdOk, IdCancel}) {
        auto* button = Item<QAbstractButton>(id);
        // The property marks a button as already wired. Without it, a second showing would connect
        // again and one click would call OnOK twice.
        if (!button || button->property(standardButtonProperty).toBool())
            continue;
        button->setProperty(standardButtonProperty, true);
        if (id == IdOk)
            connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
        else
            connect(button, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    }
}

void DataExchange::Fail(int id, const QString& message)
{
    // Selecting the line edit's text means the user's next keystrokes replace the refused value.
    uiServices().messageBox(message.toStdString(), QCoreApplication::applicationName().toStdString(),
                            BoxButtons::Ok, BoxIcon::Warning);
    if (QWidget* control = dialog_.GetDlgItem(id)) {
        control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
    throw Failed{};
}

void DDX_Text(DataExchange& dx, int id, QString& value)
{
    // A missing control only logs a warning; the value is left untouched and the exchange goes on.
    QWidget* control = Control<QWidget>(dx.dialog(), id, "control");
    if (!control)
        return;
    if (dx.SaveAndValidate())
        value = ControlText(control);
    else
        SetControlText(control, value);
}

void DDX_Text(DataExchange& dx, int id, int& value)
{
    // Seeds the text with the current value so the load direction shows it. On save, " 42 " is
    // trimmed and parses to 42, while "4.2" or "" fails. Fail does not return, so value keeps its
    // old number.
    QString text = QString::number(value);
    DDX_Text(dx, id, text);
    if (!dx.SaveAndValidate())
        return;
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);   // QString parses in the C locale
    if (!ok)
        dx.Fail(id, QStringLiteral("Please enter an integer."));
    value = parsed;
}

void DDX_Text(DataExchange& dx, int id, double& value)
{
    // Fifteen significant digits show 0.1 as "0.1", not its long binary expansion.
    QString text = QString::number(value, 'g', 15);
    DDX_Text(dx, id, text);
    if (!dx.SaveAndValidate())
        return;
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok)
        dx.Fail(id, QStringLiteral("Please enter a number."));
    value = parsed;
}

void DDX_Check(DataExchange& dx, int id, int& value)
{
    auto* button = Control<QAbstractButton>(dx.dialog(), id, "button");
    if (!button)
        return;
    if (dx.SaveAndValidate())
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

void DDX_CBIndex(DataExchange& dx, int id, int& value)
{
    auto* combo = Control<QComboBox>(dx.dialog(), id, "combo box");
    if (!combo)
        return;
    if (dx.SaveAndValidate())
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

} // namespace platform
