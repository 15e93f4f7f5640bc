/*
 * Holds the screenshot helper and the check that a button or line edit, as laid out, has room for
 * its whole text plus one average character on each side.
 */
#include "tests/dialogs/DialogTestEnv.h"

#include <QDir>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

namespace dialogtest {

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QByteArray folder = qgetenv("QBRGS_SCREENSHOTS");
    // Without QBRGS_SCREENSHOTS set, no picture is taken.
    if (folder.isEmpty())
        return;
    widget.adjustSize();
    // Events are processed after the resize so the layout has settled before the widget is
    // grabbed.
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

bool ShowsTextWhole(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The button's style gives the rect available for its text, inside the frame and padding.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    return contents.width() >= metrics.horizontalAdvance(button->text()) + 2 * metrics.averageCharWidth();
}

bool ShowsTextWhole(QLineEdit* edit)
{
    const QFontMetrics metrics = edit->fontMetrics();
    // The edit's text margins are taken off its contents width before comparing it with the text
    // width.
    return edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right()
        >= metrics.horizontalAdvance(edit->text()) + 2 * metrics.averageCharWidth();
}

} // namespace dialogtest
