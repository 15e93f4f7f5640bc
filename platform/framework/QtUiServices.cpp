/*
 * Implements the UI services with Qt widgets, each dialog parented to the active window.
 * messageBox maps the neutral icon and button set to a QMessageBox, runs it modally and maps the
 * clicked button back to a BoxAnswer, with a fixed answer when the box is closed without a button.
 * The file dialogs and the colour chooser return nullopt on cancel, and balloonTip builds escaped
 * rich text for BalloonTip::Show.
 */
#include "platform/framework/QtUiServices.h"

#include "platform/framework/BalloonTip.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {

// None, and any value the cases do not name, fall through to NoIcon.
QMessageBox::Icon toQtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The order of a list of these is both the order the buttons are added in and the order answers
// are looked up in.
struct ButtonChoice {
    QMessageBox::StandardButton button;
    BoxAnswer answer;
};

// A value no case names falls back to a single Ok button.
std::vector<ButtonChoice> choicesFor(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::Ok: return {{QMessageBox::Ok, BoxAnswer::Ok}};
    case BoxButtons::OkCancel: return {{QMessageBox::Ok, BoxAnswer::Ok}, {QMessageBox::Cancel, BoxAnswer::Cancel}};
    case BoxButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, BoxAnswer::Abort}, {QMessageBox::Retry, BoxAnswer::Retry},
                {QMessageBox::Ignore, BoxAnswer::Ignore}};
    case BoxButtons::YesNo: return {{QMessageBox::Yes, BoxAnswer::Yes}, {QMessageBox::No, BoxAnswer::No}};
    case BoxButtons::YesNoCancel:
        return {{QMessageBox::Yes, BoxAnswer::Yes}, {QMessageBox::No, BoxAnswer::No},
                {QMessageBox::Cancel, BoxAnswer::Cancel}};
    case BoxButtons::RetryCancel:
        return {{QMessageBox::Retry, BoxAnswer::Retry}, {QMessageBox::Cancel, BoxAnswer::Cancel}};
    }
    return {{QMessageBox::Ok, BoxAnswer::Ok}};
}

// Only the three AbortRetryIgnore answers have texts; the & marks the mnemonic letter. Other
// answers get an empty string, and the only caller asks just for those three.
QString orderedButtonText(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Abort: return QStringLiteral("&Abort");
    case BoxAnswer::Retry: return QStringLiteral("&Retry");
    case BoxAnswer::Ignore: return QStringLiteral("&Ignore");
    default: break;
    }
    return QString();
}

// Empty options, passed in the options argument of getOpenFileName.
QFileDialog::Options noOptions() { return {}; }

} // namespace

BoxAnswer QtUiServices::messageBox(const std::string& text, const std::string& caption,
                                   BoxButtons buttons, BoxIcon icon)
{
    QMessageBox box(toQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // Texts carry file names and device replies: never let them be taken for markup.
    box.setTextFormat(Qt::PlainText);
    const auto choices = choicesFor(buttons);
    // Standard buttons are laid out by their role, which puts Abort last; buttons of one role
    // keep the order they were added in, so this box reads Abort, Retry, Ignore as on Windows.
    const bool keepOrder = buttons == BoxButtons::AbortRetryIgnore;
    // added[i] is the button made for choices[i]; the shared index links a click back to its
    // answer.
    std::vector<QAbstractButton*> added;
    for (const auto& choice : choices) {
        if (keepOrder)
            added.push_back(box.addButton(orderedButtonText(choice.answer), QMessageBox::ActionRole));
        else
            added.push_back(box.addButton(choice.button));
    }
    box.exec();
    // clickedButton is compared with each added button in turn; the first match gives the answer.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (box.clickedButton() == added[i])
            return choices[i].answer;
    // Closed with Esc or the close box: the box's escape answer, as a Windows box gives.
    if (buttons == BoxButtons::AbortRetryIgnore)
        return BoxAnswer::Ignore;
    if (buttons == BoxButtons::YesNo)
        return BoxAnswer::No;
    // A one-button box answers Ok; OkCancel, YesNoCancel and RetryCancel answer Cancel.
    return choices.size() > 1 ? BoxAnswer::Cancel : BoxAnswer::Ok;
}

std::optional<std::string> QtUiServices::openFileName(const FileDialogOptions& options)
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                      QString::fromStdString(options.title),
                                                      QString::fromStdString(options.initialPath),
                                                      QString::fromStdString(options.filter), nullptr,
                                                      noOptions());
    // An empty path is what the dialog returns on cancel.
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtUiServices::saveFileName(const FileDialogOptions& options)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(options.title),
                       QString::fromStdString(options.initialPath), QString::fromStdString(options.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added only when the typed name has none; an empty string adds nothing.
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultSuffix));
    // Rejected, or accepted with nothing selected, both give nullopt; otherwise the first selected
    // file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

// The kind is ignored: every icon gives the same system beep.
void QtUiServices::beep(BoxIcon)
{
    QApplication::beep();
}

std::optional<std::uint32_t> QtUiServices::chooseColor(std::uint32_t initialRgb)
{
    // Colours travel as 0xRRGGBB: the top byte of initialRgb is masked off going in and the alpha
    // byte of the result coming out, so 0x12345678 opens the dialog at 0x345678.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(initialRgb & 0xFFFFFFu), QApplication::activeWindow());
    // An invalid colour is what the dialog returns on cancel.
    if (!chosen.isValid())
        return std::nullopt;
    return std::uint32_t(chosen.rgb() & 0xFFFFFFu);
}

void QtUiServices::balloonTip(QWidget* anchor, const std::string& title, const std::string& text, BoxIcon icon)
{
    if (!anchor)
        return;
    // Error and Warning put a mark before the title; every other icon puts none.
    const char* mark = icon == BoxIcon::Error ? "\u2716 " : icon == BoxIcon::Warning ? "\u26A0 " : "";
    // The texts may carry numbers the user typed: plain text, never markup.
    const QString body = QStringLiteral("<p style='white-space:pre'><b>%1%2</b><br>%3</p>")
                             .arg(QString::fromUtf8(mark), QString::fromStdString(title).toHtmlEscaped(),
                                  QString::fromStdString(text).toHtmlEscaped().replace('\n', "<br>"));
    BalloonTip::Show(anchor, body);
}

} // namespace platform
