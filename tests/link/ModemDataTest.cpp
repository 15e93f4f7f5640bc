/*
 * Drives ModemData through the real Protocol and RS232 against the simulated autopilot on a
 * pseudo-terminal. For each command the tests check the exact request bytes sent, how the reply is
 * unpacked, and how failures are reported. The fixture installs the SimCommands handler and starts
 * the simulator before opening the protocol. Log turns the simulator's request record into
 * comparable Sent values. Table-driven tests run their cases in order on one ModemData, so some
 * cases read what an earlier case wrote. Faults injected into the simulator (dropped, shortened or
 * lengthened replies) combine with ScriptedUiServices, whose queued box answers decide whether a
 * failed call is ignored, aborted or retried.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"
#include "link/RS232.h"
#include "tests/link/SerialTestDir.h"
#include "tests/support/ScriptedUiServices.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using platform::BoxAnswer;

// COM number that both the simulator and the protocol open, so the two ends meet on the same pty.
constexpr int ComNumber = 7;
constexpr int Baud = 115200;

// One request as the simulator logged it; defaulted equality lets a whole expected log be compared
// with a single EXPECT_EQ.
struct Sent {
    std::uint8_t command;
    Bytes payload;
    bool operator==(const Sent&) const = default;
};

// Lets gtest print a Sent in a failed comparison, as the command followed by its payload bytes in
// decimal.
std::ostream& operator<<(std::ostream& out, const Sent& sent)
{
    out << "{" << int(sent.command) << ":";
    for (std::uint8_t byte : sent.payload)
        out << " " << int(byte);
    return out << "}";
}

// Four bytes of a float as WriteFloat lays them out, for seeding FRAM in the encoding ModemData
// reads back.
Bytes FloatBytes(float value)
{
    Bytes bytes(4);
    WriteFloat(bytes.data(), value);
    return bytes;
}

// The real RS232, Protocol and ModemData against the simulated autopilot on a pty.
class ModemDataOverPty : public ::testing::Test {
protected:
    // The handler is set before the simulator starts so no request arrives without it, and the
    // protocol opens only once the simulator end exists; a failure in either aborts the test.
    void SetUp() override
    {
        autopilot.SetCommandHandler(commands.Handler());
        ASSERT_TRUE(autopilot.Start(ComNumber));
        ASSERT_EQ(protocol.Start(ComNumber, Baud), linkstatus::Ok);
    }
    // The protocol stops first, so its reader ends before the simulator end of the pty goes away.
    void TearDown() override
    {
        protocol.Stop();
        autopilot.Stop();
    }

    // Keeps only command and payload of each logged request, dropping fields such as the stamp
    // that differ from run to run.
    std::vector<Sent> Log() const
    {
        std::vector<Sent> log;
        for (const auto& request : autopilot.Requests())
            log.push_back({request.command, request.payload});
        return log;
    }

    // Declared first, so it is built before and destroyed after every member below it. Port,
    // protocol and modem each take a reference to the member above, so their declaration order
    // must stay as it is.
    SerialTestDir dir;
    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
    RS232 port;
    Protocol protocol{port};
    ModemData modem{protocol};
};

// One command under test: the call, the exact requests it must send, and a check of its outputs or
// the simulator's state afterwards.
struct CommandCase {
    const char* what;
    std::function<LinkStatus(ModemData&)> call;
    std::vector<Sent> requests;
    std::function<void(const ModemData&)> check;
};

TEST_F(ModemDataOverPty, EachCommandSendsItsPayloadAndUnpacksItsReply)
{
    // Seeds FRAM for the read cases. The bytes 0x34, 0x12 at 0x0300 must come back from
    // ReadFramWord as 0x1234, low byte first.
    commands.SetFram(0x0123, Bytes{1, 2, 3, 4});
    commands.SetFram(0x01F0, FloatBytes(42.5f));
    commands.SetFram(0x0300, Bytes{0x34, 0x12});
    // ReadModelName must return this name. The WriteModelName cases later expect the request to
    // hold exactly 12 name bytes, padded with zeros ("Abc" plus nine zeros) or cut to the first 12
    // characters.
    commands.SetModelName("Pelikan");
    LoggerConfig logger;
    // The last mask has its top bit set, so the round trip checks the full 32-bit width of each
    // mask.
    logger.masks = {1, 2, 3, 4, 5, 6, 0x80000000u};
    logger.frequencyHz = 25;
    commands.SetLogger(logger);
    LoggerConfig written;
    // WriteLoggerConfig sends seven masks and then the frequency, four bytes each and low byte
    // first: 0xDEADBEEF goes out as EF BE AD DE, and the whole payload is 32 bytes.
    written.masks = {0xDEADBEEFu, 0, 0, 0, 0, 0, 7};
    written.frequencyHz = 100;

    // The outputs live outside the table so each case's check lambda can inspect what its call
    // filled in.
    std::uint8_t fram[8] = {};
    ModemData::GpsReading gps;
    std::array<std::uint8_t, 7> ids{};
    ModemData::SdCardStatus card;
    std::array<std::uint16_t, 22> slots{};
    std::array<float, 7> thermometers{};
    std::array<std::uint8_t, 4> voice{};
    std::uint8_t flash[ModemData::FlashChunk] = {};
    int flashCount = 0;
    std::string version;
    int versionLength = 0;
    LoggerConfig readLogger;
    std::string name;
    std::array<float, 4> pneumatic{};
    std::array<float, 6> imu{};
    std::array<float, 7> temperatures{};
    std::array<float, 3> pneumaticValues{};
    float value = 0;
    float checked = 0;
    std::uint16_t word = 0;
    // WriteFram's three bytes land at 0x0200 to 0x0202, so the check finds the last one, 7, at
    // 0x202.
    const std::uint8_t written3[3] = {9, 8, 7};
    const std::uint8_t voiceData[3] = {0xA1, 0xA2, 0xA3};
    // Sent by WriteFirmwareChunk after the address 0x0102 low byte first and the count 2.
    const std::uint8_t chunk[2] = {0xAA, 0xBB};
    // 3 March 2026 14:05:09 UTC.
    const auto march3 = std::chrono::sys_days{std::chrono::year{2026} / 3 / 3} + 14h + 5min + 9s;

    // The cases run in this order against one modem, and some depend on earlier ones:
    // ReadVoiceBuffer reads four bytes at offset 5, where WriteVoiceBlock stored A1 A2 A3. The
    // out-of-range ReadFramFloat sees the 250 that WriteFramFloat wrote (00 00 7A 43), which lies
    // outside 0 to 100, so it gets the default 7. WriteVoicePage(300) sends 44, 1 because 300 =
    // 1*256 + 44. SyncRtc sends the year within its century, then month, day, hour, minute and
    // second, one byte each.
    const std::vector<CommandCase> cases = {
        {"ReadFram", [&](ModemData& m) { return m.ReadFram(0x0123, 4, fram); }, {{5, {0x23, 0x01, 4}}},
         [&](const ModemData& m) {
             // The request carries address 0x0123 low byte first, then the count 4; replyLength is
             // the four bytes received.
             EXPECT_EQ(Bytes(fram, fram + 4), (Bytes{1, 2, 3, 4}));
             EXPECT_EQ(m.replyLength, 4);
         }},
        {"WriteFram", [&](ModemData& m) { return m.WriteFram(0x0200, 3, written3); },
         {{6, {0x00, 0x02, 3, 9, 8, 7}}},
         [&](const ModemData&) { EXPECT_EQ(commands.Fram()[0x202], 7); }},
        {"ReadGps", [&](ModemData& m) { return m.ReadGps(gps); }, {{11, {}}},
         [&](const ModemData&) {
             // The simulated circuit: longitude first, then latitude.
             EXPECT_NEAR(gps.latitude, 20.91, 0.01);
             EXPECT_NEAR(gps.longitude, 52.245, 0.01);
             EXPECT_NEAR(gps.altitude, 220, 15);
             EXPECT_TRUE(gps.fix == 128 || gps.fix == 0);
             EXPECT_GE(gps.satellites, 8);
         }},
        {"ReadModuleIds", [&](ModemData& m) { return m.ReadModuleIds(ids); }, {{32, {}}},
         [&](const ModemData&) { EXPECT_EQ(ids, (std::array<std::uint8_t, 7>{5, 1, 11, 14, 20, 0, 0})); }},
        {"ReadSdCardStatus", [&](ModemData& m) { return m.ReadSdCardStatus(card); }, {{88, {}}},
         [&](const ModemData&) {
             EXPECT_EQ(card.bytes0to10[0], 1);
             EXPECT_EQ(card.counter16, 3861504u);
             EXPECT_EQ(card.byte21, 2);
         }},
        {"ReadTimeSlots", [&](ModemData& m) { return m.ReadTimeSlots(3, slots); }, {{33, {3}}},
         [&](const ModemData&) {
             // ReadTimeSlots sends the slot group as its one payload byte and fills 22 sixteen-bit
             // slots; only loose bounds on the first and last slot are checked.
             EXPECT_GT(slots[20], 3000);
             EXPECT_GT(slots[0], 0);
         }},
        {"ResetImuAndPneumaticsModes",
         [&](ModemData& m) {
             // ResetImuAndPneumaticsModes returns nothing, so the case reports lastStatus instead.
             // It must send mode 0 to command 51 and then to 52, in that order.
             m.ResetImuAndPneumaticsModes();
             return static_cast<LinkStatus>(m.lastStatus);
         },
         {{51, {0}}, {52, {0}}}, [](const ModemData&) {}},
        {"SyncRtc", [&](ModemData& m) { return m.SyncRtc(march3); }, {{56, {26, 3, 3, 14, 5, 9}}},
         [&](const ModemData&) { EXPECT_EQ(commands.Rtc(), (std::array<std::uint8_t, 6>{26, 3, 3, 14, 5, 9})); }},
        {"ReadThermometers", [&](ModemData& m) { return m.ReadThermometers(thermometers); }, {{29, {}}},
         [&](const ModemData&) { EXPECT_NEAR(thermometers[0], 25, 5); }},
        {"WriteVoiceBlock", [&](ModemData& m) { return m.WriteVoiceBlock(5, 3, voiceData); },
         {{70, {5, 0, 3, 0, 0xA1, 0xA2, 0xA3}}},
         [&](const ModemData&) { EXPECT_EQ(commands.VoiceBuffer()[7], 0xA3); }},
        {"ReadVoiceBuffer", [&](ModemData& m) { return m.ReadVoiceBuffer(voice); }, {{71, {5, 0, 4, 0}}},
         [&](const ModemData&) { EXPECT_EQ(voice, (std::array<std::uint8_t, 4>{0xA1, 0xA2, 0xA3, 0})); }},
        {"WriteVoicePage", [&](ModemData& m) { return m.WriteVoicePage(300); }, {{72, {44, 1}}},
         [](const ModemData&) {}},
        {"WriteFirmwareChunk", [&](ModemData& m) { return m.WriteFirmwareChunk(0x0102, 2, chunk); },
         {{91, {0x02, 0x01, 2, 0xAA, 0xBB}}}, [](const ModemData&) {}},
        {"ReadFlash", [&](ModemData& m) { return m.ReadFlash(0x5000, flash, flashCount); },
         {{94, {0x00, 0x50, 0x00, 0x00, 62}}},
         [&](const ModemData&) {
             // ReadFlash sends the address as four bytes, low byte first, and asks for 62 bytes;
             // the count must report all 62 copied.
             EXPECT_EQ(flashCount, 62);
             EXPECT_EQ(flash[61], 0xFF);
         }},
        {"ReadFirmwareVersion", [&](ModemData& m) { return m.ReadFirmwareVersion(version, versionLength); },
         {{47, {}}},
         [&](const ModemData&) {
             // The returned length must match the string it describes.
             EXPECT_EQ(version, commands.FirmwareVersion());
             EXPECT_EQ(versionLength, static_cast<int>(version.size()));
         }},
        {"ReadLoggerConfig", [&](ModemData& m) { return m.ReadLoggerConfig(readLogger); }, {{57, {}}},
         [&](const ModemData&) { EXPECT_EQ(readLogger, logger); }},
        {"WriteLoggerConfig", [&](ModemData& m) { return m.WriteLoggerConfig(written); },
         {{58, {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0,
                100, 0, 0, 0}}},
         [&](const ModemData&) { EXPECT_EQ(commands.Logger(), written); }},
        {"ReadModelName", [&](ModemData& m) { return m.ReadModelName(name); }, {{65, {}}},
         [&](const ModemData&) { EXPECT_EQ(name, "Pelikan"); }},
        {"WriteModelName, short", [&](ModemData& m) { return m.WriteModelName("Abc"); },
         {{66, {'A', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         [&](const ModemData&) { EXPECT_EQ(commands.ModelName(), "Abc"); }},
        {"WriteModelName, long", [&](ModemData& m) { return m.WriteModelName("ABCDEFGHIJKLMNOPQRST"); },
         {{66, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}}},
         [&](const ModemData&) { EXPECT_EQ(commands.ModelName(), "ABCDEFGHIJKL"); }},
        {"ReadPneumaticData", [&](ModemData& m) { return m.ReadPneumaticData(pneumatic); }, {{16, {}}},
         [&](const ModemData&) { EXPECT_NEAR(pneumatic[1], 99.5, 1.5); }},
        {"ReadImuData", [&](ModemData& m) { return m.ReadImuData(imu); }, {{14, {}}},
         [&](const ModemData&) { EXPECT_NEAR(imu[2], -1, 0.2); }},
        {"ReadTemperatureData", [&](ModemData& m) { return m.ReadTemperatureData(temperatures); }, {{18, {}}},
         [&](const ModemData&) { EXPECT_NEAR(temperatures[4], 22.5, 1); }},
        {"ReadPneumaticValues", [&](ModemData& m) { return m.ReadPneumaticValues(pneumaticValues); }, {{28, {}}},
         [&](const ModemData&) { EXPECT_NEAR(pneumaticValues[0], 120, 15); }},
        {"SetTelemetryMode", [&](ModemData& m) { return m.SetTelemetryMode(0); }, {{50, {0}}},
         [&](const ModemData&) { EXPECT_FALSE(autopilot.TelemetryEnabled()); }},
        {"ApplyTelemetryConfig", [&](ModemData& m) { return m.ApplyTelemetryConfig(); }, {{54, {}}},
         [](const ModemData&) {}},
        {"SetImuMode", [&](ModemData& m) { return m.SetImuMode(1); }, {{51, {1}}},
         [&](const ModemData&) { EXPECT_EQ(commands.ImuMode(), 1); }},
        {"SetPneumaticsMode", [&](ModemData& m) { return m.SetPneumaticsMode(1); }, {{52, {1}}},
         [&](const ModemData&) { EXPECT_EQ(commands.PneumaticsMode(), 1); }},
        {"SetMagnetometerMode", [&](ModemData& m) { return m.SetMagnetometerMode(7); }, {{53, {7}}},
         [&](const ModemData&) { EXPECT_EQ(commands.MagnetometerStep(), 7); }},
        {"ReadFramFloatUnchecked", [&](ModemData& m) { return m.ReadFramFloatUnchecked(value, 0x01F0); },
         {{5, {0xF0, 0x01, 4}}}, [&](const ModemData&) { EXPECT_EQ(value, 42.5f); }},
        {"ReadFramFloat in range", [&](ModemData& m) { return m.ReadFramFloat(checked, 0x01F0, 0, 100, 7); },
         {{5, {0xF0, 0x01, 4}}}, [&](const ModemData&) { EXPECT_EQ(checked, 42.5f); }},
        {"WriteFramFloat", [&](ModemData& m) { return m.WriteFramFloat(250.0f, 0x01F0); },
         {{6, Bytes{0xF0, 0x01, 4, 0x00, 0x00, 0x7A, 0x43}}},
         [&](const ModemData&) { EXPECT_EQ(ReadFloat(&commands.Fram()[0x01F0]), 250.0f); }},
        {"ReadFramFloat out of range gives the default",
         [&](ModemData& m) { return m.ReadFramFloat(checked, 0x01F0, 0, 100, 7); }, {{5, {0xF0, 0x01, 4}}},
         [&](const ModemData&) { EXPECT_EQ(checked, 7.0f); }},
        {"ReadFramWord", [&](ModemData& m) { return m.ReadFramWord(word, 0x0300); }, {{5, {0x00, 0x03, 2}}},
         [&](const ModemData&) { EXPECT_EQ(word, 0x1234); }},
        {"WriteFramWord", [&](ModemData& m) { return m.WriteFramWord(0xBEEF, 0x0310); },
         {{6, {0x10, 0x03, 2, 0xEF, 0xBE}}},
         [&](const ModemData&) {
             // 0xBEEF is written low byte first: 0xEF at 0x0310 and 0xBE at 0x0311.
             EXPECT_EQ(commands.Fram()[0x0310], 0xEF);
             EXPECT_EQ(commands.Fram()[0x0311], 0xBE);
         }},
    };

    testsupport::ScriptedUiServices ui;   // any box would fail the test
    // Each case clears the simulator log first, so the comparison sees only that case's requests;
    // SCOPED_TRACE names the case in any failure.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        autopilot.ClearRequests();
        EXPECT_EQ(c.call(modem), linkstatus::Ok);
        // A successful call leaves lastStatus at 0 as well as returning Ok.
        EXPECT_EQ(modem.lastStatus, 0);
        EXPECT_EQ(Log(), c.requests);
        c.check(modem);
    }
    // No case in the table may have raised a box.
    EXPECT_TRUE(ui.boxes.empty());
}

// records says whether the method stores its failure in lastStatus; methods that don't leave the
// marker 99 in place.
struct BoxCase {
    const char* what;
    std::uint8_t command;
    std::function<LinkStatus(ModemData&)> call;
    const char* text;
    bool records;
};

TEST_F(ModemDataOverPty, FailedRequestsShowTheirWarningBoxAndIgnoreReturns5)
{
    std::array<float, 4> pneumatic{};
    std::array<float, 6> imu{};
    std::array<float, 7> temperatures{};
    std::array<float, 3> values{};
    float value = 0;
    std::uint16_t word = 0;
    const std::vector<BoxCase> cases = {
        {"ReadPneumaticData", 16, [&](ModemData& m) { return m.ReadPneumaticData(pneumatic); },
         "Błąd odczytu danych pneumatycznych: 15", true},
        {"ReadImuData", 14, [&](ModemData& m) { return m.ReadImuData(imu); }, "Błąd odczytu danych IMU: 15", true},
        {"ReadTemperatureData", 18, [&](ModemData& m) { return m.ReadTemperatureData(temperatures); },
         "Błąd odczytu danych temperatury: 15", true},
        {"ReadPneumaticValues", 28, [&](ModemData& m) { return m.ReadPneumaticValues(values); },
         "Błąd odczytu danych pneumatycznych: 15", true},
        {"SetTelemetryMode", 50, [&](ModemData& m) { return m.SetTelemetryMode(1); },
         "Błąd zmiany konfiguracji telemetrii: 15", true},
        {"ApplyTelemetryConfig", 54, [&](ModemData& m) { return m.ApplyTelemetryConfig(); },
         "Błąd zmiany konfiguracji telemetrii: 15", false},
        {"SetImuMode", 51, [&](ModemData& m) { return m.SetImuMode(0); }, "Błąd zmiany konfiguracji IMU: 15", false},
        {"SetPneumaticsMode", 52, [&](ModemData& m) { return m.SetPneumaticsMode(0); },
         "Błąd zmiany konfiguracji pmeumatyki: 15", false},
        {"SetMagnetometerMode", 53, [&](ModemData& m) { return m.SetMagnetometerMode(5); },
         "Błąd zmiany konfiguracji magnetometru: 15", false},
        {"ReadFramFloatUnchecked", 5, [&](ModemData& m) { return m.ReadFramFloatUnchecked(value, 0x01F0); },
         "Błąd odczytu z FRAM pod adresem: 0x1F0", true},
        {"ReadFramWord", 5, [&](ModemData& m) { return m.ReadFramWord(word, 0x0ABC); },
         "Błąd odczytu z FRAM pod adresem: 0xABC", true},
        {"WriteFramFloat", 6, [&](ModemData& m) { return m.WriteFramFloat(1, 0x07F0); },
         "Błąd zapisu do FRAM pod adresem: 0x7F0", true},
        {"WriteFramWord", 6, [&](ModemData& m) { return m.WriteFramWord(1, 0x0010); },
         "Błąd zapisu do FRAM pod adresem: 0x10", true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh UI per case keeps each case's box list separate; its one queued answer is
        // Ignore.
        testsupport::ScriptedUiServices ui;
        ui.answerNextBox(BoxAnswer::Ignore);
        autopilot.ClearRequests();
        // Dropping three replies uses up all of the protocol's attempts, so the link reports 15,
        // the number every box text ends with.
        autopilot.DropReplies(c.command, 3);
        // A marker value: methods that record their failure overwrite it with 5, and the others
        // leave it.
        modem.lastStatus = 99;
        EXPECT_EQ(c.call(modem), ModemData::Ignored);
        ASSERT_EQ(ui.boxes.size(), 1u);
        // FRAM boxes print the address in hex without leading zeros, so 0x01F0 shows as 0x1F0 and
        // 0x0010 as 0x10.
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].buttons, platform::BoxButtons::AbortRetryIgnore);
        EXPECT_EQ(ui.boxes[0].icon, platform::BoxIcon::Warning);
        // Three requests, one per protocol attempt; answering Ignore sends nothing more.
        EXPECT_EQ(autopilot.Requests().size(), 3u);
        EXPECT_EQ(modem.lastStatus, c.records ? 5 : 99);
    }
}

TEST_F(ModemDataOverPty, AbortReturns3AndRetryRepeatsTheRequest)
{
    // Filled with 9s, so any unpacking of the short reply would show.
    std::array<float, 6> imu = {9, 9, 9, 9, 9, 9};
    {
        testsupport::ScriptedUiServices ui;
        ui.answerNextBox(BoxAnswer::Abort);
        // A reply one byte short of six floats is a failure, not six floats of stale bytes.
        autopilot.ChangeReplyLengths(1, -1);
        // The short reply fails without a protocol retry: one request, status 3 in the box text,
        // and Abort returns 3.
        EXPECT_EQ(modem.ReadImuData(imu), ModemData::Aborted);
        EXPECT_EQ(modem.lastStatus, 3);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Błąd odczytu danych IMU: 3");
        EXPECT_EQ(imu, (std::array<float, 6>{9, 9, 9, 9, 9, 9}));
        EXPECT_EQ(autopilot.Requests().size(), 1u);
    }

    autopilot.ClearRequests();
    testsupport::ScriptedUiServices ui;
    // Each Retry resends after a short reply. Two short replies are followed by a whole one, so
    // the call succeeds with two boxes and three identical requests logged.
    ui.answerNextBox(BoxAnswer::Retry);
    ui.answerNextBox(BoxAnswer::Retry);
    autopilot.ChangeReplyLengths(2, -1);
    EXPECT_EQ(modem.ReadImuData(imu), linkstatus::Ok);
    EXPECT_EQ(modem.lastStatus, 0);
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_NEAR(imu[2], -1, 0.2);
    const auto log = autopilot.Requests();
    ASSERT_EQ(log.size(), 3u);
    // A retry resends the same command with its empty payload.
    for (const auto& request : log) {
        EXPECT_EQ(request.command, command::ReadImuData);
        EXPECT_TRUE(request.payload.empty());
    }
}

TEST_F(ModemDataOverPty, TypedFramReadsSetTheirFailureValueBeforeTheBox)
{
    testsupport::ScriptedUiServices ui;
    float value = 5;
    std::uint16_t word = 77;
    ui.answerNextBox(BoxAnswer::Ignore);
    // Every attempt fails, so ReadFramFloat stores its default 12.5 and only then shows the box.
    autopilot.DropReplies(command::ReadFram, 3);
    EXPECT_EQ(modem.ReadFramFloat(value, 0x01F0, 0, 100, 12.5f), ModemData::Ignored);
    EXPECT_EQ(value, 12.5f);
    EXPECT_EQ(ui.boxes.at(0).text, "Błąd odczytu z FRAM pod adresem: 0x1F0");

    value = 5;
    ui.answerNextBox(BoxAnswer::Ignore);
    // On a short reply the unchecked float read falls back to 0, while the word read below keeps
    // the caller's 77.
    autopilot.ChangeReplyLengths(1, -1);
    EXPECT_EQ(modem.ReadFramFloatUnchecked(value, 0x0020), ModemData::Ignored);
    EXPECT_EQ(value, 0.0f);

    ui.answerNextBox(BoxAnswer::Ignore);
    autopilot.ChangeReplyLengths(1, -1);
    EXPECT_EQ(modem.ReadFramWord(word, 0x0020), ModemData::Ignored);
    EXPECT_EQ(word, 77);

    // A NaN is outside no range, so it passes unchanged.
    commands.SetFram(0x0040, FloatBytes(NAN));
    EXPECT_EQ(modem.ReadFramFloat(value, 0x0040, 0, 100, 12.5f), linkstatus::Ok);
    EXPECT_TRUE(std::isnan(value));
}

// delta changes the length of the next reply; untouched checks that a sentinel in the output
// survived the failure.
struct ShortCase {
    const char* what;
    std::function<LinkStatus(ModemData&)> call;
    int delta;
    std::function<bool()> untouched;
};

// Replies are unpacked only when they hold every byte read from them.
TEST_F(ModemDataOverPty, ShortRepliesAreFailuresAndLeaveTheOutputsAlone)
{
    // Sentinel values in every output; a failed call must leave them as they are.
    std::uint8_t fram[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ModemData::GpsReading gps;
    gps.latitude = -1;
    std::array<std::uint8_t, 7> ids = {9, 9, 9, 9, 9, 9, 9};
    ModemData::SdCardStatus card;
    card.counter16 = 1;
    std::array<std::uint16_t, 22> slots{};
    slots.fill(7);
    std::array<float, 7> thermometers{};
    thermometers.fill(-7);
    std::array<std::uint8_t, 4> voice = {1, 1, 1, 1};
    LoggerConfig logger;
    logger.frequencyHz = 3;
    const std::vector<ShortCase> cases = {
        {"ReadFram", [&](ModemData& m) { return m.ReadFram(0, 4, fram); }, -1,
         [&] { return fram[0] == 0xEE; }},
        {"ReadGps", [&](ModemData& m) { return m.ReadGps(gps); }, -1, [&] { return gps.latitude == -1; }},
        {"ReadModuleIds", [&](ModemData& m) { return m.ReadModuleIds(ids); }, -1, [&] { return ids[0] == 9; }},
        {"ReadSdCardStatus", [&](ModemData& m) { return m.ReadSdCardStatus(card); }, -1,
         [&] { return card.counter16 == 1; }},
        {"ReadTimeSlots, 42 bytes", [&](ModemData& m) { return m.ReadTimeSlots(1, slots); }, -2,
         [&] { return slots[0] == 7; }},
        {"ReadTimeSlots, 46 bytes", [&](ModemData& m) { return m.ReadTimeSlots(1, slots); }, 2,
         [&] { return slots[0] == 7; }},
        {"ReadThermometers", [&](ModemData& m) { return m.ReadThermometers(thermometers); }, -1,
         [&] { return thermometers[0] == -7; }},
        {"ReadVoiceBuffer", [&](ModemData& m) { return m.ReadVoiceBuffer(voice); }, -1,
         [&] { return voice[0] == 1; }},
        {"ReadLoggerConfig", [&](ModemData& m) { return m.ReadLoggerConfig(logger); }, -1,
         [&] { return logger.frequencyHz == 3; }},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the next reply is altered. The two ReadTimeSlots cases show that its reply must be
        // exactly 44 bytes (22 slots of two), so both 42 and 46 are refused.
        autopilot.ChangeReplyLengths(1, c.delta);
        // The failure is both returned and stored in lastStatus.
        EXPECT_EQ(c.call(modem), ModemData::BadReply);
        EXPECT_EQ(modem.lastStatus, ModemData::BadReply);
        EXPECT_TRUE(c.untouched());
    }
}

TEST_F(ModemDataOverPty, LongRepliesAreCopiedOnlyAsFarAsAsked)
{
    // Eight FRAM bytes; the reply to a two-byte read is stretched by four, to six bytes.
    commands.SetFram(0, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    std::uint8_t fram[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    autopilot.ChangeReplyLengths(1, 4);
    EXPECT_EQ(modem.ReadFram(0, 2, fram), linkstatus::Ok);
    EXPECT_EQ(Bytes(fram, fram + 6), (Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
    // replyLength reports all six bytes received, though only two were copied.
    EXPECT_EQ(modem.replyLength, 6);

    commands.SetModelName("VeryLongModelName");
    std::string name;
    EXPECT_EQ(modem.ReadModelName(name), linkstatus::Ok);
    // The stored name is longer than 12 bytes, and ReadModelName keeps the first 12.
    EXPECT_EQ(name, "VeryLongMode");
}

TEST_F(ModemDataOverPty, OversizedWritesAreRefusedBeforeAnythingIsCopiedOrSent)
{
    // 255 bytes of 0x55, enough for every oversized length tried below.
    const Bytes data(255, 0x55);
    modem.lastStatus = 0;
    // WriteFram puts three bytes (address and count) before the data, so 59 bytes make a 62-byte
    // payload, one past the 61 a frame allows.
    EXPECT_EQ(modem.WriteFram(0, 59, data.data()), linkstatus::PayloadTooLong);
    EXPECT_EQ(modem.WriteFram(0, 255, data.data()), linkstatus::PayloadTooLong);
    EXPECT_EQ(modem.lastStatus, linkstatus::PayloadTooLong);
    modem.lastStatus = 0;
    // WriteVoiceBlock's own limit refuses 61 and 65535 without touching lastStatus, which stays 0.
    EXPECT_EQ(modem.WriteVoiceBlock(0, 61, data.data()), linkstatus::PayloadTooLong);
    EXPECT_EQ(modem.WriteVoiceBlock(0, 65535, data.data()), linkstatus::PayloadTooLong);
    EXPECT_EQ(modem.lastStatus, 0);
    // The firmware chunk also carries three leading bytes: 59 + 3 = 62.
    EXPECT_EQ(modem.WriteFirmwareChunk(0, 59, data.data()), linkstatus::PayloadTooLong);
    // 58 to 60 voice bytes pass the method's check but not the frame's.
    EXPECT_EQ(modem.WriteVoiceBlock(0, 58, data.data()), linkstatus::PayloadTooLong);
    // That refusal comes from the frame check, which does record PayloadTooLong.
    EXPECT_EQ(modem.lastStatus, linkstatus::PayloadTooLong);

    // The largest writes that fit a frame go through.
    EXPECT_EQ(modem.WriteFram(0, 58, data.data()), linkstatus::Ok);
    EXPECT_EQ(modem.WriteVoiceBlock(0, 57, data.data()), linkstatus::Ok);
    EXPECT_EQ(modem.WriteFirmwareChunk(0, 58, data.data()), linkstatus::Ok);
    // Waits until the simulator has logged all three writes before its log is read.
    ASSERT_TRUE(autopilot.WaitForRequests(3, 2s));
    const auto log = autopilot.Requests();
    ASSERT_EQ(log.size(), 3u);
    // 58 + 3, 57 + 4 and 58 + 3 each fill the 61-byte limit exactly.
    EXPECT_EQ(log[0].payload.size(), 61u);
    EXPECT_EQ(log[1].payload.size(), 61u);
    EXPECT_EQ(log[2].payload.size(), 61u);
    // The last of the 58 bytes written from address 0.
    EXPECT_EQ(commands.Fram()[57], 0x55);
}

TEST_F(ModemDataOverPty, FailedSilentRequestsReturnTheLinkStatusWithoutABox)
{
    testsupport::ScriptedUiServices ui;
    std::string version = "old";
    int length = 9;
    // With every reply dropped, ReadFirmwareVersion returns the link status itself rather than a
    // box answer, and empties both of its outputs.
    autopilot.DropReplies(command::ReadFirmwareVersion, 3);
    EXPECT_EQ(modem.ReadFirmwareVersion(version, length), linkstatus::NoReply);
    EXPECT_EQ(modem.lastStatus, linkstatus::NoReply);
    EXPECT_EQ(version, "");
    EXPECT_EQ(length, 0);

    std::uint8_t flash[ModemData::FlashChunk];
    int count = 5;
    autopilot.DropReplies(command::ReadFlash, 3);
    EXPECT_EQ(modem.ReadFlash(0x5000, flash, count), linkstatus::NoReply);
    // ReadFlash likewise sets its count to 0, and neither call shows a box.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ModemDataOverPty, AnEmptyFlashReplyCountsNoBytesWhileOtherCallersStillSeeThePadByte)
{
    std::uint8_t flash[ModemData::FlashChunk];
    int count = -1;
    // Flash reads end after one chunk, so the second read gets an empty reply.
    commands.SetFlashReadEnd(0x5000 + ModemData::FlashChunk);
    ASSERT_EQ(modem.ReadFlash(0x5000, flash, count), linkstatus::Ok);
    EXPECT_EQ(count, ModemData::FlashChunk);
    ASSERT_EQ(modem.ReadFlash(0x5000 + ModemData::FlashChunk, flash, count), linkstatus::Ok);
    EXPECT_EQ(count, 0);
    // The protocol queues an empty reply with one byte, so replyLength is 1 while replyWireLength
    // records the 0 bytes actually carried. The count follows the wire length.
    EXPECT_EQ(modem.replyLength, 1);
    EXPECT_EQ(modem.replyWireLength, 0);
}

} // namespace
