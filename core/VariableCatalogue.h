#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/VariableType.h"

namespace logger {

// loggerWord / loggerBit value of a variable the autopilot logger cannot log.
inline constexpr std::uint8_t notLoggable = 255;

struct VariableDictionaryEntry {
    std::string name;
    std::wstring group; // the path up to its last "/", or the whole path without one
    std::wstring path;
    std::wstring description;
    VariableType type;
    std::string format;
    std::uint8_t loggerWord; // 1 ... 7: mask word loggerWord - 1 of the logger configuration
    std::uint8_t loggerBit;  // 0 ... 31 within that word

    VariableDictionaryEntry();
    VariableDictionaryEntry(std::string name, std::wstring path, std::wstring description);
    VariableDictionaryEntry(std::string name, std::wstring path, std::wstring description,
                            VariableType type, std::string format, std::uint8_t loggerWord,
                            std::uint8_t loggerBit);
};

inline constexpr std::size_t variableDictionarySize = 189;

// In table order; keys are unique. Built before main: code that runs during static
// initialisation of another file must not read it.
extern const std::array<VariableDictionaryEntry, variableDictionarySize> VariableDictionaryTable;

// First entry whose name equals the key exactly (case-sensitive), or null.
const VariableDictionaryEntry* FindVariableDictionaryEntry(std::string_view key);

// Key -> copy of its entry, ordered by key; built once, safe to call from any thread.
const std::map<std::string, VariableDictionaryEntry>& GetVariableDictionary();

} // namespace logger
