// Loads arbitrary bytes as a ".2dt" layout file: every failure must be an exception, and
// what loads must hold only values the editor and the view can work with, and must write
// back and load again unchanged.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <string>

#include "view2d/LayoutFile.h"

namespace {

int Depth(const view2d::DrawTreeNode& node)
{
    int deepest = 0;
    for (const view2d::DrawTreeNode& child : node.childNodes)
        deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

void CheckDescriptions(const view2d::DrawTreeNode& node)
{
    if (node.desc) {
        view2d::DrawDesc mended = *node.desc;
        view2d::SanitizeLoadedDesc(mended);
        if (!(mended == *node.desc))
            __builtin_trap();
    }
    for (const view2d::DrawTreeNode& child : node.childNodes)
        CheckDescriptions(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    view2d::Layout layout;
    try {
        layout = view2d::ReadLayoutFromString(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (!layout)
        return 0;
    if (Depth(*layout) > view2d::maxLayoutDepth)
        __builtin_trap();
    CheckDescriptions(*layout);
    if (!(view2d::ReadLayoutFromString(view2d::WriteLayoutToString(layout)) == layout))
        __builtin_trap();
    return 0;
}
