// Writes the seeds of fuzz_settings_xml into the folder given: settings files as the program's
// own export writes them, from the five settings of the dialogs to registry-shaped keys with
// typed values, names the export encodes, attributes and comments, and nesting at the
// import's limit.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <boost/property_tree/xml_parser.hpp>

#include "config/SettingsXml.h"

namespace {

SettingsTree ProgramSettings()
{
    SettingsTree tree;
    tree.put("ModemComPort", "4");
    tree.put("ModemBaudRate", "115200");
    tree.put("PropertiesPanelConfig_RefreshPeriod", "1");
    tree.push_back(SettingsTree::value_type("FFT/Cache/MaxMemUsageMB", SettingsTree("64")));
    tree.push_back(SettingsTree::value_type("FFT/Cache/MaxEntriesCount", SettingsTree("128")));
    return tree;
}

// Keys as the registry reader fills them: default values, named values and their types.
SettingsTree RegistryShaped()
{
    SettingsTree tree = ProgramSettings();
    SettingsTree& modem = tree.push_back(SettingsTree::value_type("Modem", SettingsTree("COM4")))->second;
    modem.put_child(SettingsTree::path_type("\\values/Speed", '/'), SettingsTree("1c 00 01"));
    modem.put_child(SettingsTree::path_type("\\types/Speed", '/'), SettingsTree("3"));
    modem.put_child(SettingsTree::path_type("\\values/Count", '/'), SettingsTree("4294967295"));
    modem.put_child(SettingsTree::path_type("\\types/Count", '/'), SettingsTree("4"));
    modem.put_child(SettingsTree::path_type("\\values/Empty", '/'), SettingsTree(""));
    modem.put_child(SettingsTree::path_type("\\types/Empty", '/'), SettingsTree("0"));
    return tree;
}

// Names and texts the export must encode or escape.
SettingsTree OddNamesAndTexts()
{
    SettingsTree tree;
    for (const char* name : {"_x0041_", "a_x", "_", "1st", "-a", ".a", "a b", "a:b", "Zażółć", "a<b>&c", "a\"'", "<x>"})
        tree.push_back(SettingsTree::value_type(name, SettingsTree(std::string("text of ") + name)));
    tree.put("Spaced", "  two  words & <more>  ");
    tree.put("Blanks", "   ");
    tree.put("Lines", "\r\n\t");
    tree.put("Quotes", "\"'&amp;");
    return tree;
}

// What a file edited by hand holds after its import: attributes, comments, text beside elements.
SettingsTree HandEdited()
{
    namespace xml = boost::property_tree::xml_parser;
    SettingsTree tree = ProgramSettings();
    tree.push_front(SettingsTree::value_type(xml::xmlcomment<std::string>(), SettingsTree(" exported settings ")));
    SettingsTree& modem = tree.push_back(SettingsTree::value_type("Modem", SettingsTree("text")))->second;
    modem.put(xml::xmlattr<std::string>() + ".port", "COM4");
    modem.put(xml::xmlattr<std::string>() + ".note", "a \"quoted\" <value>");
    modem.push_back(SettingsTree::value_type(xml::xmlcomment<std::string>(), SettingsTree("- -")));
    modem.put("Inner", "1");
    return tree;
}

SettingsTree NestedToTheLimit()
{
    SettingsTree tree;
    SettingsTree* level = &tree;
    for (std::size_t depth = 1; depth <= maxSettingsXmlDepth; ++depth)
        level = &level->push_back(SettingsTree::value_type(depth % 2 ? "Key" : "Key/Sub", SettingsTree()))->second;
    level->data() = "deepest";
    return tree;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        SettingsTree tree;
    } seeds[] = {
        {"program.xml", ProgramSettings()},
        {"registry.xml", RegistryShaped()},
        {"odd-names.xml", OddNamesAndTexts()},
        {"hand-edited.xml", HandEdited()},
        {"nested.xml", NestedToTheLimit()},
    };
    for (const auto& seed : seeds) {
        std::ofstream file(folder / seed.name, std::ios::binary);
        file << SettingsToXml(seed.tree);
        if (!file) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
