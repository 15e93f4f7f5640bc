/*
 * Tests the code that copies a boost property tree to and from a registry store kept in a file
 * under a temporary config home. Each child of the tree becomes a sub-key whose text is its
 * unnamed REG_SZ value. The special children "\\values" and "\\types" hold named values and their
 * type codes. The tests cover round trips and read order, failures from a missing key, bad values,
 * a damaged store or a full disk, and the partial state such failures leave. They also cover the
 * two translate overloads between registry bytes and text.
 */
#include "config/registry_parser.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

#include <QFile>

#include <sys/stat.h>

#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

using boost::property_tree::ptree;
using platform::Registry;
using registry_parser::registry_parser_error;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The key path under the user root; backslashes separate the key levels.
const char* const settingsKey = "SOFTWARE\\Vormhold\\QBR-GS\\Settings";

// The failure's text and code, or "none" when the call did not throw.
template <typename Call>
std::string failureOf(Call call, long* code = nullptr)
{
    // Only registry_parser_error is caught, so any other exception still ends the test.
    try {
        call();
    } catch (const registry_parser_error& error) {
        if (code)
            *code = error.windows_error();
        return error.what();
    }
    return "none";
}

std::vector<Registry::Value> valuesOf(const Registry& registry, const std::string& path)
{
    Registry::Key key;
    EXPECT_EQ(registry.root().open(path, key), Registry::ERROR_SUCCESS) << path;
    std::vector<Registry::Value> values;
    Registry::Value value;
    // Enumerates from index 0 up to the first non-success code, so the values come back in store
    // order.
    for (std::uint32_t index = 0; key.enumValue(index, value) == Registry::ERROR_SUCCESS; ++index)
        values.push_back(value);
    return values;
}

ptree namedValue(const std::string& name, const std::string& text, const char* type)
{
    ptree node;
    // A path with '/' as separator makes the backslashed name a single step. put_child replaces
    // any existing child and returns it, and the value is then appended to it.
    node.put_child(ptree::path_type("\\values", '/'), ptree()).push_back(ptree::value_type(name, ptree(text)));
    // Without a type, no "\\types" child is made and the value is written as text.
    if (type)
        node.put_child(ptree::path_type("\\types", '/'), ptree()).push_back(ptree::value_type(name, ptree(type)));
    return node;
}

} // namespace

TEST(RegistryParser, FirstRunFailsToOpenWithFileNotFoundAndLeavesTheTree)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    ptree tree;
    tree.put("ModemComPort", "9");
    long code = 0;
    // Windows error 0x2 is code 2, the file-not-found code returned by a first run before any
    // store exists.
    EXPECT_EQ(failureOf([&] { registry_parser::read_registry(registry.root(), settingsKey, tree); }, &code),
              "RegOpenKeyEx failed (windows error 0x2)");
    EXPECT_EQ(code, 2);
    // A failed read leaves the tree as it was.
    EXPECT_EQ(tree.get<std::string>("ModemComPort"), "9");
}

TEST(RegistryParser, SettingIsASubKeyWithItsTextAsDefaultValue)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    ptree tree;
    tree.put("ModemComPort", "7");
    registry_parser::write_registry(registry.root(), settingsKey, tree);

    const auto values = valuesOf(registry, std::string(settingsKey) + "\\ModemComPort");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "");
    EXPECT_EQ(values[0].type, Registry::REG_SZ);
    // REG_SZ data carries its terminating zero.
    EXPECT_EQ(values[0].data, (Bytes{'7', 0}));

    ptree read;
    registry_parser::read_registry(registry.root(), settingsKey, read);
    EXPECT_EQ(read, tree);
}

