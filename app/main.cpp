#include "app/QBRGSApp.h"
#include "platform/framework/QtUiServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication::setStyle("Fusion");
    QApplication application(argc, argv);
    platform::QtUiServices uiServices;
    platform::setUiServices(&uiServices);

    int result = 1;
    {
        CQBRGSApp app;
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        if (app.InitInstance(arguments))
            result = QApplication::exec();
        app.ExitInstance();
    }
    platform::setUiServices(nullptr);
    return result;
}
