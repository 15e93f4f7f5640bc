// autopilot-sim --com N [--rate HZ] [--empty-fram]: a simulated autopilot on a pseudo-terminal,
// for trying the ground station without an aircraft. Its FRAM holds a plausible configuration
// (the one the dialogs' tests use), or zeros with --empty-fram. Prints the device path and runs
// until Ctrl-C.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>

#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"
#include "tools/autopilot-sim/SimRadioModem.h"
#include "tools/autopilot-sim/SimTelemetry.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: autopilot-sim --com N [--rate HZ] [--empty-fram]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int com = 0;
    double rate = 10.0;
    bool emptyFram = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--com") == 0 && i + 1 < argc)
            com = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--empty-fram") == 0)
            emptyFram = true;
        else
            return Usage();
    }
    if (com < 1 || rate < 0)
        return Usage();

    // Signals go to sigwait below, not to the server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::AutopilotSim autopilot;
    sim::SimCommands commands(autopilot);
    // A user trying the configuration dialogs sees settings, not zeros everywhere.
    if (!emptyFram)
        sim::LoadConfigFixture(commands);
    sim::SimTelemetry telemetry;
    sim::SimRadioModem radioModem(autopilot);
    radioModem.Attach();
    autopilot.SetCommandHandler(commands.Handler());
    autopilot.SetTelemetrySource(telemetry.Source());
    autopilot.SetTelemetryRate(rate);
    if (!autopilot.Start(com)) {
        std::fprintf(stderr, "autopilot-sim: cannot create the pseudo-terminal for COM%d\n", com);
        return 1;
    }
    std::printf("%s\n", autopilot.DevicePath().c_str());
    if (std::getenv("QBRGS_SERIAL_DIR") == nullptr)
        std::printf("set QBRGS_SERIAL_DIR to a folder for a COM%d link the ground station finds\n", com);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    autopilot.Stop();
    return 0;
}
