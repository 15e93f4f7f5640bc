/*
 * Forks a child to run a test body whose effects must not reach the test process, above all a
 * per-process file-size limit, and carries the body's text back through a pipe. The child writes
 * its report and then exits with 0 if the body returned or 1 if it threw. The parent reads until
 * end of file, reaps the child, sets returned from the exit status and adds any killing signal to
 * the report. Small file helpers beside it let a test check what a failed save left on disk.
 */
#include "tests/support/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

// Loops because write may take fewer bytes than asked or be interrupted; on any other error it
// stops quietly, leaving a shorter report.
void WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        p += written;
        left -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void RunChild(int out, const std::function<std::string()>& body)
{
    // Stays 1 unless body returns, so a throw reads as not returned in the parent.
    int status = 1;
    std::string report;
    try {
        report = body();
        status = 0;
    } catch (const std::exception& e) {
        report = std::string("threw: ") + e.what();
    } catch (...) {
        report = "threw";
    }
    WriteAll(out, report);
    ::_exit(status);
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(pipeEnds[1], body);
    }
    ::close(pipeEnds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    while (true) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        outcome.report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Retried across signals so that status holds the child's real exit.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.returned = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        outcome.report += " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
    return outcome;
}

void LimitFileSize(std::uint64_t limit)
{
    // Soft and hard limits are both set; SIGXFSZ is ignored first, so a write past the limit fails
    // with EFBIG and does not kill the child.
    const rlimit fileSize{limit, limit};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot limit the file size");
}

ChildOutcome RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body)
{
    // body is captured by reference and runs in the child before RunInChild returns.
    return RunInChild([&] {
        LimitFileSize(limit);
        return body();
    });
}

std::string FileTooLargeText()
{
    return std::generic_category().message(EFBIG);
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the result can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
