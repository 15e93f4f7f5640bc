#pragma once

#include <QString>

#include <iosfwd>
#include <memory>
#include <stdexcept>

namespace platform {

// What Document::Serialize gets: the direction, the file's path, and on request a stream
// over the file. Loading reads the file at path() (or through in()); storing either writes
// through out(), which goes to a temporary file that replaces the file only after
// Serialize returned normally, or saves to path() itself with the same care.
class Archive {
public:
    enum class Mode { Load, Store };

    Archive(Mode mode, const QString& path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return mode_ == Mode::Load; }
    bool IsStoring() const { return mode_ == Mode::Store; }
    const QString& path() const { return path_; }

    // Throw ArchiveException when the file cannot be opened.
    std::istream& in();
    std::ostream& out();

    // Storing through out(): replaces the file; throws ArchiveException on a write error.
    // Nothing happens when out() was never used.
    void Commit();

private:
    struct Streams;
    Mode mode_;
    QString path_;
    std::unique_ptr<Streams> streams_;
};

// Thrown where a file cannot be read or written; the framework shows the message for
// its cause. Any other std::exception out of Serialize counts as Generic.
class ArchiveException : public std::runtime_error {
public:
    enum class Cause { Generic, BadFormat, EndOfFile, ReadError, WriteError };

    ArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

} // namespace platform
