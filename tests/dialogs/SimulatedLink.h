#pragma once

#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace dialogtest {

// The real port, link and data model against the simulated autopilot on COM5 of a private
// serial folder, with a scripted user.
class SimulatedLink : public ::testing::Test {
protected:
    static constexpr int Com = 5;

    void SetUp() override
    {
        testsupport::QtTestApp();
        ::setenv("QBRGS_SERIAL_DIR", serialDir.path().c_str(), 1);
        autopilot.SetCommandHandler(commands.Handler());
        ASSERT_TRUE(autopilot.Start(Com));
        ASSERT_EQ(protocol.Start(Com, 115200), linkstatus::Ok);
    }
    void TearDown() override
    {
        protocol.Stop();
        autopilot.Stop();
        ::unsetenv("QBRGS_SERIAL_DIR");
    }

    // Runs act on the modal dialog of type D as soon as it shows.
    template <class D>
    static void WhenShown(std::function<void(D&)> act)
    {
        QMetaObject::invokeMethod(
            qApp, [act] {
                auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
                if (dialog == nullptr) {
                    ADD_FAILURE() << "no dialog of the expected kind is shown";
                    return;
                }
                act(*dialog);
            },
            Qt::QueuedConnection);
    }

    std::size_t RequestsOf(std::uint8_t command) const
    {
        std::size_t count = 0;
        for (const auto& request : autopilot.Requests())
            count += request.command == command;
        return count;
    }

    testsupport::TempConfigHome home;
    testsupport::TempFolder serialDir;
    testsupport::TempFolder files;
    testsupport::ScriptedUiServices ui;
    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
    RS232 port;
    Protocol protocol{port};
    ModemData modem{protocol};
};

} // namespace dialogtest
