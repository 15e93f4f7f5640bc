#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// What the child process of RunWithFileSizeLimit came back with.
struct ChildOutcome {
    bool returned = false;  // the body returned; false when it threw or the child died
    std::string report;     // the body's text, or what it threw
};

// Runs body in a child process (fork) in which no file may grow beyond limit bytes and
// SIGXFSZ is ignored, so that a write past the limit fails with EFBIG as on a full disk.
// The body returns what the program told of the failure, for the parent to check; it must
// not use test assertions, whose failures would stay in the child. The child ends with
// _exit: the parent's objects are not torn down twice. Whatever the body changes in memory
// (scripted answers used, log entries) stays in the child too.
ChildOutcome RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body);

// The text of the error a write past the limit meets ("File too large").
std::string FileTooLargeText();

// The bytes of a file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The names in a folder, sorted: a failed save leaves nothing beside the old file.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

} // namespace testsupport
