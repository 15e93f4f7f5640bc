#pragma once

#include "importer/JKVData.h"

#include <array>
#include <string>
#include <string_view>

namespace importer {

// Reads a JKV log and builds its view tree. Throws std::runtime_error "Cannot open file"
// when the file cannot be opened and "Cannot read file" when reading it fails. Malformed
// lines are never rejected: what cannot be scanned keeps its earlier value.
JKVData ReadJKVFile(const std::wstring& path);

// The same for the bytes of a file (Windows line ends and a 0x1A end mark allowed).
JKVData ReadJKVText(std::string_view bytes);

// (year, month, day) from the first three digit groups of a "[date]" text; day.month.year
// and year-month-day both work (a first number below 32 is taken as the day).
std::array<int, 3> ParseDate(std::wstring_view text);

} // namespace importer
