#pragma once

#include "view2d/DrawDesc.h"

#include <boost/optional.hpp>

#include <list>
#include <string>

namespace view2d {

enum NodeType : int {
    NodeLeaf = 0,
    NodeDivide = 1,          // each child its own band, one below the other
    NodeJoin = 2,            // all children over one band
    NodeJoinEqualScale = 3,  // as Join, with one value range for all children (leaves only)
};

constexpr bool IsInternalNodeType(int type) { return type >= NodeDivide && type <= NodeJoinEqualScale; }

// One node of a layout. A plain value: copies are deep, nothing is shared.
struct DrawTreeNode {
    int type = NodeLeaf;
    std::list<DrawTreeNode> childNodes;  // top to bottom, first to last; empty for a leaf
    boost::optional<DrawDesc> desc;      // the plot of a leaf

    friend bool operator==(const DrawTreeNode&, const DrawTreeNode&) = default;
};

// A view's layout: empty means nothing is plotted.
using Layout = boost::optional<DrawTreeNode>;

// "[Divide]", "[Join]", "[Join (equal scale)]"; empty for any other type.
std::string NodeTypeLabel(int type);

}  // namespace view2d
