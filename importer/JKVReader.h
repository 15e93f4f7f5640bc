#pragma once

#include "importer/JKVData.h"

#include <string>
#include <string_view>

namespace importer {

// Reads a JKV log and builds its view tree. Throws std::runtime_error "Cannot open file"
// when the file cannot be opened and "Cannot read file" when reading it fails. Malformed
// lines are never rejected: what cannot be scanned keeps its earlier value.
JKVData ReadJKVFile(const std::wstring& path);

// The same for the bytes of a file (Windows line ends and a 0x1A end mark allowed).
JKVData ReadJKVText(std::string_view bytes);

} // namespace importer