TEST(RegistryParser, TreeWithNamedTypedValuesAndSubKeysReadsBackInRegistryOrder)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    ptree tree;
    tree.put("ModemComPort", "4");
    tree.put("FFT/Cache/MaxMemUsageMB", "64"); // one name: the slashes are part of it
    ptree& modem = tree.put_child("Modem", namedValue("Speed", "1c 00 01", "3"));
    // Appended with push_back, because put would split "Version.Minor" at the dot.
    modem.get_child("\\values").push_back(ptree::value_type("Version.Minor", ptree("12")));
    modem.get_child("\\types").push_back(ptree::value_type("Version.Minor", ptree("4")));
    modem.get_child("\\values").push_back(ptree::value_type("Untyped", ptree("text")));
    registry_parser::write_registry(registry.root(), settingsKey, tree);

    const auto values = valuesOf(registry, std::string(settingsKey) + "\\Modem");
    // The values are in insertion order: Speed as binary (type 3), Version.Minor as DWORD (type
    // 4), and Untyped as REG_SZ.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].type, Registry::REG_BINARY);
    EXPECT_EQ(values[0].data, (Bytes{0x1C, 0x00, 0x01}));
    EXPECT_EQ(values[1].name, "Version.Minor");
    EXPECT_EQ(values[1].type, Registry::REG_DWORD);
    // 12 as a 4-byte little-endian DWORD.
    EXPECT_EQ(values[1].data, (Bytes{12, 0, 0, 0}));
    EXPECT_EQ(values[2].type, Registry::REG_SZ);

    ptree read;
    registry_parser::read_registry(registry.root(), settingsKey, read);
    ptree expected; // sub-keys come back in name order
    expected.push_back(*tree.find("FFT/Cache/MaxMemUsageMB"));
    expected.push_back(*tree.find("Modem"));
    expected.push_back(*tree.find("ModemComPort"));
    // The untyped value reads back with an explicit "\\types" entry of "1", the REG_SZ code it was
    // stored as.
    expected.put_child(ptree::path_type("Modem/\\types/Untyped", '/'), ptree("1"));
    EXPECT_EQ(read, expected);
    // Uses find instead of a path, because the name contains a dot.
    EXPECT_EQ(read.get_child("Modem").get_child("\\values").find("Version.Minor")->second.data(), "12");
}

TEST(RegistryParser, BadValueStopsTheWriteAndKeepsWhatWasWritten)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    // The tree's own text becomes the unnamed value of the settings key, written ahead of Good.
    ptree tree = namedValue("Good", "5", "4");
    tree.data() = "own text";
    tree.get_child("\\values").push_back(ptree::value_type("Bad", ptree("12x")));
    tree.get_child("\\types").push_back(ptree::value_type("Bad", ptree("4")));
    // Later sits after the bad value, so the write never reaches it.
    tree.put("Later", "never written");

    long code = -1;
    EXPECT_EQ(failureOf([&] { registry_parser::write_registry(registry.root(), settingsKey, tree); }, &code),
              "bad REG_DWORD value");
    // Code 0 marks a failure that did not come from the store.
    EXPECT_EQ(code, 0);
    const auto values = valuesOf(registry, settingsKey);
    // The unnamed "own text" value and Good remain; Bad was never written.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].data, (Bytes{'o', 'w', 'n', ' ', 't', 'e', 'x', 't', 0}));
    EXPECT_EQ(values[1].name, "Good");
    Registry::Key later;
    EXPECT_EQ(registry.root().open(std::string(settingsKey) + "\\Later", later), Registry::ERROR_FILE_NOT_FOUND);
}

TEST(RegistryParser, KeyRemovedFromTheTreeStaysInTheRegistry)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    ptree tree;
    tree.put("ModemComPort", "4");
    tree.put("ModemBaudRate", "57600");
    registry_parser::write_registry(registry.root(), settingsKey, tree);
    tree.erase("ModemBaudRate");
    // The second write has no ModemBaudRate, but nothing deletes the key written the first time.
    registry_parser::write_registry(registry.root(), settingsKey, tree);

    ptree read;
    registry_parser::read_registry(registry.root(), settingsKey, read);
    EXPECT_EQ(read.get<std::string>("ModemBaudRate"), "57600");
}

TEST(RegistryParser, UnreadableValueFailsTheWholeReadAndLeavesTheTree)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    Registry::Key key;
    ASSERT_EQ(registry.root().create(std::string(settingsKey) + "\\ModemComPort", key), Registry::ERROR_SUCCESS);
    ASSERT_EQ(key.setValue("", Registry::REG_SZ, {'4', 0}), Registry::ERROR_SUCCESS);
    ASSERT_EQ(registry.root().create(std::string(settingsKey) + "\\Short", key), Registry::ERROR_SUCCESS);
    // Sets up, directly in the store, a DWORD value that is one byte short.
    ASSERT_EQ(key.setValue("n", Registry::REG_DWORD, {1, 2, 3}), Registry::ERROR_SUCCESS);

    ptree tree;
    tree.put("Kept", "1");
    EXPECT_EQ(failureOf([&] { registry_parser::read_registry(registry.root(), settingsKey, tree); }),
              "bad REG_DWORD value");
    // The failed read adds nothing, not even the ModemComPort that could be read.
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.get<std::string>("Kept"), "1");
}

