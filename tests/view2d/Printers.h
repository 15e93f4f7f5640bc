#pragma once

#include "view2d/LayoutFile.h"

#include <ostream>

// Failure messages show layouts as their file text, which names every field.
namespace boost {
inline void PrintTo(const optional<view2d::DrawTreeNode>& layout, std::ostream* out)
{
    *out << "\n" << view2d::WriteLayoutToString(layout);
}
}  // namespace boost

namespace view2d {
inline void PrintTo(const DrawTreeNode& node, std::ostream* out)
{
    boost::PrintTo(Layout(node), out);
}
inline void PrintTo(const DrawDesc& desc, std::ostream* out)
{
    DrawTreeNode leaf;
    leaf.desc = desc;
    PrintTo(leaf, out);
}
}  // namespace view2d

template <typename T>
void PrintTo(const Range<T>& range, std::ostream* out)
{
    *out << "[" << range.start << ", " << range.stop << "]";
}

namespace boost {
inline void PrintTo(const optional<Range<double>>& range, std::ostream* out)
{
    if (range)
        ::PrintTo(*range, out);
    else
        *out << "none";
}
}  // namespace boost
