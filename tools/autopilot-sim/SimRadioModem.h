#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "tools/autopilot-sim/AutopilotSim.h"

namespace sim {

// The ground station's own radio modem in its command mode, behind the simulator's pty.
// "AT+++\r" in the byte stream enters the mode (the simulator's raw-mode trigger); then
// 0xCC commands are answered from a 256-byte EEPROM image until "CC 41 54 4F 0D" (ATO)
// leaves it and frames flow to the autopilot again.
//
// Answers: enter CC 43 4F 4D; exit CC 44 41 54; status CC + 2 version bytes; read EEPROM
// CC address length data; write EEPROM CC address length; digital inputs CC bits; ADC CC hi
// lo; RSSI and temperature CC value; the other commands echo their first two bytes.
//
// The byte handler runs on the simulator's server thread; the accessors on any thread.
class SimRadioModem {
public:
    static constexpr std::size_t EepromSize = 256;

    explicit SimRadioModem(AutopilotSim& simulator);
    SimRadioModem(const SimRadioModem&) = delete;
    SimRadioModem& operator=(const SimRadioModem&) = delete;

    // Arms the "AT+++\r" trigger on the simulator; this object must outlive it.
    void Attach();

    std::array<std::uint8_t, EepromSize> Eeprom() const;
    void SetEeprom(std::uint8_t address, std::span<const std::uint8_t> bytes);
    bool InCommandMode() const;
    // Every complete command received in command mode, in order (the entry excluded).
    std::vector<std::vector<std::uint8_t>> Commands() const;
    void SetInputs(std::uint8_t digital, std::uint16_t adc, std::uint8_t rssi, std::uint8_t temperature);

    // Fault knobs for the next count answers: cut by one byte, or not sent at all.
    void ShortenAnswers(int count);
    void DropAnswers(int count);

private:
    void Receive(std::span<const std::uint8_t> bytes);
    // The length of the command that starts pending, or 0 while it is incomplete.
    std::size_t CommandLength() const;
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& command);
    void Send(std::vector<std::uint8_t> answer);

    AutopilotSim& simulator;

    mutable std::mutex lock;   // guards everything below
    std::array<std::uint8_t, EepromSize> eeprom{};
    bool commandMode = false;
    std::vector<std::uint8_t> pending;
    std::vector<std::vector<std::uint8_t>> commands;
    std::uint8_t digitalInputs = 0x02;
    std::uint16_t adcValue = 0x200;
    std::uint8_t rssiValue = 0x9C;
    std::uint8_t temperatureValue = 27;
    int shortAnswers = 0;
    int droppedAnswers = 0;
};

} // namespace sim
