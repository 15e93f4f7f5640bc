#include "tests/dialogs/DialogTestEnv.h"

#include <QDir>
#include <QPixmap>

namespace dialogtest {

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QByteArray folder = qgetenv("QBRGS_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    widget.adjustSize();
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

} // namespace dialogtest