TEST(RegistryParser, DamagedStoreFailsTheReadWithBadDb)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    Registry::Key key;
    ASSERT_EQ(registry.root().create(settingsKey, key), Registry::ERROR_SUCCESS);
    QFile file(registry.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the store with JSON cut off mid-object.
    file.write("{\"QBR-GS registry\": 1, \"keys\": [{\"name\": ");
    file.close();

    ptree tree;
    long code = 0;
    EXPECT_EQ(failureOf([&] { registry_parser::read_registry(registry.root(), settingsKey, tree); }, &code),
              "RegOpenKeyEx failed (windows error 0x3f1)");
    EXPECT_EQ(code, Registry::ERROR_BADDB);
}

// The store is written once, at the end of a save; a failed write is still reported for the
// first call that changed something, the one that failed when each call wrote the store.
TEST(RegistryParser, AFailedSaveNamesTheFirstChangeAndLeavesTheStore)
{
    ptree stored;
    stored.put("ModemComPort", "4");
    ptree added = stored;
    added.put("ModemBaudRate", "57600");
    ptree changedThenBad;
    changedThenBad.put("ModemComPort", "5");
    changedThenBad.put_child("Modem", namedValue("Bad", "12x", "4"));
    const struct {
        const char* name;
        bool storeExists;
        const ptree& tree;
        const char* failure;
    } cases[] = {
        {"first run", false, stored, "RegCreateKeyEx failed (windows error 0x3f8)"},
        {"new setting", true, added, "RegCreateKeyEx failed (windows error 0x3f8)"},
        {"changed value, then a bad one", true, changedThenBad, "RegSetValueEx failed (windows error 0x3f8)"},
    };
    // Each case gets a fresh config home, so the cases do not see each other's stores.
    for (const auto& c : cases) {
        testsupport::TempConfigHome home;
        const Registry registry(Registry::currentUserFile());
        if (c.storeExists)
            registry_parser::write_registry(registry.root(), settingsKey, stored);
        const std::string old = testsupport::FileBytes(registry.filePath().toStdString());
        // With a file size limit of 0, writing the store fails with 0x3f8 (1016). A new sub-key
        // reports the create call, while changing ModemComPort from 4 to 5 reports the set-value
        // call first.
        const auto outcome = testsupport::RunWithFileSizeLimit(0, [&] {
            return failureOf([&] { registry_parser::write_registry(registry.root(), settingsKey, c.tree); });
        });
        EXPECT_EQ(outcome.report, c.failure) << c.name;
        EXPECT_EQ(testsupport::FileBytes(registry.filePath().toStdString()), old) << c.name;
        // No temporary or extra file is left behind: the folder holds only registry.json, or
        // nothing at all on a first run.
        EXPECT_EQ(testsupport::FolderEntries(home.path() / "config/Vormhold/QBR-GS"),
                  c.storeExists ? std::vector<std::string>{"registry.json"} : std::vector<std::string>{})
            << c.name;
    }
}

TEST(RegistryParser, SavingWhatTheStoreHoldsLeavesTheFileAlone)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    ptree tree;
    tree.put("ModemComPort", "4");
    tree.put_child("Modem", namedValue("Speed", "1c 00 01", "3"));
    registry_parser::write_registry(registry.root(), settingsKey, tree);
    // A file replaced by a new one gets a new inode, so an unchanged inode shows the store was
    // left alone.
    const auto inode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(registry.filePath().toLocal8Bit().constData(), &status), 0);
        return status.st_ino;
    };
    const auto before = inode();
    ptree otherCase; // names match whatever their case
    otherCase.put("MODEMCOMPORT", "4");
    // "1c 0 1" parses to the same bytes as "1c 00 01", so this tree is also unchanged.
    otherCase.put_child("modem", namedValue("SPEED", "1c 0 1", "3"));
    for (const ptree* same : {&tree, &otherCase})
        registry_parser::write_registry(registry.root(), settingsKey, *same);
    EXPECT_EQ(inode(), before);
}

