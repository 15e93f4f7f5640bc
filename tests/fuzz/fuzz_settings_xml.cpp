// Imports arbitrary bytes as a settings XML file: every failure must be an exception, nothing
// deeper than the import's limit may get in, and what imports must export to a text that
// imports again to the same tree.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <string_view>

#include <boost/property_tree/xml_parser.hpp>

#include "config/SettingsXml.h"

namespace {

// Element levels only: attributes and comments sit one level below their element.
std::size_t ElementDepth(const SettingsTree& tree)
{
    namespace xml = boost::property_tree::xml_parser;
    std::size_t deepest = 0;
    for (const auto& [name, child] : tree)
        if (name != xml::xmlattr<std::string>() && name != xml::xmlcomment<std::string>())
            deepest = std::max(deepest, ElementDepth(child) + 1);
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettingsTree imported;
    try {
        imported = SettingsFromXml(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    if (ElementDepth(imported) > maxSettingsXmlDepth)
        __builtin_trap();
    SettingsTree again;
    try {
        again = SettingsFromXml(SettingsToXml(imported));
    } catch (const std::exception&) {
        __builtin_trap();
    }
    if (!(again == imported))
        __builtin_trap();
    return 0;
}
