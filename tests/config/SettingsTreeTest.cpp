/*
 * Tests the settings tree helpers: typed readers and writers over text values, the store kept as a
 * JSON file under a temporary config home, and the XML export and import. Numbers go in as text
 * through PutSettingUInt or SetPropertiesPanelRefreshPeriod and come back through GetSettingUInt
 * or GetPropertiesPanelRefreshPeriod. Those readers fall back to the caller's default whenever the
 * text is missing or is not a whole number in range. Saves and loads are checked to round-trip.
 * Failing loads, damaged files, over-deep XML and file size limits are checked to throw and to
 * leave both the tree and the files on disk as they were.
 */
#include "config/SettingsTree.h"

#include "config/registry_parser.h"
#include "platform/registry/Registry.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, because
// the stream buffer iterator then starts at end.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Used to plant files, including damaged ones, where the code under test will look for them.
void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Creates any missing parent folders first, so a file can be placed under a config path that
    // does not exist yet.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
    // disk before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The five settings of the program, as the dialogs store them.
SettingsTree programSettings()
{
    SettingsTree tree;
    PutSettingUInt("ModemComPort", tree, 12);
    PutSettingUInt("ModemBaudRate", tree, 375000);
    // The refresh period has its own setter, which stores the value under
    // PropertiesPanelConfig_RefreshPeriod, the key the refresh period test puts text under.
    SetPropertiesPanelRefreshPeriod(tree, 4);
    // Keys holding slashes stay single names at the root rather than nested paths, so the tree
    // holds exactly five entries.
    PutSettingUInt("FFT/Cache/MaxMemUsageMB", tree, 2048);
    PutSettingUInt("FFT/Cache/MaxEntriesCount", tree, 65535);
    return tree;
}

// Runs the test body under the Polish locale, both the C one (as Qt sets it) and the C++ one.
class PolishLocale {
public:
    PolishLocale()
    {
        // The C++ global locale is switched only when the C locale could be set. On a machine
        // without pl_PL, both stay as they were and the test skips.
        polish = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
        if (polish)
            previous = std::locale::global(std::locale("pl_PL.UTF-8"));
    }
    // Sets the C locale back to "C" and the C++ global back to the saved copy. If the Polish
    // locale was never set, previous is a default copy of the unchanged global, so restoring it
    // changes nothing.
    ~PolishLocale()
    {
        std::setlocale(LC_ALL, "C");
        std::locale::global(previous);
    }
    bool active() const { return polish; }

private:
    bool polish = false;
    // Holds the global locale that was in force before the switch, as returned by
    // std::locale::global.
    std::locale previous;
};

} // namespace

// Only a whole unsigned 32-bit number, optionally surrounded by whitespace, is accepted. For
// example, " 115200\n" gives 115200, while "1 2", "12x" and "4294967296" (one past the maximum)
// all give the default 4.
TEST(SettingsTree, GetSettingUIntUsesTheDefaultForMissingOrUnusableText)
{
    const struct {
        const char* text; // nullptr: key missing
        unsigned expected;
    } cases[] = {
        {nullptr, 4},
        {"7", 7},
        {" 115200\n", 115200},
        {"4294967295", 4294967295u},
        {"", 4},
        {"abc", 4},
        {"12x", 4},
        {"1.5", 4},
        {"-1", 4},          // would wrap to 4294967295 if read as a stream does
        {"4294967296", 4},
        {"1 2", 4},
    };
    for (const auto& c : cases) {
        SettingsTree tree;
        // A null text leaves the key absent, which is the missing-key case.
        if (c.text)
            tree.put("ModemComPort", c.text);
        // The text is streamed into the failure message, so a failing case names its input.
        EXPECT_EQ(GetSettingUInt("ModemComPort", tree, 4), c.expected) << (c.text ? c.text : "missing");
    }
}

// The refresh period is a signed int, so 0 and -3 pass through. 2147483648, one past the int
// maximum, falls back to the caller's 1, just as "fast" does.
TEST(SettingsTree, RefreshPeriodIsAnIntWithTheCallersDefault)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {{nullptr, 1}, {"4", 4}, {"0", 0}, {"-3", -3}, {"fast", 1}, {"2147483648", 1}};
    for (const auto& c : cases) {
        SettingsTree tree;
        if (c.text)
            tree.put("PropertiesPanelConfig_RefreshPeriod", c.text);
        EXPECT_EQ(GetPropertiesPanelRefreshPeriod(tree, 1), c.expected) << (c.text ? c.text : "missing");
    }
}

