#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RawPort;

// The radio modem's command mode as the configuration dialog uses it, without widgets: the
// byte sequences, the EEPROM reads and writes, the log lines, and the checks of typed values.
//
// The DES key never reaches a log line: the key bytes of a write to, or a read from, address
// D0 are left out of "Out:" and "In:", and the buffers that held them are zeroed after use.
class AerocommModem {
public:
    static constexpr std::size_t MaxAnswer = 20;
    static constexpr std::uint8_t DesKeyAddress = 0xD0;
    static constexpr std::uint8_t DesKeyLength = 7;

    using LogLine = std::function<void(const std::string&)>;

    AerocommModem(RawPort& port, LogLine log);

    // Sends bytes and reads the answer (at most 20 bytes); false without a log line when the
    // port is not open.
    bool Exchange(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& answer);

    void EnterCommandMode();
    void ExitCommandMode();
    // Immediate commands whose answer is only logged.
    void Send(std::initializer_list<std::uint8_t> bytes);

    // The data read, or nothing when the answer was not exactly 3 + length bytes.
    std::optional<std::vector<std::uint8_t>> ReadEeprom(std::uint8_t address, std::uint8_t length);
    // Reads without checking the answer's length (the identification text).
    std::vector<std::uint8_t> ReadEepromUnchecked(std::uint8_t address, std::uint8_t length);
    bool WriteEeprom(std::uint8_t address, const std::vector<std::uint8_t>& data);

    // Answer byte 1 of a two-byte answer (digital inputs, RSSI, temperature), or nothing.
    std::optional<std::uint8_t> ReadByte(std::uint8_t command);
    // Bytes 1 and 2 as byte 1 x 256 + byte 2, or nothing.
    std::optional<int> ReadAdc();

private:
    void Log(const char* prefix, const std::vector<std::uint8_t>& bytes, std::size_t hideFrom, std::size_t hideCount);

    RawPort& port;
    LogLine log;
};

// Checks of the dialog's hexadecimal edits: only 0-9, a-f, A-F (blanks around allowed).
// A single-byte field: 1 or 2 digits within [minimum, maximum].
std::optional<std::uint8_t> ParseHexByte(const std::string& text, int minimum, int maximum);
// Exactly digits hex digits (12 for the destination id, 14 for the DES key) as bytes, most
// significant first.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text, std::size_t digits);
// "%.2X" of every byte joined (the destination id, MAC id, DES key).
std::string HexText(const std::vector<std::uint8_t>& bytes);
