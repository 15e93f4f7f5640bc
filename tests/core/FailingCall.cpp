#include "tests/core/FailingCall.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

struct Failure {
    FailingCall::Call call;
    dev_t device;
    ino_t inode;
    int error;
};

// The failure is written only while nothing is armed; the calls read it once armed is seen.
Failure failure{};
std::atomic<bool> armed{false};
std::atomic<bool> met{false};

// Whether this call is the armed one; from then on nothing is armed.
bool FailsNow(FailingCall::Call call, int fd)
{
    if (!armed.load(std::memory_order_acquire) || failure.call != call)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_dev != failure.device || info.st_ino != failure.inode)
        return false;
    bool wasArmed = true;
    if (!armed.compare_exchange_strong(wasArmed, false))
        return false;
    met.store(true);
    return true;
}

// The definition after this program's own, in the order the dynamic linker looks them up.
template <typename Function>
Function* Next(const char* name)
{
    auto* const function = reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
    if (function == nullptr)
        std::abort();
    return function;
}

} // namespace

FailingCall::FailingCall(Call call, const std::filesystem::path& file, int error)
{
    struct stat info;
    if (::stat(file.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot arm a failure on " + file.string());
    failure = Failure{call, info.st_dev, info.st_ino, error};
    met.store(false);
    armed.store(true, std::memory_order_release);
}

FailingCall::~FailingCall()
{
    armed.store(false);
}

bool FailingCall::Met() const
{
    return met.load();
}

extern "C" int fsync(int fd)
{
    static const auto next = Next<int(int)>("fsync");
    if (FailsNow(FailingCall::Call::Fsync, fd)) {
        errno = failure.error;
        return -1;
    }
    return next(fd);
}

extern "C" int close(int fd)
{
    static const auto next = Next<int(int)>("close");
    if (FailsNow(FailingCall::Call::Close, fd)) {
        next(fd);
        errno = failure.error;
        return -1;
    }
    return next(fd);
}
