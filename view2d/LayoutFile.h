#pragma once

#include "view2d/DrawTreeNode.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace logger {
class RecordSet;
}

namespace view2d {

// The ".2dt" layout file: a Boost Serialization XML archive holding one item, "displayTree",
// an optional DrawTreeNode. Class versions: DrawDesc 8 (0 to 7 still read), every other 0.
// Optionals are written in the shape with "item_version" that older files have, and read
// in either shape.

constexpr int maxLayoutDepth = 256;
constexpr int minTransformSize = 16;
constexpr int maxTransformSize = 1 << 24;
constexpr int minThickness = 1;
constexpr int maxThickness = 64;

// Writes the archive. Throws std::exception when the stream fails.
void WriteLayout(std::ostream& out, const Layout& layout);
std::string WriteLayoutToString(const Layout& layout);

// Reads an archive (a leading UTF-8 byte-order mark is skipped). Values a file cannot
// mean are mended (see SanitizeLoadedDesc): a range end of "nan" leaves the range not
// set, a colour of 2^32 or more is white. Nesting deeper than maxLayoutDepth is refused.
// Throws std::exception for anything unreadable, its text saying what is wrong with the
// file (and on which line, where a line tells it); "Unsupported archive version" for an
// unknown DrawDesc version.
Layout ReadLayoutFromString(std::string text);

// Brings every field of a loaded description into the range the editor and the view
// work with: names that are not UTF-8 are taken as Windows-1250 and converted, unknown
// enumeration values become their defaults, thickness and DFT size are clamped, non-finite
// or empty ranges fall back to their defaults.
void SanitizeLoadedDesc(DrawDesc& desc);

// Removes from a loaded layout what the record set cannot show: leaves whose variables it
// lacks (their names are returned, one per leaf, in tree order), leaves without a
// description and nodes of unknown type. Resolves the variable indexes of the kept leaves.
// When the root itself goes, the layout becomes empty.
std::vector<std::string> RemoveUnavailable(Layout& layout, const logger::RecordSet& recordSet);

}  // namespace view2d
