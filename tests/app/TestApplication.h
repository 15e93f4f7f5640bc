#pragma once

#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace apptest {

using testsupport::WaitUntil;

// Where a screenshot goes when QBRGS_SCREENSHOT_DIR names a folder; tests never need one.
inline void KeepScreenshot(const QImage& image, const char* name)
{
    if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR"))
        image.save(QString(folder) + "/" + name + ".png");
}

} // namespace apptest

#include "app/QBRGSApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempConfigHome.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"
#include "tools/autopilot-sim/SimTelemetry.h"

#include <memory>

namespace apptest {

// A private settings folder, the framework's recent files and window layout cleared, COM
// ports in a folder of their own (QBRGS_SERIAL_DIR), the scripted user, and the simulated
// autopilot ready to start on COM4.
class Environment {
public:
    Environment();
    ~Environment();

    // Starts the simulator on COM4 streaming at hz frames per second.
    void StartAutopilot(double hz);
    // A started application; the OpenGL notice, when there is no OpenGL, is answered and
    // forgotten.
    std::unique_ptr<CQBRGSApp> StartApp(const QStringList& arguments = {});

    testsupport::TempConfigHome home;
    testsupport::TempFolder serialFolder;
    testsupport::TempFolder files;
    testsupport::ScriptedUiServices ui;
    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
    sim::SimTelemetry telemetry;
};

} // namespace apptest
