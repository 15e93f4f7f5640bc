#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// The modem test's two byte records, shown one letter per byte (code 65 + value, so 0x00 is
// "A" and 0x19 "Z"), shared by the receiver
// thread (which appends what came in) and the user-interface thread (which appends what went
// out, clears, wraps and shows). Every member locks.
class ModemTestBuffer {
public:
    static constexpr std::size_t WrapAt = 1400;

    struct Snapshot {
        std::vector<std::uint8_t> outgoing;
        std::vector<std::uint8_t> incoming;
    };

    // Appends the frame; when the outgoing record then holds more than 1400 bytes
    // both texts are emptied (returns true).
    bool AddOutgoing(std::span<const std::uint8_t> frame);
    void AddIncoming(std::span<const std::uint8_t> bytes);
    void Clear();
    Snapshot Take() const;

    static char16_t Letter(std::uint8_t byte) { return static_cast<char16_t>(65 + byte); }

private:
    mutable std::mutex lock;
    std::vector<std::uint8_t> outgoing;
    std::vector<std::uint8_t> incoming;
};
