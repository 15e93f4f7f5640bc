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

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace dialogtest
