#pragma once

#include "config/SettingsTree.h"

#include <cstddef>
#include <string>
#include <string_view>

// The XML text of the settings export and import, free of Qt and of files so the fuzz build
// takes it alone.

// Deepest element nesting an import takes: the XML reader, the tree and the registry writer
// recurse once per level, so a deeper file would overflow the stack instead of failing.
inline constexpr std::size_t maxSettingsXmlDepth = 256;

// The tree as property-tree XML (no indentation, encoding "utf-8"). Names that are not XML
// element names ("FFT/Cache/MaxMemUsageMB", "\values") are written with each character that
// an element name cannot hold as "_xHHHH_" (its code in upper-case hexadecimal), and '_' before
// an 'x' as "_x005F_", so the import reads back exactly the names the export wrote.
std::string SettingsToXml(const SettingsTree& tree);

// The tree an XML text holds, names decoded. Throws xml_parser_error (with no file name) for
// malformed XML, for elements nested deeper than maxSettingsXmlDepth, and for what
// SettingsToXml could not write back as it was read: text outside any element, a NUL
// character in a text, a name that decodes to one the XML format keeps for itself
// ("<xmlattr>", "<xmlcomment>", "<xmltext>"). So whatever this returns exports to a text that
// reads back to the same tree.
SettingsTree SettingsFromXml(std::string_view xml);
