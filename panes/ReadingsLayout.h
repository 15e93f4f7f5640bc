#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class Document;
}

namespace readings {

class DisplayItem;

// What the readings pane remembers of one view: its column splitters, its scroll position and
// which of its groups were open. Kept by view id while the view and its document live.
struct Layout {
    // Bit i: open state of the i-th group row among the root's direct children.
    void SaveExpanded(const DisplayItem& root);
    void RestoreExpanded(DisplayItem& root) const;

    std::vector<bool> expandedFlags;
    std::uint64_t viewId = 0;
    const platform::Document* document = nullptr;   // compared only, never followed
    int splitter1 = 100;
    int splitter2 = 200;
    int splitter3 = 300;
    int scrollPos = 0;
};

} // namespace readings
