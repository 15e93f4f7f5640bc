#include "tests/app/TestApplication.h"
#include "tests/support/QtTestApp.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace apptest {

Environment::Environment()
{
    testsupport::QtTestApp();
    // The framework keeps its recent files and window layout in the program's one settings
    // home: what an earlier test opened, closed or resized must not shape this one.
    QSettings(QStringLiteral("Vormhold"), QStringLiteral("QBR-GS")).clear();
    setenv("QBRGS_SERIAL_DIR", serialFolder.path().c_str(), 1);
}

Environment::~Environment()
{
    autopilot.Stop();
    unsetenv("QBRGS_SERIAL_DIR");
}

void Environment::StartAutopilot(double hz)
{
    autopilot.SetCommandHandler(commands.Handler());
    autopilot.SetTelemetrySource(telemetry.Source());
    autopilot.SetTelemetryRate(hz);
    if (!autopilot.Start(4))
        ADD_FAILURE() << "the simulated autopilot did not start";
}

std::unique_ptr<CQBRGSApp> Environment::StartApp(const QStringList& arguments)
{
    if (!CQBRGSApp::ProbeOpenGL())
        ui.answerNextBox(platform::BoxAnswer::Ok);
    auto app = std::make_unique<CQBRGSApp>();
    if (!app->InitInstance(arguments))
        ADD_FAILURE() << "start-up failed";
    ui.boxes.clear();
    return app;
}

} // namespace apptest
