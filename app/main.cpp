/*
 * Sets the Fusion style, builds the QApplication, installs the Qt UI services and routes
 * DebugStream lines to a Qt logging category. It then runs the application object through
 * InitInstance, the event loop and ExitInstance.
 */
#include "app/QBRGSApp.h"
#include "core/DebugStream.h"
#include "platform/framework/QtUiServices.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(traceLog, "qbrgs.trace", QtWarningMsg)

int main(int argc, char** argv)
{
    QApplication::setStyle("Fusion");
    QApplication application(argc, argv);
    platform::QtUiServices uiServices;
    platform::setUiServices(&uiServices);
    // The link's and the application's trace lines, off unless QT_LOGGING_RULES turns them on.
    DebugStream::SetSink([](const std::wstring& line) { qCDebug(traceLog).noquote() << QString::fromStdWString(line); });

    int result = 1;
    {
        // Scoped so the application's destructor runs before the sink and UI services are cleared.
        CQBRGSApp app;
        QStringList arguments = QApplication::arguments();
        // Drops the program path, so only file arguments reach the document manager.
        arguments.removeFirst();
        if (app.InitInstance(arguments))
            result = QApplication::exec();
        // Runs even when start-up fails, so the settings are still saved.
        app.ExitInstance();
    }
    DebugStream::SetSink(nullptr);
    platform::setUiServices(nullptr);
    return result;
}
