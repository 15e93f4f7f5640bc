/*
 * Emulates a radio modem's command mode for the simulator. Attach arms the simulator's entry
 * trigger, and from then on Receive gets each chunk of incoming bytes on the server thread.
 * Receive adds the bytes to pending, uses CommandLength to cut out complete 0xCC commands, logs
 * them, and builds replies with Answer; Send then applies the drop and shorten knobs before
 * writing each reply. One mutex guards every field after the simulator reference, so tests can
 * read the EEPROM image, the command log and the mode, or set inputs and fault knobs, from any
 * thread.
 */
#include "tools/autopilot-sim/SimRadioModem.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr std::uint8_t Prefix = 0xCC;
const std::vector<std::uint8_t> EnterSequence{'A', 'T', '+', '+', '+', '\r'};
// The exit sequence starts with Prefix so it is framed like any other command; CommandLength gives
// second byte 'A' a five-byte length so the whole sequence can be compared here.
const std::vector<std::uint8_t> ExitSequence{Prefix, 'A', 'T', 'O', '\r'};

} // namespace

SimRadioModem::SimRadioModem(AutopilotSim& simulator)
    : simulator(simulator)
{
    // A plausible factory image: identification text, server, 57600 baud, channel 0x10.
    const char id[] = "AC4868-250 v2.1 simulated radio modem    ";
    std::memcpy(eeprom.data(), id, 40);
    eeprom[0x3C] = 0x05;
    eeprom[0x3D] = 0x18;
    eeprom[0x40] = 0x10;
    eeprom[0x41] = 0x01;
    eeprom[0x42] = 0xFC;
    eeprom[0x45] = 0x02;
    eeprom[0x4C] = 0x10;
    eeprom[0x4D] = 0x04;
    eeprom[0x56] = 0x21;
    eeprom[0x58] = 0xF0;
    eeprom[0x5B] = 0x80;
    eeprom[0x63] = 0x60;
    const std::uint8_t destination[] = {0x00, 0x50, 0x67, 0x12, 0x34, 0x56};
    std::copy(std::begin(destination), std::end(destination), eeprom.begin() + 0x70);
    eeprom[0x76] = 0x01;
    const std::uint8_t mac[] = {0x00, 0x50, 0x67, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(mac), std::end(mac), eeprom.begin() + 0x80);
    eeprom[0x8E] = 0x60;
    const std::uint8_t key[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    std::copy(std::begin(key), std::end(key), eeprom.begin() + 0xD0);
}

void SimRadioModem::Attach()
{
    // The lambda captures this, so Receive runs on this object for every byte chunk the simulator
    // passes on after the trigger.
    simulator.SetRawModeTrigger(EnterSequence, [this](std::span<const std::uint8_t> bytes) { Receive(bytes); });
}

void SimRadioModem::Receive(std::span<const std::uint8_t> bytes)
{
    // Replies are collected under the lock and written only after it is released, because Send
    // locks the same non-recursive mutex.
    std::vector<std::vector<std::uint8_t>> answers;
    bool leave = false;
    {
        std::lock_guard guard(lock);
        if (!commandMode) {
            // The trigger just fired: the modem confirms the mode before reading commands.
            commandMode = true;
            // Clearing on entry discards bytes left from an earlier session, including any that
            // followed an exit sequence in the same chunk.
            pending.clear();
            answers.push_back({Prefix, 'C', 'O', 'M'});
        }
        pending.insert(pending.end(), bytes.begin(), bytes.end());
        // Parsing stops at the exit sequence, so bytes after it are not treated as commands; they
        // stay in pending until the next entry clears them.
        while (!pending.empty() && !leave) {
            if (pending[0] != Prefix) {
                // Outside a command the modem ignores stray bytes (a repeated "AT+++\r").
                pending.erase(pending.begin());
                continue;
            }
            const std::size_t length = CommandLength();
            // An incomplete command stays in pending until a later chunk completes it, e.g. CC C1
            // 10 with the length byte still missing.
            if (length == 0)
                break;
            std::vector<std::uint8_t> command(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            commands.push_back(command);
            if (command == ExitSequence) {
                commandMode = false;
                leave = true;
                answers.push_back({Prefix, 'D', 'A', 'T'});
            } else {
                answers.push_back(Answer(command));
            }
        }
    }
    for (auto& answer : answers)
        Send(std::move(answer));
    // Raw mode is cleared only after the DAT confirmation has been written.
    if (leave)
        simulator.ClearRawMode();
}

// The second byte selects the size, e.g. CC 00 xx is 3 bytes, CC C0 addr len is 4, and any
// unlisted code is just the 2-byte header.
std::size_t SimRadioModem::CommandLength() const
{
    if (pending.size() < 2)
        return 0;
    std::size_t length = 2;
    switch (pending[1]) {
    case 0x00: case 0x03: case 0x08: case 0x23:
        length = 3;
        break;
    case 0x24: case 0xC0:
        length = 4;
        break;
    case 0xC1:
        // The data length is the fourth byte; until it arrives the header alone is awaited.
        length = pending.size() >= 4 ? 4 + pending[3] : 4;
        break;
    case 'A':
        length = ExitSequence.size();
        break;
    default:
        length = 2;
        break;
    }
    return pending.size() >= length ? length : 0;
}

std::vector<std::uint8_t> SimRadioModem::Answer(const std::vector<std::uint8_t>& command)
{
    // CommandLength has already ensured the bytes read here exist: index 2 and 3 for C0, and 4 +
    // length data bytes for C1.
    switch (command[1]) {
    case 0x00:
        return {Prefix, 0x21, 0x03};
    case 0x20:
        return {Prefix, digitalInputs};
    case 0x21:
        // The ADC value goes out high byte first, e.g. 0x0200 becomes 02 00.
        return {Prefix, static_cast<std::uint8_t>(adcValue >> 8), static_cast<std::uint8_t>(adcValue)};
    case 0x22:
        return {Prefix, rssiValue};
    case 0xA4:
        return {Prefix, temperatureValue};
    case 0xC0: {
        std::vector<std::uint8_t> answer{Prefix, command[2], command[3]};
        // Addresses wrap around the image: address 0xFE with length 4 reads 0xFE, 0xFF, 0x00,
        // 0x01.
        for (std::size_t i = 0; i < command[3]; ++i)
            answer.push_back(eeprom[(command[2] + i) % EepromSize]);
        return answer;
    }
    case 0xC1:
        for (std::size_t i = 0; i < command[3]; ++i)
            eeprom[(command[2] + i) % EepromSize] = command[4 + i];
        // The write reply echoes address and length but no data.
        return {Prefix, command[2], command[3]};
    default:
        return {Prefix, command[1]};
    }
}

void SimRadioModem::Send(std::vector<std::uint8_t> answer)
{
    {
        std::lock_guard guard(lock);
        // Dropping is checked first, so a dropped reply does not use up a shorten count; with both
        // knobs at 1, the first reply is dropped and the second loses its last byte.
        if (droppedAnswers > 0) {
            --droppedAnswers;
            return;
        }
        if (shortAnswers > 0) {
            --shortAnswers;
            // Every reply has at least two bytes, so a shortened one still keeps its prefix.
            answer.pop_back();
        }
    }
    simulator.WriteRaw(answer);
}

std::array<std::uint8_t, SimRadioModem::EepromSize> SimRadioModem::Eeprom() const
{
    std::lock_guard guard(lock);
    // Returns a copy taken under the lock, so the caller gets one consistent snapshot.
    return eeprom;
}

void SimRadioModem::SetEeprom(std::uint8_t address, std::span<const std::uint8_t> bytes)
{
    std::lock_guard guard(lock);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        eeprom[(address + i) % EepromSize] = bytes[i];
}

bool SimRadioModem::InCommandMode() const
{
    std::lock_guard guard(lock);
    return commandMode;
}

std::vector<std::vector<std::uint8_t>> SimRadioModem::Commands() const
{
    std::lock_guard guard(lock);
    return commands;
}

void SimRadioModem::SetInputs(std::uint8_t digital, std::uint16_t adc, std::uint8_t rssi, std::uint8_t temperature)
{
    std::lock_guard guard(lock);
    digitalInputs = digital;
    adcValue = adc;
    rssiValue = rssi;
    temperatureValue = temperature;
}

void SimRadioModem::ShortenAnswers(int count)
{
    std::lock_guard guard(lock);
    shortAnswers = count;
}

void SimRadioModem::DropAnswers(int count)
{
    std::lock_guard guard(lock);
    droppedAnswers = count;
}

} // namespace sim
