// Feeds arbitrary bytes to the link's receive path as the reader thread would, then takes the
// queues, so every length and stamp the wire can hold goes through the bounds of the parser.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/Protocol.h"
#include "link/RS232.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RS232 port;
    Protocol protocol(port);
    int callbacks = 0;
    protocol.AddFrameCallback([&callbacks] { ++callbacks; });
    // The first byte picks how the rest is cut into reads.
    const std::size_t chunk = size > 0 ? 1 + data[0] % 68 : 1;
    for (std::size_t offset = size > 0 ? 1 : 0; offset < size; offset += chunk) {
        const std::size_t n = offset + chunk <= size ? chunk : size - offset;
        protocol.ReceiveBytes(std::span<const std::uint8_t>(data + offset, n));
    }
    Protocol::FrameQueue frames;
    protocol.TakeTelemetryFrames(frames);
    for (const Protocol::Frame& frame : frames) {
        if (frame.payload.size() > Protocol::MaxReceivePayload || frame.cmd > 0x7F)
            __builtin_trap();
    }
    if (static_cast<std::size_t>(callbacks) != frames.size())
        __builtin_trap();
    protocol.TakeReplies(frames);
    for (const Protocol::Frame& frame : frames) {
        if (frame.payload.empty() || frame.payload.size() > Protocol::MaxReceivePayload || frame.ts > 0x3FF)
            __builtin_trap();
    }
    return 0;
}