// A size of 5 shows that none of the slash keys was split into a nested FFT child. find looks up
// the whole name as one root key.
TEST(SettingsTree, FftKeysAreSingleNamesAtTheRoot)
{
    const SettingsTree tree = programSettings();
    EXPECT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree.find("FFT/Cache/MaxMemUsageMB")->second.data(), "2048");
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxEntriesCount", tree, 128), 65535u);
    // An empty tree gives the caller's default of 128.
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxEntriesCount", SettingsTree(), 128), 128u);
}

// Under pl_PL, a locale-dependent formatter could insert digit separators or read numbers
// differently. The exact digits asserted here show that writing, reading and the XML export all
// use the classic locale.
TEST(SettingsTree, NumbersAreWrittenAndReadInTheCLocale)
{
    PolishLocale polish;
    if (!polish.active())
        GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
    SettingsTree tree;
    PutSettingUInt("ModemBaudRate", tree, 1234567);
    SetPropertiesPanelRefreshPeriod(tree, -1000);
    EXPECT_EQ(tree.get<std::string>("ModemBaudRate"), "1234567");
    EXPECT_EQ(tree.get<std::string>("PropertiesPanelConfig_RefreshPeriod"), "-1000");
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", tree, 0), 1234567u);

    testsupport::TempFolder folder;
    SaveSettingsToXmlFile(tree, (folder / "settings.xml").wstring());
    // Searching for ">1234567<" checks that the element text holds the digits with nothing between
    // them.
    EXPECT_NE(readFile(folder / "settings.xml").find(">1234567<"), std::string::npos);
}

// Loading into a fresh tree must give back the same five keys. Each key is compared as a whole
// subtree, data and children alike.
TEST(SettingsTree, SettingsSurviveASaveAndTheNextStart)
{
    testsupport::TempConfigHome home;
    const SettingsTree saved = programSettings();
    SaveSettingsToRegistry(saved);
    // The save must have created the store as a regular file under the temporary home's config
    // folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / "config/Vormhold/QBR-GS/registry.json"));

    SettingsTree loaded;
    LoadSettingsFromRegistry(loaded);
    EXPECT_EQ(loaded.size(), 5u);
    for (const auto& [key, value] : saved)
        EXPECT_EQ(loaded.find(key)->second, value) << key;
    EXPECT_EQ(GetSettingUInt("ModemComPort", loaded, 4), 12u);
}

