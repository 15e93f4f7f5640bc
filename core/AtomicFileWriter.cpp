#include "core/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// As many links as the system follows in one path.
constexpr int maxLinkHops = 40;

std::string FollowLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current.string();
        const fs::path link = fs::read_symlink(current, error);
        if (error)
            return current.string();
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    // A loop of links: the link itself is replaced, as any other file would be.
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether fd, just opened at path, is still the file of that name.
bool StillNamed(int fd, const std::string& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// "<name>.tmp", then digits, "-" and digits: the writer's own temporaries of name, nothing else.
bool IsTemporaryOf(std::string_view entry, const std::string& prefix)
{
    if (entry.substr(0, prefix.size()) != prefix)
        return false;
    entry.remove_prefix(prefix.size());
    const std::size_t dash = entry.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == entry.size())
        return false;
    for (std::size_t i = 0; i < entry.size(); ++i)
        if (i != dash && (entry[i] < '0' || entry[i] > '9'))
            return false;
    return true;
}

// Removes the temporaries of name in folder that no running save holds locked: those of
// saves that were killed. A file whose lock cannot be tried is left alone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = name + ".tmp";
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, prefix))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        // The name is checked after the lock is taken: a save that just finished has renamed
        // its temporary to the target, which must stay.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && StillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(FollowLinks(path))
{
    // The rename would put a regular file in place of a pipe, a device or a folder; those are
    // refused before anything is made, and stay as they are.
    struct stat existing;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        Fail(S_ISDIR(existing.st_mode) ? std::error_code(EISDIR, std::generic_category()) : NotRegularFile(),
             target_ + " is not a regular file");

    const std::filesystem::path target(target_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const std::string name = target.filename().string();
    RemoveStaleTemporaries(folder, name);

    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = folder + "/" + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // 0666 under the umask, as for any file the user creates.
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            temporary_.clear();
            if (error == EEXIST)
                continue;
            Fail(error, "cannot create a temporary file beside " + target_);
        }
        // Between the creation and the lock another save may have taken the new file for a
        // stale one; then it is gone or going, and the next name is tried. A file system
        // without locks still gets its save, only its temporaries are never taken for stale.
        const bool lockedByOther = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (lockedByOther || !StillNamed(fd, temporary_)) {
            ::close(fd);
            temporary_.clear();
            continue;
        }
        fd_ = fd;
    }
    if (fd_ < 0)
        Fail(EEXIST, "cannot create a temporary file beside " + target_);
    // The lock belongs to the open file: this duplicate keeps it while fd_ is closed and its
    // close checked, until the temporary has its new name.
    lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockFd_ < 0)
        Fail(errno, "cannot create a temporary file beside " + target_);

    if (exists)
        ::fchmod(fd_, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

void AtomicFileWriter::Write(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, p, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            Fail(errno, "cannot write " + target_);
        if (written == 0)
            Fail(EIO, "cannot write " + target_);
        p += written;
        size -= static_cast<std::size_t>(written);
    }
}

void AtomicFileWriter::Commit()
{
    if (::fsync(fd_) != 0)
        Fail(errno, "cannot write " + target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno, "cannot write " + target_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        Fail(errno, "cannot replace " + target_);
    temporary_.clear();
    Discard();
}

std::error_code AtomicFileWriter::NotRegularFile()
{
    class Category : public std::error_category {
    public:
        const char* name() const noexcept override { return "qbrgs.file"; }
        std::string message(int) const override { return "not a regular file"; }
    };
    static const Category category;
    return {1, category};
}

void AtomicFileWriter::Fail(int error, const std::string& what)
{
    Fail(std::error_code(error, std::generic_category()), what);
}

void AtomicFileWriter::Fail(std::error_code error, const std::string& what)
{
    Discard();
    throw std::system_error(error, what);
}

void AtomicFileWriter::Discard()
{
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    for (int* fd : {&fd_, &lockFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
