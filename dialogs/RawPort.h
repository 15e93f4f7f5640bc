#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Protocol;
class RS232;

// The COM port's bytes for a dialog that speaks no frames (radio modem, modem test). While
// the link runs they come through the link's raw session, so the reader thread stays the
// port's one reader and the frame parser sees none of them; while it is stopped the port is
// used directly. Open from Begin to End (or destruction).
class RawPort {
public:
    RawPort(Protocol& protocol, RS232& port);
    ~RawPort();
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    void Begin();
    void End();
    bool IsOpen() const;

    bool Write(const std::uint8_t* data, std::size_t n);
    // Up to max bytes, waiting at most timeoutMs for the first.
    std::size_t Read(std::uint8_t* buffer, std::size_t max, int timeoutMs);
    // Drops whatever arrived unasked.
    void Clear();

    // Clear, write, then read until a quiet gap of quietMs or deadlineMs in all, at most max
    // bytes. False (nothing written) when the port is not open or the write failed.
    bool Exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& answer, std::size_t max,
                  int quietMs = 30, int deadlineMs = 300);

private:
    Protocol& protocol;
    RS232& port;
    bool session = false;
};