// REG_SZ text stops at the first zero and also accepts data without a terminator. Binary data
// prints as lowercase two-digit hex separated by spaces. A DWORD needs exactly 4 little-endian
// bytes, for example 0x0001E140 = 123200, and a QWORD needs exactly 8.
TEST(RegistryParser, TranslateDataToText)
{
    const struct {
        std::uint32_t type;
        Bytes data;
        const char* text; // or the failure
    } cases[] = {
        {Registry::REG_NONE, {1, 2}, ""},
        {Registry::REG_SZ, {'a', 'b', 0}, "ab"},
        {Registry::REG_SZ, {'a', 0, 'b', 0}, "a"},
        {Registry::REG_SZ, {'a', 'b'}, "ab"},
        {Registry::REG_EXPAND_SZ, {'%', 'x', '%', 0}, "%x%"},
        {Registry::REG_BINARY, {0x1C, 0x00, 0x01}, "1c 00 01"},
        {Registry::REG_BINARY, {}, ""},
        {Registry::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
        {Registry::REG_DWORD, {0x40, 0xE1, 0x01, 0x00}, "123200"},
        {Registry::REG_DWORD, {1, 2, 3}, "bad REG_DWORD value"},
        {Registry::REG_DWORD, {1, 2, 3, 4, 5}, "bad REG_DWORD value"},
        {Registry::REG_QWORD, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "18446744073709551615"},
        {Registry::REG_QWORD, {1, 0, 0, 0}, "bad REG_QWORD value"},
        {7, {'a', 0, 0}, "unsupported data type"},
    };
    for (const auto& c : cases) {
        std::string text;
        const std::string failure = failureOf([&] { text = registry_parser::translate(c.type, c.data); });
        // Whichever came out, the text or the failure, is compared with the same column.
        EXPECT_EQ(failure == "none" ? text : failure, c.text) << "type " << c.type;
    }
}

// Binary text accepts any whitespace, uppercase and single digits, but rejects 3-digit groups,
// non-hex characters and commas. DWORD and QWORD text accept trailing whitespace but reject signs,
// decimals, extra numbers, empty text and anything past the type's maximum.
TEST(RegistryParser, TranslateTextToData)
{
    const std::string bad = "bad";
    const struct {
        std::uint32_t type;
        const char* text;
        Bytes data;
        const char* failure;
    } cases[] = {
        {Registry::REG_NONE, "ignored", {}, nullptr},
        {Registry::REG_SZ, "ab", {'a', 'b', 0}, nullptr},
        {Registry::REG_EXPAND_SZ, "", {0}, nullptr},
        {Registry::REG_BINARY, "1c 00 01", {0x1C, 0x00, 0x01}, nullptr},
        {Registry::REG_BINARY, " 1C\t0 ff\n", {0x1C, 0x00, 0xFF}, nullptr},
        {Registry::REG_BINARY, "", {}, nullptr},
        {Registry::REG_BINARY, "1ff", {}, "bad REG_BINARY value"},
        {Registry::REG_BINARY, "1c zz", {}, "bad REG_BINARY value"},
        {Registry::REG_BINARY, "1c,00", {}, "bad REG_BINARY value"},
        {Registry::REG_DWORD, "12", {12, 0, 0, 0}, nullptr},
        {Registry::REG_DWORD, "4294967295 \n", {0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {Registry::REG_DWORD, "12x", {}, "bad REG_DWORD value"},
        {Registry::REG_DWORD, "4294967296", {}, "bad REG_DWORD value"},
        {Registry::REG_DWORD, "-1", {}, "bad REG_DWORD value"},
        {Registry::REG_DWORD, "", {}, "bad REG_DWORD value"},
        {Registry::REG_DWORD, "1 2", {}, "bad REG_DWORD value"},
        {Registry::REG_QWORD, "18446744073709551615", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {Registry::REG_QWORD, "18446744073709551616", {}, "bad REG_QWORD value"},
        {Registry::REG_QWORD, "1.5", {}, "bad REG_QWORD value"},
        {7, "a", {}, "unsupported data type"},
    };
    for (const auto& c : cases) {
        Bytes data;
        // On failure the assignment never happens, so data stays empty.
        const std::string failure = failureOf([&] { data = registry_parser::translate(c.type, std::string(c.text)); });
        EXPECT_EQ(failure, c.failure ? c.failure : "none") << c.text;
        EXPECT_EQ(data, c.data) << c.text;
    }
}

TEST(RegistryParser, ErrorTextAddsTheCodeInLowerCaseHex)
{
    // Code 0 adds no suffix to the text.
    EXPECT_STREQ(registry_parser_error("RegEnumValue failed", 0).what(), "RegEnumValue failed");
    const registry_parser_error error("RegCreateKeyEx failed", 1016);
    // 1016 is 0x3f8; message() returns the text without the code.
    EXPECT_STREQ(error.what(), "RegCreateKeyEx failed (windows error 0x3f8)");
    EXPECT_EQ(error.message(), "RegCreateKeyEx failed");
    // The error derives from ptree_error, so a handler catching that base gets the same text.
    const boost::property_tree::ptree_error& base = error;
    EXPECT_STREQ(base.what(), "RegCreateKeyEx failed (windows error 0x3f8)");
}
