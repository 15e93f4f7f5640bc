/*
 * Runs the built simulator binary as a separate process, with --com 4 and --rate 0 plus the case's
 * options, and its stdout piped back. The test waits for its first printed line and then reads the
 * whole FRAM through RS232, Protocol and ModemData. By default the FRAM must equal the
 * configuration fixture; with --empty-fram it must be all zeros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"

// Handed to posix_spawn so the child gets the test's environment.
extern char** environ;

namespace {

using Fram = std::array<std::uint8_t, command::FramSize>;

// autopilot-sim as a person starts it: a process of its own on COM4 of the test's serial folder.
class SimulatorProcess {
public:
    ~SimulatorProcess()
    {
        // SIGTERM followed by waitpid reaps the child before the test moves on. A pid of -1 means
        // no child was started.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (output >= 0)
            ::close(output);
    }

    // True once it printed its device line.
    bool Start(const std::vector<std::string>& options)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and the child's copy of the read end is
        // closed.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> args = {QBRGS_AUTOPILOT_SIM, "--com", "4", "--rate", "0"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, QBRGS_AUTOPILOT_SIM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        output = pipeEnds[0];
        if (spawned != 0) {
            pid = -1;
            return false;
        }
        pollfd wait{output, POLLIN, 0};
        char byte = 0;
        // Each byte gets up to 5000 ms. The first newline means success; a timeout, end of file or
        // error means failure.
        while (::poll(&wait, 1, 5000) == 1 && ::read(output, &byte, 1) == 1)
            if (byte == '\n')
                return true;
        return false;
    }

private:
    pid_t pid = -1;
    int output = -1;
};

Fram ReadWholeFram(ModemData& modem)
{
    Fram fram{};
    constexpr int Piece = 32;
    // Reads FramSize bytes in 32-byte pieces; a failing piece reports its address.
    for (int address = 0; address < command::FramSize; address += Piece)
        EXPECT_EQ(modem.ReadFram(static_cast<std::uint16_t>(address), Piece, fram.data() + address), linkstatus::Ok)
            << address;
    return fram;
}

TEST(StandAloneSimulator, StartsWithTheConfigurationFixtureAndAnEmptyFramOnRequest)
{
    sim::AutopilotSim reference;
    sim::SimCommands fixture(reference);
    sim::LoadConfigFixture(fixture);
    // A non-zero fixture keeps the default case and the --empty-fram case apart.
    ASSERT_NE(fixture.Fram(), Fram{});

    struct Case {
        std::vector<std::string> options;
        Fram expected;
    };
    for (const Case& c : {Case{{}, fixture.Fram()}, Case{{"--empty-fram"}, Fram{}}}) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options[0]);
        // Each case gets its own folder and process. The locals are destroyed in reverse, so the
        // port side goes before the simulator and the folder.
        SerialTestDir dir;
        SimulatorProcess simulator;
        ASSERT_TRUE(simulator.Start(c.options));
        RS232 port;
        Protocol protocol(port);
        ModemData modem(protocol);
        ASSERT_EQ(protocol.Start(4, 115200), linkstatus::Ok);
        const Fram fram = ReadWholeFram(modem);
        // mismatch finds the first differing byte, so a failure names an address instead of
        // dumping 2 KiB.
        const auto differs = std::mismatch(fram.begin(), fram.end(), c.expected.begin());
        EXPECT_EQ(differs.first, fram.end()) << "first difference at address " << (differs.first - fram.begin());
        protocol.Stop();
    }
}

} // namespace