// With no store yet, the load throws a registry_parser_error whose code equals
// ERROR_FILE_NOT_FOUND. The tree stays empty, so every getter returns its default.
TEST(SettingsTree, FirstStartFailsTheLoadAndEveryReaderUsesItsDefault)
{
    testsupport::TempConfigHome home;
    SettingsTree tree;
    long code = 0;
    try {
        LoadSettingsFromRegistry(tree);
        // Reached only if the load returned instead of throwing.
        ADD_FAILURE() << "the load did not fail";
    } catch (const registry_parser::registry_parser_error& error) {
        code = error.windows_error();
        EXPECT_STREQ(error.what(), "RegOpenKeyEx failed (windows error 0x2)");
    }
    EXPECT_EQ(code, platform::Registry::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(GetSettingUInt("ModemComPort", tree, 4), 4u);
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", tree, 115200), 115200u);
    EXPECT_EQ(GetPropertiesPanelRefreshPeriod(tree, 1), 1);
}

// A truncated JSON store makes the load throw without touching the tree (ModemComPort stays 5) or
// the file. The next save moves the damaged bytes to registry.json.damaged and writes a fresh
// store that loads back equal to the tree.
TEST(SettingsTree, DamagedSettingsFileFailsTheLoadAndTheNextSaveKeepsItAside)
{
    testsupport::TempConfigHome home;
    const auto file = home.path() / "config/Vormhold/QBR-GS/registry.json";
    writeFile(file, "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"SOFTWARE\", \"ke");

    SettingsTree tree;
    tree.put("ModemComPort", "5");
    EXPECT_THROW(LoadSettingsFromRegistry(tree), registry_parser::registry_parser_error);
    EXPECT_EQ(GetSettingUInt("ModemComPort", tree, 4), 5u);
    EXPECT_EQ(readFile(file), "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"SOFTWARE\", \"ke");

    SaveSettingsToRegistry(tree);
    EXPECT_EQ(readFile(file.string() + ".damaged"), "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"SOFTWARE\", \"ke");
    SettingsTree loaded;
    LoadSettingsFromRegistry(loaded);
    EXPECT_EQ(loaded, tree);
}

// Text that is not a valid unsigned number passes through the store unchanged and is rejected only
// when read, so "fast" and "-4" both yield the defaults.
TEST(SettingsTree, BadSettingTextInTheStoreReadsAsTheDefault)
{
    testsupport::TempConfigHome home;
    SettingsTree tree;
    tree.put("ModemBaudRate", "fast");
    tree.put("ModemComPort", "-4");
    SaveSettingsToRegistry(tree);
    SettingsTree loaded;
    LoadSettingsFromRegistry(loaded);
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", loaded, 115200), 115200u);
    EXPECT_EQ(GetSettingUInt("ModemComPort", loaded, 4), 4u);
}

// The export starts with the XML declaration and writes each slash in a name as _x002F_, so no raw
// "FFT/" appears. Importing replaces the earlier content: the Old key is gone because loaded
// equals saved.
TEST(SettingsTree, XmlExportReadsBackIncludingTheFftKeys)
{
    testsupport::TempFolder folder;
    const auto path = folder / "settings.xml";
    const SettingsTree saved = programSettings();
    SaveSettingsToXmlFile(saved, path.wstring());

    const std::string xml = readFile(path);
    // rfind with position 0 is a prefix test, so the declaration must be the very first bytes.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<ModemComPort>12</ModemComPort>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<FFT_x002F_Cache_x002F_MaxMemUsageMB>2048</FFT_x002F_Cache_x002F_MaxMemUsageMB>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("FFT/"), std::string::npos) << xml;

    SettingsTree loaded;
    loaded.put("Old", "replaced");
    LoadSettingsFromXmlFile(loaded, path.wstring());
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxMemUsageMB", loaded, 64), 2048u);
}

// Names that are not valid XML names, names that already look like escapes (_x0041_, a_x00), and
// names holding markup or non-ASCII letters must all round-trip. The same goes for nested children
// and for text with leading and trailing spaces and special characters.
TEST(SettingsTree, XmlExportKeepsAnyNameAndText)
{
    const char* const names[] = {
        "FFT/Cache/MaxEntriesCount", "\\values", "_x0041_", "a_x", "_", "x_", "1st", "-a", ".a", "a b", "a:b",
        "Zażółć", "a<b>&c", "a?", "a_x00", "<x>",
    };
    SettingsTree saved;
    for (const char* name : names)
        saved.push_back(SettingsTree::value_type(name, SettingsTree(std::string("text of ") + name)));
    SettingsTree& nested = saved.push_back(SettingsTree::value_type("Modem", SettingsTree()))->second;
    // A path_type with '/' as separator makes Modem hold \values and \types children, each of
    // which holds a Speed child.
    nested.put_child(SettingsTree::path_type("\\values/Speed", '/'), SettingsTree("1c 00 01"));
    nested.put_child(SettingsTree::path_type("\\types/Speed", '/'), SettingsTree("3"));
    saved.put("Spaced", "  two  words & <more>  ");

    testsupport::TempFolder folder;
    SaveSettingsToXmlFile(saved, (folder / "settings.xml").wstring());
    SettingsTree loaded;
    LoadSettingsFromXmlFile(loaded, (folder / "settings.xml").wstring());
    EXPECT_EQ(loaded, saved) << readFile(folder / "settings.xml");
}

// Each file is broken in a different way: truncated, slashes in element names, an unclosed
// attribute quote, an extra closing tag, or raw binary. The load must throw, and the tree must
// still compare equal to the copy taken before it.
TEST(SettingsTree, MalformedXmlImportFailsAndLeavesTheTree)
{
    const char* const files[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><ModemComPort>4</ModemComPort><ModemBaud",
        // What an export wrote before names were encoded.
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><FFT/Cache/MaxMemUsageMB>64</FFT/Cache/MaxMemUsageMB>",
        "<a b=\"1></a>",
        "<a>1</a></a>",
        "\x01\x02\x03\xff",
    };
    testsupport::TempFolder folder;
    const SettingsTree before = programSettings();
    for (const char* content : files) {
        writeFile(folder / "bad.xml", content);
        SettingsTree tree = before;
        EXPECT_THROW(LoadSettingsFromXmlFile(tree, (folder / "bad.xml").wstring()), std::exception) << content;
        EXPECT_EQ(tree, before) << content;
    }
}

// 255 levels of a, with the flat content inside, make the c elements the 256th level, which is
// accepted. 257 and 100000 levels are refused. The '>' in the attribute value and the <a> inside
// the comment, CDATA and processing instruction must not be counted as levels.
TEST(SettingsTree, DeeplyNestedXmlIsRefusedInsteadOfOverflowingTheStack)
{
    const auto nested = [](int levels, const std::string& inside) {
        std::string xml;
        for (int i = 0; i < levels; ++i)
            xml += "<a x='>'>";
        xml += inside;
        for (int i = 0; i < levels; ++i)
            xml += "</a>";
        return xml;
    };
    std::string flat = "<!-- <a><a><a> --><![CDATA[<a><a>]]><?pi <a>?>";
    for (int i = 0; i < 1000; ++i)
        flat += "<b/><c y=\"/\"></c>";

    testsupport::TempFolder folder;
    writeFile(folder / "deep.xml", nested(255, flat)); // the c elements are the 256th level
    SettingsTree tree;
    LoadSettingsFromXmlFile(tree, (folder / "deep.xml").wstring());
    // The only root child is the outermost a.
    EXPECT_EQ(tree.size(), 1u);

    for (int levels : {257, 100000}) {
        writeFile(folder / "deep.xml", nested(levels, ""));
        // The tree is reset each round, because the accepted load above replaced its content.
        tree = programSettings();
        EXPECT_THROW(LoadSettingsFromXmlFile(tree, (folder / "deep.xml").wstring()), std::exception) << levels;
        EXPECT_EQ(tree, programSettings());
    }
}

// 21000 levels must give the same depth error, prefixed with the file path, both with a plain
// first element and with a first element whose name holds a double quote. Either way the tree is
// left unchanged.
TEST(SettingsTree, DeepNestingBehindAQuoteInAnElementNameIsRefusedLikePlainNesting)
{
    const auto nested = [](const std::string& first, int levels) {
        std::string xml = "<" + first + ">";
        for (int i = 0; i < levels; ++i)
            xml += "<b>";
        for (int i = 0; i < levels; ++i)
            xml += "</b>";
        return xml + "</" + first + ">";
    };
    testsupport::TempFolder folder;
    const auto path = folder / "settings.xml";
    for (const char* first : {"a", "a\""}) {
        writeFile(path, nested(first, 21000));
        SettingsTree tree = programSettings();
        std::string error;
        try {
            LoadSettingsFromXmlFile(tree, path.wstring());
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, path.string() + ": elements nested too deep") << first;
        EXPECT_EQ(tree, programSettings()) << first;
    }
}

// A missing input file throws and leaves the tree as it was. An export into a missing folder
// throws without creating that folder. An export onto a directory throws and leaves the directory
// in place.
TEST(SettingsTree, XmlFileErrorsAreReportedAndLeaveFilesAlone)
{
    testsupport::TempFolder folder;
    SettingsTree tree = programSettings();
    EXPECT_THROW(LoadSettingsFromXmlFile(tree, (folder / "missing.xml").wstring()), std::exception);
    EXPECT_EQ(tree, programSettings());

    EXPECT_THROW(SaveSettingsToXmlFile(tree, (folder / "no folder" / "settings.xml").wstring()), std::exception);
    EXPECT_FALSE(std::filesystem::exists(folder / "no folder"));

    // A folder in place of the file: the export fails and the folder stays as it was.
    std::filesystem::create_directory(folder / "taken.xml");
    EXPECT_THROW(SaveSettingsToXmlFile(tree, (folder / "taken.xml").wstring()), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.xml"));
}

// After one good save, saves under a 0-byte and a 100-byte file size limit must both fail with the
// registry write error and leave the store's bytes exactly as they were.
TEST(SettingsTree, RegistrySaveBeyondAFileSizeLimitThrowsAndLeavesTheStore)
{
    testsupport::TempConfigHome home;
    SaveSettingsToRegistry(programSettings());
    const QString store = platform::Registry::currentUserFile();
    const std::string old = readFile(store.toStdString());
    SettingsTree changed = programSettings();
    PutSettingUInt("ModemComPort", changed, 3);
    for (const std::uint64_t limit : {0, 100}) {
        // The lambda returns the error text or "saved", and that string comes back as
        // outcome.report.
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            try {
                SaveSettingsToRegistry(changed);
            } catch (const registry_parser::registry_parser_error& e) {
                return std::string(e.what());
            }
            return std::string("saved");
        });
        EXPECT_EQ(outcome.report, "RegSetValueEx failed (windows error 0x3f8)") << limit;
        EXPECT_EQ(readFile(store.toStdString()), old) << limit;
    }
}

// The XML export is held to the same limits. Its error text is the path, then ": write error: ",
// then the system's message for an oversized file. The old file must survive, with nothing else
// left in the folder.
TEST(SettingsTree, XmlExportBeyondAFileSizeLimitThrowsTheErrorAndLeavesTheOldFile)
{
    for (const std::uint64_t limit : {0, 100}) {
        testsupport::TempFolder folder;
        const auto path = folder / "settings.xml";
        const std::string old = "<ModemComPort>7</ModemComPort>";
        writeFile(path, old);
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            try {
                SaveSettingsToXmlFile(programSettings(), path.wstring());
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string("saved");
        });
        EXPECT_EQ(outcome.report, path.string() + ": write error: " + testsupport::FileTooLargeText()) << limit;
        EXPECT_EQ(readFile(path), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(folder.path()), std::vector<std::string>{"settings.xml"}) << limit;
    }
}
