#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// What a child process came back with.
struct ChildOutcome {
    bool returned = false;  // the body returned; false when it threw or the child died
    std::string report;     // the body's text, or what it threw
};

// Runs body in a child process (fork) and brings its text back: what the program told of a
// failure, for the parent to check. The body must not use test assertions, whose failures
// would stay in the child, and whatever it changes in memory (scripted answers used, log
// entries) stays there too. The child ends with _exit, so the parent's objects are not torn
// down twice. The parent's threads do not go along, and a lock one of them held at the fork
// stays locked in the child: stop them first (a link, a simulator), and let a body that needs
// them start them again.
ChildOutcome RunInChild(const std::function<std::string()>& body);

// In a child of RunInChild: from now on no file may grow beyond limit bytes, and SIGXFSZ is
// ignored, so that a write past the limit fails with EFBIG as on a full disk.
void LimitFileSize(std::uint64_t limit);

// RunInChild with the limit set before body runs.
ChildOutcome RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body);

// The text of the error a write past the limit meets ("File too large").
std::string FileTooLargeText();

// The bytes of a file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The names in a folder, sorted: a failed save leaves nothing beside the old file.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

} // namespace testsupport
