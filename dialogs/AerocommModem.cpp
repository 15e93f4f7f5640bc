/*
 * Builds the radio modem's command-mode requests, each starting with the 0xCC prefix, and sends
 * them through the RawPort. Exchange is the only method that touches the port and writes the log
 * lines. The EEPROM reads and writes and the immediate commands only build a request and pick
 * bytes out of the answer. The free functions convert the dialog's hexadecimal text to bytes and
 * back.
 */
#include "dialogs/AerocommModem.h"

#include "core/CLocale.h"
#include "dialogs/RawPort.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint8_t Prefix = 0xCC;

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs are trimmed; text made only of them becomes empty, which AllHex then
    // rejects.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool AllHex(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void Wipe(std::vector<std::uint8_t>& bytes)
{
    std::fill(bytes.begin(), bytes.end(), 0);
}

} // namespace

AerocommModem::AerocommModem(RawPort& port, LogLine log)
    : port(port)
    , log(std::move(log))
{
}

// Bytes with index in [hideFrom, hideFrom + hideCount) are skipped, so passing hideFrom equal to
// the size hides nothing.
void AerocommModem::Log(const char* prefix, const std::vector<std::uint8_t>& bytes, std::size_t hideFrom,
                        std::size_t hideCount)
{
    std::string line = prefix;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i >= hideFrom && i < hideFrom + hideCount)
            continue;
        line += clocale::Format("%.2X ", bytes[i]);
    }
    log(line);
}

bool AerocommModem::Exchange(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& answer)
{
    if (!port.Exchange(bytes, answer, MaxAnswer))
        return false;
    // A write to or read from the key's address carries the key after the 4-byte command
    // header and after the 3-byte answer header.
    const bool key = bytes.size() >= 4 && bytes[0] == Prefix && (bytes[1] == 0xC0 || bytes[1] == 0xC1) &&
                     bytes[2] == DesKeyAddress;
    // A key write CC C1 D0 07 k0..k6 logs as "Out: CC C1 D0 07 " and its answer is logged whole. A
    // key read's request has no key bytes, but its answer loses the 7 bytes after the 3-byte
    // header.
    Log("Out: ", bytes, key ? 4 : bytes.size(), key ? DesKeyLength : 0);
    Log("In: ", answer, key && bytes[1] == 0xC0 ? 3 : answer.size(), key ? DesKeyLength : 0);
    return true;
}

void AerocommModem::EnterCommandMode()
{
    Send({'A', 'T', '+', '+', '+', '\r'});
}

void AerocommModem::ExitCommandMode()
{
    Send({Prefix, 'A', 'T', 'O', '\r'});
}

void AerocommModem::Send(std::initializer_list<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> answer;
    Exchange(std::vector<std::uint8_t>(bytes), answer);
}

std::optional<std::vector<std::uint8_t>> AerocommModem::ReadEeprom(std::uint8_t address, std::uint8_t length)
{
    std::vector<std::uint8_t> answer;
    // The answer must be the 3-byte header plus the data, e.g. exactly 5 bytes for a 2-byte read.
    // The answer is zeroed on both paths because it may hold the DES key; clearing the returned
    // copy is the caller's job.
    if (!Exchange({Prefix, 0xC0, address, length}, answer) || answer.size() != 3u + length) {
        Wipe(answer);
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(answer.begin() + 3, answer.end());
    Wipe(answer);
    return data;
}

std::vector<std::uint8_t> AerocommModem::ReadEepromUnchecked(std::uint8_t address, std::uint8_t length)
{
    std::vector<std::uint8_t> answer;
    // The Exchange result is ignored: a closed port leaves the answer empty, so this returns an
    // empty vector, as it does for any answer of 3 bytes or fewer.
    Exchange({Prefix, 0xC0, address, length}, answer);
    if (answer.size() <= 3)
        return {};
    return std::vector<std::uint8_t>(answer.begin() + 3, answer.end());
}

bool AerocommModem::WriteEeprom(std::uint8_t address, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> request{Prefix, 0xC1, address, static_cast<std::uint8_t>(data.size())};
    request.insert(request.end(), data.begin(), data.end());
    std::vector<std::uint8_t> answer;
    const bool sent = Exchange(request, answer);
    // The request, which holds the key when written to D0, is zeroed. The result only says the
    // bytes went out, not what the modem answered.
    Wipe(request);
    return sent;
}

std::optional<std::uint8_t> AerocommModem::ReadByte(std::uint8_t command)
{
    std::vector<std::uint8_t> answer;
    if (!Exchange({Prefix, command}, answer) || answer.size() < 2)
        return std::nullopt;
    return answer[1];
}

std::optional<int> AerocommModem::ReadAdc()
{
    std::vector<std::uint8_t> answer;
    if (!Exchange({Prefix, 0x21}, answer) || answer.size() < 3)
        return std::nullopt;
    // For example, answer bytes xx 02 10 give 2 x 256 + 16 = 528.
    return answer[1] * 256 + answer[2];
}

std::optional<std::uint8_t> ParseHexByte(const std::string& text, int minimum, int maximum)
{
    const std::string digits = Trimmed(text);
    // With at most two digits, stoi cannot overflow and yields 0..255 before the range check; e.g.
    // " 1f " with range 0..255 gives 0x1F.
    if (!AllHex(digits) || digits.size() > 2)
        return std::nullopt;
    const int value = std::stoi(digits, nullptr, 16);
    if (value < minimum || value > maximum)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text, std::size_t digits)
{
    const std::string hex = Trimmed(text);
    // An odd digit count is always refused; "0A1B" with digits 4 gives {0x0A, 0x1B}.
    if (!AllHex(hex) || hex.size() != digits || digits % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string HexText(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += clocale::Format("%.2X", byte);
    return text;
}
