/*
 * Saves and restores the open state of the tree's top-level group rows, matched by their order
 * among the groups; value rows are skipped.
 */
#include "panes/ReadingsLayout.h"

#include "panes/DisplayItem.h"

namespace readings {

void Layout::SaveExpanded(const DisplayItem& root)
{
    std::size_t group = 0;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        const std::shared_ptr<DisplayItem> child = root.GetChild(i);
        if (!child->IsGroup())
            continue;
        // The flags only grow, so flags for groups past the current count survive for a later,
        // larger tree.
        if (expandedFlags.size() <= group)
            expandedFlags.resize(group + 1);
        expandedFlags[group++] = child->IsExpanded();
    }
}

void Layout::RestoreExpanded(DisplayItem& root) const
{
    std::size_t group = 0;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        const std::shared_ptr<DisplayItem> child = root.GetChild(i);
        if (!child->IsGroup())
            continue;
        // Groups without a saved flag keep their current state.
        if (group < expandedFlags.size())
            child->SetExpanded(expandedFlags[group]);
        ++group;
    }
}

} // namespace readings
