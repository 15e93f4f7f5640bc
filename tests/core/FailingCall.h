#pragma once

#include <sys/types.h>

#include <filesystem>

// This test program's own fsync and close stand in front of the C library's (or a sanitizer's in
// front of that) and pass every call on, unless a FailingCall is armed. So a test can make the
// flush or the close of one file fail, as a quota or a network file system does, and no other
// test in the program sees a difference.
class FailingCall {
public:
    enum class Call { Fsync, Close };

    // While the object lives, the first call of the kind on a descriptor open on file (found by
    // device and inode, so any descriptor of it) fails with error. A failed close still releases
    // the descriptor, as the system's own does. One object at a time.
    FailingCall(Call call, const std::filesystem::path& file, int error);
    ~FailingCall();
    FailingCall(const FailingCall&) = delete;
    FailingCall& operator=(const FailingCall&) = delete;

    // Whether the call came and failed.
    bool Met() const;
};
