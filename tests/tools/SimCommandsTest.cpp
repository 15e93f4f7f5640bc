/*
 * Calls SimCommands::Handle directly, with no serial port, and checks the replies. An empty
 * optional means no answer; an empty vector means an acknowledgement with no data. The tests cover
 * FRAM bounds, the telemetry switch on the shared AutopilotSim, a full bootloader flash and
 * read-back, and the two uses of command 11.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "link/Commands.h"
#include "link/PayloadEncoding.h"
#include "tools/autopilot-sim/AutopilotSim.h"
#include "tools/autopilot-sim/SimCommands.h"
#include "tools/autopilot-sim/SimTelemetry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SimCommandsHandler : public ::testing::Test {
protected:
    std::optional<Bytes> Ask(std::uint8_t cmd, const Bytes& payload) { return commands.Handle(cmd, payload); }

    sim::AutopilotSim autopilot;
    sim::SimCommands commands{autopilot};
};

TEST_F(SimCommandsHandler, SendOnlyAndUnknownCommandsGetNoAnswer)
{
    for (std::uint8_t cmd : {command::AntennaPosition, command::RunUserProgram, command::StartBootloader,
                             std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{100}})
        EXPECT_FALSE(Ask(cmd, {}).has_value()) << int(cmd);
    for (std::uint8_t cmd : {command::DriveTest, command::ApplyMixerOrPid, command::ClearEnergyCounter})
        EXPECT_EQ(Ask(cmd, {}), Bytes{}) << int(cmd);
}

TEST_F(SimCommandsHandler, FramAccessStaysInsideTheImageAndTheFrame)
{
    // The address is little-endian 0x07FE = 2046 and the count is 4, but only 2046 and 2047 lie
    // inside the image, so only 1 and 2 land.
    EXPECT_EQ(Ask(command::WriteFram, {0xFE, 0x07, 4, 1, 2, 3, 4}), Bytes{});
    EXPECT_EQ(commands.Fram()[2046], 1);
    EXPECT_EQ(commands.Fram()[2047], 2);
    // Past the image the autopilot reads zeros; never more than one frame holds.
    EXPECT_EQ(Ask(command::ReadFram, {0xFE, 0x07, 4}), (Bytes{1, 2, 0, 0}));
    // A count of 200 is cut to 63 bytes, one frame's worth.
    EXPECT_EQ(Ask(command::ReadFram, {0, 0, 200})->size(), 63u);
    // A count larger than the data sent writes only the data.
    EXPECT_EQ(Ask(command::WriteFram, {0x10, 0, 50, 9}), Bytes{});
    EXPECT_EQ(commands.Fram()[0x10], 9);
    EXPECT_EQ(commands.Fram()[0x11], 0);
    // A payload too short to hold address and count still gets an empty acknowledgement, not
    // silence.
    EXPECT_EQ(Ask(command::ReadFram, {1}), Bytes{});
}

TEST_F(SimCommandsHandler, TelemetrySwitchFollowsCommand50)
{
    EXPECT_TRUE(autopilot.TelemetryEnabled());
    Ask(command::TelemetryMode, {0});
    EXPECT_FALSE(autopilot.TelemetryEnabled());
    Ask(command::TelemetryMode, {1});
    EXPECT_TRUE(autopilot.TelemetryEnabled());
}

TEST_F(SimCommandsHandler, BootloaderChecksProgramsAndReadsBackABlock)
{
    Bytes block(1030);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(Ask(command::BootloaderEraseFlash, {}), Bytes{});
    // Each chunk is address low, address high, count, then the data. 1030 bytes make 17 chunks of
    // 58 bytes and a last one of 1030 - 986 = 44.
    for (std::size_t offset = 0; offset < block.size(); offset += 58) {
        const std::size_t n = std::min<std::size_t>(58, block.size() - offset);
        Bytes chunk = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                       static_cast<std::uint8_t>(n)};
        chunk.insert(chunk.end(), block.begin() + offset, block.begin() + offset + n);
        EXPECT_EQ(Ask(command::WriteFirmwareChunk, chunk), Bytes{});
    }
    // CRC-16/XMODEM of the block buffer, computed bit by bit here.
    std::uint16_t crc = 0;
    for (std::uint8_t byte : block) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    const auto reply = Ask(command::BootloaderBlockCrc, {});
    ASSERT_EQ(reply->size(), 2u);
    EXPECT_EQ(ReadU16(reply->data()), crc);

    // Four little-endian address bytes: 0x00005000.
    EXPECT_EQ(Ask(command::BootloaderProgramBlock, {0x00, 0x50, 0x00, 0x00}), Bytes{});
    EXPECT_EQ(commands.Flash(0x5000, 1030), block);
    const auto read = Ask(command::ReadFlash, {0x00, 0x50, 0x00, 0x00, 62});
    EXPECT_EQ(*read, Bytes(block.begin(), block.begin() + 62));
    // The last bytes of the flash come back short, and nothing past it.
    EXPECT_EQ(Ask(command::ReadFlash, {0xF0, 0xFF, 0x03, 0x00, 62})->size(), 16u);
    EXPECT_EQ(Ask(command::ReadFlash, {0x00, 0x00, 0x04, 0x00, 62}), Bytes{});
}

TEST_F(SimCommandsHandler, GpsReadAndAntennaStepShareCommand11)
{
    // With one command value for both jobs, only the payload differs. An empty payload gets a
    // 17-byte GPS reply, 12 bytes get none, and 17 bytes get a 20-byte reply.
    EXPECT_EQ(Ask(command::ReadGps, {})->size(), 17u);
    Bytes altitude = {0x40, 0x5A};   // binary16 200.0
    altitude.resize(12, 0);
    EXPECT_FALSE(Ask(command::AntennaPosition, altitude).has_value());
    Bytes step(17, 0);
    // At about 111320 m per degree of latitude, 200 / 111320 degrees puts the aircraft 200 m north
    // of home.
    WriteFloat(&step[0], static_cast<float>(sim::HomeLatitude + 200 / 111320.0));
    WriteFloat(&step[4], static_cast<float>(sim::HomeLongitude));
    const auto reply = Ask(command::ReadGps, step);
    ASSERT_EQ(reply->size(), 20u);
    // The aircraft 200 m north of the antenna and 200 m up.
    EXPECT_NEAR(std::fmod(ReadFloat(reply->data()) + 180, 360.0), 180, 1);
    EXPECT_NEAR(ReadFloat(reply->data() + 4), 45, 1);
    EXPECT_NEAR(ReadFloat(reply->data() + 8), 200, 2);
}

} // namespace
