#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Commands.h"
#include "link/LoggerConfig.h"
#include "tools/autopilot-sim/AutopilotSim.h"

namespace sim {

// The simulated autopilot's answers to the command set: a 2048-byte FRAM image,
// the model name, the logger configuration, the firmware version, the telemetry
// switch, the voice buffer and a bootloader with its block buffer and flash.
// Sensor reads answer from the same flight as the telemetry.
//
// Handle runs on the simulator's server thread; the accessors may be called from
// any thread.
class SimCommands {
public:
    static constexpr std::size_t FlashSize = 0x40000;
    static constexpr std::size_t BlockBufferSize = 1030;
    static constexpr std::size_t VoiceBufferSize = 528;

    explicit SimCommands(AutopilotSim& simulator);
    SimCommands(const SimCommands&) = delete;
    SimCommands& operator=(const SimCommands&) = delete;

    // The reply payload for one request, or nullopt for send-only commands and
    // commands the autopilot does not know.
    std::optional<std::vector<std::uint8_t>> Handle(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    // Handle as the simulator's command handler; this object must outlive it.
    AutopilotSim::CommandHandler Handler();

    std::array<std::uint8_t, command::FramSize> Fram() const;
    void SetFram(std::uint16_t address, std::span<const std::uint8_t> bytes);
    std::string ModelName() const;
    void SetModelName(const std::string& name);
    LoggerConfig Logger() const;
    void SetLogger(const LoggerConfig& config);
    std::string FirmwareVersion() const;
    void SetFirmwareVersion(const std::string& version);

    // What the ground station last set (0 until it did).
    std::uint8_t ImuMode() const;
    std::uint8_t PneumaticsMode() const;
    std::uint8_t MagnetometerStep() const;
    std::array<std::uint8_t, 6> Rtc() const;   // year - 2000, month, day, hour, minute, second
    std::vector<std::uint8_t> Flash(std::uint32_t address, std::size_t count) const;
    std::vector<std::uint8_t> VoiceBuffer() const;
    // Each page committed by command 72, as the voice buffer held it then.
    std::map<std::uint16_t, std::vector<std::uint8_t>> VoicePages() const;
    // Each block programmed by command 93 since the last erase, by flash address.
    std::map<std::uint32_t, std::vector<std::uint8_t>> ProgrammedBlocks() const;
    // Bootloader fault knobs: the next count block CRCs (command 90) come back wrong; flash
    // reads (command 94) at or above address get an empty reply.
    void SpoilBlockCrcs(int count);
    void SetFlashReadEnd(std::uint32_t address);

    // Fault knob of the configuration dialogs' tests: the next count FRAM reads (or writes)
    // whose first address is address get no reply. The link tries each request three times,
    // so count 3 makes one request fail.
    void DropFramRequests(std::uint16_t address, bool writes, int count);
    // Every later request of cmd gets this reply payload in place of the flight's values
    // (a calibration face held still, a fixed pneumatic reading); nullopt ends it.
    void SetFixedReply(std::uint8_t cmd, std::optional<std::vector<std::uint8_t>> reply);

private:
    using Reply = std::optional<std::vector<std::uint8_t>>;

    Reply ReadFram(std::span<const std::uint8_t> payload);
    // Counts down the FRAM knob; true when this request gets no reply.
    bool FramRequestDropped(std::uint8_t cmd, std::span<const std::uint8_t> payload);
    Reply FixedReply(std::uint8_t cmd) const;
    Reply WriteFram(std::span<const std::uint8_t> payload);
    Reply AntennaStep(std::span<const std::uint8_t> payload);
    Reply TimeSlots(std::uint8_t selector);
    Reply WriteVoiceBlock(std::span<const std::uint8_t> payload);
    Reply ReadVoiceBuffer(std::span<const std::uint8_t> payload);
    Reply WriteFirmwareChunk(std::span<const std::uint8_t> payload);
    Reply ProgramBlock(std::span<const std::uint8_t> payload);
    Reply ReadFlash(std::span<const std::uint8_t> payload);

    AutopilotSim& simulator;

    mutable std::mutex lock;   // guards everything below
    std::array<std::uint8_t, command::FramSize> fram{};
    std::string modelName = "QBR sim";
    LoggerConfig logger;
    std::string firmwareVersion = "QBR-AP 2.4 (simulator)";
    std::uint8_t imuMode = 0;
    std::uint8_t pneumaticsMode = 0;
    std::uint8_t magnetometerStep = 0;
    std::array<std::uint8_t, 6> rtc{};
    float antennaAltitude = 0;
    std::array<std::uint16_t, 22> maxSlotTimes{};
    std::array<std::uint8_t, VoiceBufferSize> voiceBuffer{};
    std::array<std::uint8_t, BlockBufferSize> blockBuffer{};
    std::vector<std::uint8_t> flash;
    std::map<std::pair<std::uint16_t, bool>, int> framDrops;   // (address, write) -> count
    std::map<std::uint8_t, std::vector<std::uint8_t>> fixedReplies;
    std::map<std::uint32_t, std::vector<std::uint8_t>> programmed;
    std::map<std::uint16_t, std::vector<std::uint8_t>> voicePages;
    int spoiltBlockCrcs = 0;
    std::uint32_t flashReadEnd = FlashSize;
};

// Fills the FRAM with a plausible configuration of every field the configuration dialogs use
// (altitude table, PID loops, modes, PWM limits, telemetry periods, mixer, calibrations, thresholds).
void LoadConfigFixture(SimCommands& commands);

} // namespace sim
