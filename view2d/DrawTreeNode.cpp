/*
 * Maps the three internal node types to bracketed labels; a leaf (0) or any unknown type gets an
 * empty string.
 */
#include "view2d/DrawTreeNode.h"

namespace view2d {

std::string NodeTypeLabel(int type)
{
    switch (type) {
    case NodeDivide: return "[Divide]";
    case NodeJoin: return "[Join]";
    case NodeJoinEqualScale: return "[Join (equal scale)]";
    default: return {};
    }
}

}  // namespace view2d
