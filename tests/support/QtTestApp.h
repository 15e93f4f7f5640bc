#pragma once

#include "tests/support/TempConfigHome.h"

#include <QApplication>

namespace testsupport {

// The one QApplication of a widget test program (QT_QPA_PLATFORM=offscreen under ctest),
// made on first use and kept to the end. Its settings home is a temporary folder for the
// whole program: QSettings fixes its folder at first use, so a per-test home would not
// take. Header-only, so test programs without Qt never see it.
inline QApplication& QtTestApp()
{
    static TempConfigHome home;
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "qbrgs-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QCoreApplication::setApplicationName(QStringLiteral("QBR-GS"));
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace testsupport
