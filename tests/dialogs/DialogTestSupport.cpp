/*
 * Helpers for dialog tests: Screenshot saves a widget image only when QBRGS_SCREENSHOTS names a
 * folder, after pending events run, and Choose sets a combo entry and then emits activated, as a
 * user's pick would.
 */
#include "tests/dialogs/DialogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include <cstdlib>

namespace dialogtest {

void Screenshot(QWidget& widget, const std::string& name)
{
    const char* folder = std::getenv("QBRGS_SCREENSHOTS");
    if (folder == nullptr)
        return;
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QString::fromUtf8(folder)).filePath(QString::fromStdString(name) + ".png"));
}

void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace dialogtest
