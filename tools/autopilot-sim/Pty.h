#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// A pseudo-terminal in raw mode. The simulator keeps the master and holds the slave open too,
// so the master does not fail with EIO while no ground station has the slave open.
class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return master >= 0; }
    const std::string& SlavePath() const { return slavePath; }

    // Waits at most waitMs for bytes from the ground station; returns how many were read
    // (0 on time-out or error).
    std::size_t Read(std::uint8_t* buffer, std::size_t max, int waitMs);
    // Writes all bytes; false if the pty failed.
    bool Write(const std::uint8_t* data, std::size_t n);

private:
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

} // namespace sim
