// Loads arbitrary bytes as a ".log" file, so every header, units line and value token a
// damaged file can hold goes through the reader's bounds; a failed load leaves no records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "core/ArchiveException.h"
#include "core/EventsLog.h"
#include "core/RecordSet.h"
#include "core/StringConv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = "/tmp/qbrgs-fuzz-" + std::to_string(getpid()) + ".log";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    EventsLog eventsLog;
    logger::RecordSet set;
    try {
        set.Load(StringToWString(input), eventsLog);
    } catch (const logger::ArchiveException&) {
        if (set.RecordCount() != 0)
            __builtin_trap();
    }
    return 0;
}
