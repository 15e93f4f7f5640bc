#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

// Writes a file whole or not at all, for every file the program saves. The bytes go to a
// temporary file beside the target, "<name>.tmp<pid>-<n>", which replaces the target only
// after every write, the flush to the disk and the close succeeded; until then, and after
// any failure, the target stays as it was and the temporary is removed. Writes are not
// buffered, so a failure shows at the write that meets it (a full disk, a file-size limit).
//
// A temporary left by a save that was killed is removed by the next save of the same target.
// The writer holds a lock on its temporary until the rename, so a temporary whose lock is
// free belongs to no running save, in this process or any other.
//
// Failures throw std::system_error: code() is the system's error (its message() the system's
// own text, as strerror gives it) and what() names the target too.
class AtomicFileWriter {
public:
    // Linux has no errno for a pipe or a device in place of a file; its message() is "not a
    // regular file", so callers that show a code's text beside the path read right.
    static std::error_code NotRegularFile();

    // Creates the temporary. A target that is a symbolic link is written through: the file
    // it leads to is replaced and the link stays. A target that exists keeps its permissions.
    // One that exists and is no regular file (a folder, a pipe, a device) is refused before
    // anything is made: what() says "<target> is not a regular file", code() is EISDIR for
    // a folder and NotRegularFile() for the others.
    explicit AtomicFileWriter(const std::string& path);
    // Removes the temporary unless Commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Writes every byte or throws.
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // Flushes the temporary to the disk, closes it and renames it over the target.
    void Commit();

    // The file that Commit replaces (the target with its symbolic links followed).
    const std::string& Target() const { return target_; }

private:
    [[noreturn]] void Fail(int error, const std::string& what);
    [[noreturn]] void Fail(std::error_code error, const std::string& what);
    void Discard();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;      // the temporary, open for writing
    int lockFd_ = -1;  // the same open file: holds its lock until after the rename
};
