// JKV logs come from a flight logger's files: any bytes must read without a crash, a hang
// or a read past the samples, and every record set built from the tree stays in range.
#include "core/RecordSet.h"
#include "importer/JKVReader.h"
#include "importer/JKVRecordSet.h"
#include "importer/JKVViews.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const importer::JKVData jkv = importer::ReadJKVText(std::string_view(reinterpret_cast<const char*>(data), size));
    // Record sets of the first nodes only: each costs its whole range, and the ranges are
    // what could overrun.
    std::vector<const importer::JKVBaseView*> pending = {jkv.root.get()};
    for (int built = 0; !pending.empty(); ++built) {
        const importer::JKVBaseView* node = pending.back();
        pending.pop_back();
        const long long end = static_cast<long long>(node->start) + node->count;
        if (node->start < 0 || node->count < 0 || end > static_cast<long long>(jkv.samples.size()))
            __builtin_trap();
        if (built < 8)
            importer::CreateRecordSetFromView(jkv, *node);
        for (const auto& child : node->children)
            pending.push_back(child.get());
    }
    return 0;
}
