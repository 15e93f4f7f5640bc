// libFuzzer target: any telemetry frame, of any type and length, through the decoder.
// The payload is copied into a vector of its exact size, so a read past it trips ASan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/ModemData.h"
#include "link/Protocol.h"
#include "link/RS232.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static RS232 port;
    static Protocol protocol(port);
    static ModemData modem(protocol);

    Protocol::Frame frame;
    frame.cmd = data[0] & 0x7F;
    frame.ts = data[1] | (data[2] << 8);
    frame.payload.assign(data + 3, data + size);
    std::vector<TelemetrySample> samples;
    if (modem.DecodeFrame(frame, samples) != frame.cmd)
        std::abort();
    if (modem.powerChannel >= ModemData::PowerChannels || modem.pidLoopIndex >= ModemData::PidLoops)
        std::abort();
    for (const TelemetrySample& sample : samples) {
        if (sample.name == nullptr)
            std::abort();
    }
    return 0;
}
