/*
 * Tests of platform::Registry, a registry-style store of keys and typed values kept in one JSON
 * file under the config home, each test in its own TempConfigHome. Keys are created or opened from
 * root() and every call is checked by the Windows-style status it returns, with the file read back
 * raw where its bytes matter. Damaged or foreign contents are planted with writeFile to check that
 * reads report ERROR_BADDB and leave them alone. Two Registry objects on one file stand for two
 * programs in the Batch tests, and a forked child under a file-size limit makes a save fail.
 */
#include "platform/registry/Registry.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempConfigHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using platform::Registry;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, because
// the iterator range is then empty.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first so a test can plant a file before the Registry has ever saved;
// binary mode keeps the bytes exactly as given.
void writeFile(const QString& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path());
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// create also succeeds on an existing path and gives a writable key, unlike open; a failure is
// recorded without stopping the test and is tagged with the path.
Registry::Key createKey(const Registry& registry, const std::string& path)
{
    Registry::Key key;
    EXPECT_EQ(registry.root().create(path, key), Registry::ERROR_SUCCESS) << path;
    return key;
}

// Stops at the first status other than success, so an error already at index 0, such as
// ERROR_BADDB, gives an empty list rather than a failure.
std::vector<std::string> subKeyNames(const Registry::Key& key)
{
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t index = 0; key.enumKey(index, name) == Registry::ERROR_SUCCESS; ++index)
        names.push_back(name);
    return names;
}

} // namespace

// The file must sit at config/<vendor>/<program>/registry.json under the temporary home and must
// exist after the first create.
TEST(Registry, LivesInTheConfigFolderUnderVormholdQbrGs)
{
    testsupport::TempConfigHome home;
    EXPECT_EQ(Registry::currentUserFile().toStdString(),
              (home.path() / "config/Vormhold/QBR-GS/registry.json").string());

    const Registry registry(Registry::currentUserFile());
    createKey(registry, "SOFTWARE\\Vormhold\\QBR-GS\\Settings");
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / "config/Vormhold/QBR-GS/registry.json"));
}

// A key that was never made is ERROR_FILE_NOT_FOUND and the Key stays closed; one create of a
// four-level path makes every level along it.
TEST(Registry, MissingKeyIsFileNotFoundAndCreateMakesTheWholePath)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    Registry::Key key;
    EXPECT_EQ(registry.root().open("SOFTWARE\\Vormhold\\QBR-GS\\Settings", key), Registry::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.isOpen());

    createKey(registry, "SOFTWARE\\Vormhold\\QBR-GS\\Settings");
    Registry::Key vormhold;
    ASSERT_EQ(registry.root().open("SOFTWARE\\Vormhold", vormhold), Registry::ERROR_SUCCESS);
    // open gives a read-only key even when the key exists, and the middle key lists only the one
    // child the deep create made.
    EXPECT_FALSE(vormhold.isWritable());
    EXPECT_EQ(subKeyNames(vormhold), std::vector<std::string>{"QBR-GS"});
}

// Names match in any case: a later create or setValue under another case reaches the same entry,
// which keeps the spelling it was first given.
TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstCase)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry::Key settings = createKey(registry, "Software\\Settings");
    createKey(registry, "SOFTWARE\\SETTINGS\\ModemComPort");

    Registry::Key opened;
    ASSERT_EQ(registry.root().open("software\\settings\\MODEMCOMPORT", opened), Registry::ERROR_SUCCESS);
    EXPECT_EQ(subKeyNames(settings), std::vector<std::string>{"ModemComPort"});

    ASSERT_EQ(settings.setValue("Speed", Registry::REG_SZ, {'a', 0}), Registry::ERROR_SUCCESS);
    // "SPEED" replaces "Speed" in place: one value, still named "Speed", now holding the DWORD
    // type and bytes.
    ASSERT_EQ(settings.setValue("SPEED", Registry::REG_DWORD, {1, 0, 0, 0}), Registry::ERROR_SUCCESS);
    Registry::Value value;
    ASSERT_EQ(settings.enumValue(0, value), Registry::ERROR_SUCCESS);
    EXPECT_EQ(value.name, "Speed");
    EXPECT_EQ(value.type, Registry::REG_DWORD);
    EXPECT_EQ(value.data, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(settings.enumValue(1, value), Registry::ERROR_NO_MORE_ITEMS);
}

// Subkeys enumerate in order of their upper-cased names: b, _c, C, A become B, _C, C, A and sort
// as A, B, C, _C, because '_' comes after 'Z' in byte order. Values enumerate in the order they
// were first set.
TEST(Registry, SubKeysEnumerateInUpperCaseOrderAndValuesInOrderOfSetting)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    for (const char* name : {"b", "_c", "C", "A"})
        createKey(registry, std::string("Settings\\") + name);
    // The parent already exists, so this create only opens it.
    const Registry::Key settings = createKey(registry, "Settings");
    // '_' sorts after the letters, as with upper-case comparison.
    EXPECT_EQ(subKeyNames(settings), (std::vector<std::string>{"A", "b", "C", "_c"}));
    std::string name;
    // Index 4 is one past the four subkeys.
    EXPECT_EQ(settings.enumKey(4, name), Registry::ERROR_NO_MORE_ITEMS);

    // The empty name is a valid value name; it is set last and so enumerates last.
    for (const char* valueName : {"z", "a", ""})
        ASSERT_EQ(settings.setValue(valueName, Registry::REG_SZ, {0}), Registry::ERROR_SUCCESS);
    std::vector<std::string> valueNames;
    Registry::Value value;
    for (std::uint32_t index = 0; settings.enumValue(index, value) == Registry::ERROR_SUCCESS; ++index)
        valueNames.push_back(value.name);
    EXPECT_EQ(valueNames, (std::vector<std::string>{"z", "a", ""}));
}

// Every type, and data with no trailing NUL, an inner NUL, bytes that are not UTF-8, no bytes at
// all or an unnamed type 7, must come back byte for byte after a save and a fresh load.
TEST(Registry, TypedValuesReadBackFromTheFile)
{
    testsupport::TempConfigHome home;
    const struct {
        const char* name;
        std::uint32_t type;
        Bytes data;
    } values[] = {
        {"", Registry::REG_SZ, {'4', 0}},
        {"text", Registry::REG_EXPAND_SZ, {0xC5, 0xBC, 'o', 0}},       // "żo" in UTF-8
        {"not utf-8", Registry::REG_SZ, {0xBF, 'o', 0}},              // Windows-1250 "żo"
        {"no nul", Registry::REG_SZ, {'a', 'b'}},
        {"inner nul", Registry::REG_SZ, {'a', 0, 'b', 0}},
        {"binary", Registry::REG_BINARY, {0x1C, 0x00, 0x01}},
        {"dword", Registry::REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"qword", Registry::REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"none", Registry::REG_NONE, {}},
        {"multi", 7, {'a', 0, 0}},
    };
    {
        // The writing Registry lives only in this scope; the reader below is a separate Registry
        // on the same file.
        const Registry registry(Registry::currentUserFile());
        const Registry::Key key = createKey(registry, "Settings");
        for (const auto& value : values)
            ASSERT_EQ(key.setValue(value.name, value.type, value.data), Registry::ERROR_SUCCESS) << value.name;
    }
    const Registry registry(Registry::currentUserFile());
    Registry::Key key;
    ASSERT_EQ(registry.root().open("Settings", key), Registry::ERROR_SUCCESS);
    Registry::KeyInfo info;
    ASSERT_EQ(key.queryInfo(info), Registry::ERROR_SUCCESS);
    EXPECT_EQ(info.valueCount, std::size(values));
    // Lengths are counted in bytes of the longest name and the longest data.
    EXPECT_EQ(info.maxValueNameLength, 9u); // "not utf-8"
    // The 8-byte qword is the longest data; the next longest are 4 bytes.
    EXPECT_EQ(info.maxValueLength, 8u);
    // Values enumerate in setting order, so index i must match values[i].
    for (std::uint32_t index = 0; index < std::size(values); ++index) {
        Registry::Value read;
        ASSERT_EQ(key.enumValue(index, read), Registry::ERROR_SUCCESS);
        EXPECT_EQ(read.name, values[index].name);
        EXPECT_EQ(read.type, values[index].type) << read.name;
        EXPECT_EQ(read.data, values[index].data) << read.name;
    }
}

// Keys from open refuse changes with ERROR_ACCESS_DENIED, yet a lookup of a missing child still
// reports ERROR_FILE_NOT_FOUND. After close every call, reads included, is ERROR_INVALID_HANDLE.
TEST(Registry, KeysOpenedForReadingOrClosedRefuseChanges)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    createKey(registry, "Settings");
    Registry::Key readOnly;
    ASSERT_EQ(registry.root().open("Settings", readOnly), Registry::ERROR_SUCCESS);
    Registry::Key result;
    EXPECT_EQ(readOnly.setValue("x", Registry::REG_SZ, {0}), Registry::ERROR_ACCESS_DENIED);
    EXPECT_EQ(readOnly.create("Sub", result), Registry::ERROR_ACCESS_DENIED);
    EXPECT_EQ(readOnly.open("Sub", result), Registry::ERROR_FILE_NOT_FOUND);

    readOnly.close();
    std::string name;
    Registry::KeyInfo info;
    EXPECT_EQ(readOnly.open("", result), Registry::ERROR_INVALID_HANDLE);
    EXPECT_EQ(readOnly.enumKey(0, name), Registry::ERROR_INVALID_HANDLE);
    EXPECT_EQ(readOnly.queryInfo(info), Registry::ERROR_INVALID_HANDLE);

    // A doubled separator leaves an empty component, which is ERROR_BADKEY.
    EXPECT_EQ(registry.root().create("Settings\\\\Sub", result), Registry::ERROR_BADKEY);
    std::string deep = "k";
    // One "k" plus maxDepth - 1 more gives exactly maxDepth components, which create accepts; one
    // level below that is ERROR_BADKEY.
    for (std::size_t depth = 1; depth < Registry::maxDepth; ++depth)
        deep += "\\k";
    ASSERT_EQ(registry.root().create(deep, result), Registry::ERROR_SUCCESS);
    EXPECT_EQ(result.create("one too deep", result), Registry::ERROR_BADKEY);
    // A path starting with a separator is ERROR_BADKEY as well.
    EXPECT_EQ(registry.root().open("\\Settings", result), Registry::ERROR_BADKEY);
}

TEST(Registry, DamagedFileIsReportedAndLeftAsItWas)
{
    // Empty, not JSON, cut short, missing or later format number, a top level that is not an
    // object, keys not an array, siblings equal but for case, a separator inside a name, a key
    // with no name, hex of odd length or not hex, a negative or fractional type, a value with
    // neither or both of text and hex, and value names equal but for case.
    const char* const damaged[] = {
        "",
        "not json at all",
        "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"Settings\"",         // cut short
        "{\"keys\": []}",                                                      // not ours
        "{\"QBR-GS registry\": 2}",                                            // a later format
        "[1, 2]",
        "{\"QBR-GS registry\": 1, \"keys\": {\"name\": \"Settings\"}}",
        "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"a\"}, {\"name\": \"A\"}]}",
        "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"a\\\\b\"}]}",
        "{\"QBR-GS registry\": 1, \"keys\": [{}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 3, \"hex\": \"1c0\"}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 3, \"hex\": \"zz\"}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": -1, \"text\": \"x\"}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 1.5, \"text\": \"x\"}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 1}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 1, \"text\": \"x\", \"hex\": \"00\"}]}",
        "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"v\", \"type\": 1, \"text\": \"x\"},"
        " {\"name\": \"V\", \"type\": 1, \"text\": \"y\"}]}",
    };
    // Each content gets its own temporary home, so no case sees a file left by another.
    for (const char* content : damaged) {
        testsupport::TempConfigHome home;
        const Registry registry(Registry::currentUserFile());
        writeFile(registry.filePath(), content);
        Registry::Key key;
        Registry::KeyInfo info;
        Registry::Value value;
        EXPECT_EQ(registry.root().open("Settings", key), Registry::ERROR_BADDB) << content;
        EXPECT_EQ(registry.root().queryInfo(info), Registry::ERROR_BADDB) << content;
        EXPECT_EQ(registry.root().enumValue(0, value), Registry::ERROR_BADDB) << content;
        // Reading a damaged file must not repair or rewrite it.
        EXPECT_EQ(readFile(registry.filePath()), content);
    }
}

// The first successful change over a damaged file keeps its old bytes in registry.json.damaged and
// starts a new file, from which the key and value then read back in any case.
TEST(Registry, FirstChangeToADamagedFileKeepsItAside)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    writeFile(registry.filePath(), "{\"QBR-GS registry\": 1, \"keys\": [");

    const Registry::Key settings = createKey(registry, "SOFTWARE\\Vormhold\\QBR-GS\\Settings");
    ASSERT_EQ(settings.setValue("", Registry::REG_SZ, {'7', 0}), Registry::ERROR_SUCCESS);
    EXPECT_EQ(readFile(registry.filePath() + ".damaged"), "{\"QBR-GS registry\": 1, \"keys\": [");

    Registry::Key reopened;
    ASSERT_EQ(registry.root().open("software\\vormhold\\qbr-gs\\settings", reopened), Registry::ERROR_SUCCESS);
    Registry::Value value;
    ASSERT_EQ(reopened.enumValue(0, value), Registry::ERROR_SUCCESS);
    EXPECT_EQ(value.data, (Bytes{'7', 0}));
}

// With a plain file where the program folder should be, the save fails with
// ERROR_REGISTRY_IO_FAILED and the key stays closed.
TEST(Registry, UnwritableFolderIsAnIoFailure)
{
    testsupport::TempConfigHome home;
    // A file where the folder should be: no permission trick, so it holds for root too.
    writeFile(QString::fromStdString((home.path() / "config/Vormhold/QBR-GS").string()), "in the way");
    const Registry registry(Registry::currentUserFile());
    Registry::Key key;
    EXPECT_EQ(registry.root().create("Settings", key), Registry::ERROR_REGISTRY_IO_FAILED);
    EXPECT_FALSE(key.isOpen());
    // The failed create leaves nothing in memory for a later open to find.
    EXPECT_EQ(registry.root().open("Settings", key), Registry::ERROR_FILE_NOT_FOUND);
}

// A key opened before another writer replaced the file with one that lacks it reports
// ERROR_KEY_DELETED for reads and writes alike.
TEST(Registry, OpenKeyWhoseFileWasReplacedIsDeleted)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry::Key settings = createKey(registry, "Settings");
    // A valid file that holds no keys, so Settings is gone from it.
    writeFile(registry.filePath(), "{\"QBR-GS registry\": 1}");
    std::string name;
    EXPECT_EQ(settings.enumKey(0, name), Registry::ERROR_KEY_DELETED);
    EXPECT_EQ(settings.setValue("x", Registry::REG_SZ, {0}), Registry::ERROR_KEY_DELETED);
}

// The second setValue runs in a forked child with the file-size limit at 0 and then 100 bytes;
// both must fail with ERROR_REGISTRY_IO_FAILED, keep the old file bytes and leave no other file in
// the folder.
TEST(Registry, AChangeBeyondAFileSizeLimitIsAnIoFailureAndLeavesTheFile)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry::Key settings = createKey(registry, "SOFTWARE\\Vormhold\\QBR-GS\\Settings");
    ASSERT_EQ(settings.setValue("ModemComPort", Registry::REG_SZ, {'4', 0}), Registry::ERROR_SUCCESS);
    const std::string old = readFile(registry.filePath());
    for (const std::uint64_t limit : {0, 100}) {
        const auto outcome = testsupport::RunWithFileSizeLimit(limit, [&] {
            // The status comes back as text in the report, the only thing that leaves the child;
            // whatever the call changes in memory stays in the child.
            return std::to_string(settings.setValue("ModemComPort", Registry::REG_SZ, {'7', 0}));
        });
        EXPECT_EQ(outcome.report, std::to_string(Registry::ERROR_REGISTRY_IO_FAILED)) << limit;
        EXPECT_EQ(readFile(registry.filePath()), old) << limit;
        EXPECT_EQ(testsupport::FolderEntries(home.path() / "config/Vormhold/QBR-GS"),
                  std::vector<std::string>{"registry.json"})
            << limit;
    }
}

namespace {

// Name=data of each value, for values whose data is text without a NUL.
std::vector<std::string> valueTexts(const Registry::Key& key)
{
    std::vector<std::string> texts;
    Registry::Value value;
    for (std::uint32_t index = 0; key.enumValue(index, value) == Registry::ERROR_SUCCESS; ++index)
        texts.push_back(value.name + "=" + std::string(value.data.begin(), value.data.end()));
    return texts;
}

} // namespace

// Without a batch each call sees the file as another writer last left it; inside a Batch on a key,
// calls see the state the batch began with until commit.
TEST(Registry, ABatchSeesOneStateOfTheFileAndTheCallsAfterItSeeAnotherWritersChanges)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry other(Registry::currentUserFile()); // another program on the same file
    const Registry::Key settings = createKey(registry, "Settings");
    const Registry::Key theirs = createKey(other, "Settings");
    // Values of one size, so the file keeps its size through every change.
    ASSERT_EQ(settings.setValue("v", Registry::REG_BINARY, {'1'}), Registry::ERROR_SUCCESS);
    ASSERT_EQ(theirs.setValue("v", Registry::REG_BINARY, {'2'}), Registry::ERROR_SUCCESS);
    // No batch yet, so the other writer's '2' shows at once.
    EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=2"});
    {
        Registry::Batch batch(settings);
        EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=2"});
        ASSERT_EQ(theirs.setValue("v", Registry::REG_BINARY, {'3'}), Registry::ERROR_SUCCESS);
        // Still '2': the batch holds the state it began with, though the file now has '3'.
        EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=2"});
        EXPECT_EQ(batch.commit(), Registry::ERROR_SUCCESS);
        // After commit the next read picks up '3' from the file.
        EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=3"});
        ASSERT_EQ(theirs.setValue("v", Registry::REG_BINARY, {'4'}), Registry::ERROR_SUCCESS);
    }
    // With the batch gone, reads see the other writer's '4'.
    EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=4"});
    ASSERT_EQ(theirs.setValue("v", Registry::REG_BINARY, {'5'}), Registry::ERROR_SUCCESS);
    // A new batch begins from the file as it is now, holding '5'.
    const Registry::Batch batch(settings);
    EXPECT_EQ(valueTexts(settings), std::vector<std::string>{"v=5"});
}

// Changes made during a batch are seen by the calls of that batch but reach the file only at
// commit; a batch destroyed without commit drops them.
TEST(Registry, ABatchWritesItsChangesAtItsCommitAndDropsThemOtherwise)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry::Key settings = createKey(registry, "Settings");
    const std::string before = readFile(registry.filePath());
    {
        // A batch on the root also holds the changes made through settings, a key opened before
        // the batch.
        const Registry::Batch batch(registry.root());
        Registry::Key sub;
        ASSERT_EQ(settings.create("Sub", sub), Registry::ERROR_SUCCESS);
        ASSERT_EQ(sub.setValue("v", Registry::REG_BINARY, {'7'}), Registry::ERROR_SUCCESS);
        EXPECT_TRUE(batch.hasChanges());
        EXPECT_EQ(readFile(registry.filePath()), before);
        // The calls of the batch see its changes.
        EXPECT_EQ(subKeyNames(settings), std::vector<std::string>{"Sub"});
        EXPECT_EQ(valueTexts(sub), std::vector<std::string>{"v=7"});
        Registry::Key other;
        ASSERT_EQ(settings.create("Alpha", other), Registry::ERROR_SUCCESS);
        EXPECT_EQ(subKeyNames(settings), (std::vector<std::string>{"Alpha", "Sub"}));
    }
    // Leaving the scope without commit drops Sub, its value and Alpha: the file is as before and
    // settings has no subkeys.
    EXPECT_EQ(readFile(registry.filePath()), before);
    EXPECT_EQ(subKeyNames(settings), std::vector<std::string>{});

    Registry::Batch batch(registry.root());
    Registry::Key sub;
    ASSERT_EQ(settings.create("Sub", sub), Registry::ERROR_SUCCESS);
    // Case variants inside one batch still reach the same key and the same value, so the commit
    // writes one Sub holding one value.
    ASSERT_EQ(settings.create("sub", sub), Registry::ERROR_SUCCESS);
    ASSERT_EQ(sub.setValue("v", Registry::REG_BINARY, {'7'}), Registry::ERROR_SUCCESS);
    ASSERT_EQ(sub.setValue("V", Registry::REG_BINARY, {'8'}), Registry::ERROR_SUCCESS);
    EXPECT_EQ(batch.commit(), Registry::ERROR_SUCCESS);
    EXPECT_FALSE(batch.hasChanges());
    // A fresh Registry reads what commit wrote: the name keeps its first spelling "v" and the data
    // is the last one set, '8'.
    const Registry reader(registry.filePath());
    Registry::Key read;
    ASSERT_EQ(reader.root().open("SETTINGS\\SUB", read), Registry::ERROR_SUCCESS);
    EXPECT_EQ(subKeyNames(settings), std::vector<std::string>{"Sub"});
    EXPECT_EQ(valueTexts(read), std::vector<std::string>{"v=8"});
}

// When another writer rewrites the file so that the key is gone and its parent stays, the next
// batch reports ERROR_KEY_DELETED on the old key, and a lookup by path finds the new name only.
TEST(Registry, AnOpenKeyIsDeletedForTheNextBatchWhenAnotherWriterReplacedTheFile)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    const Registry::Key sub = createKey(registry, "Settings\\Sub");
    {
        const Registry::Batch batch(sub);
        EXPECT_EQ(subKeyNames(sub), std::vector<std::string>{});
    }
    // Rewritten in place to the same size, the key renamed and its parent left.
    std::string replaced = readFile(registry.filePath());
    // "Sub" in quotes and "Sob" in quotes are both 5 bytes, so the file keeps its size.
    replaced.replace(replaced.find("\"Sub\""), 5, "\"Sob\"");
    writeFile(registry.filePath(), replaced);
    const Registry::Batch batch(sub);
    std::string name;
    EXPECT_EQ(sub.enumKey(0, name), Registry::ERROR_KEY_DELETED);
    EXPECT_EQ(sub.setValue("x", Registry::REG_SZ, {0}), Registry::ERROR_KEY_DELETED);
    Registry::Key opened;
    EXPECT_EQ(registry.root().open("settings\\SUB", opened), Registry::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.root().open("settings\\SOB", opened), Registry::ERROR_SUCCESS);
}

// Names whose order as written differs from their upper-case order, which is the enumeration's:
// '_' sorts after the upper-case letters and before the lower-case ones.
TEST(Registry, ManyKeysInMixedCaseAreFoundInAnyCaseAndEnumerateInUpperCaseOrder)
{
    // Ten stems, each with zero, one or two trailing 'q', give 30 names, all created in one batch.
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    std::vector<std::string> names;
    for (const char* stem : {"a_b", "Az", "aZ_", "b", "_", "B_a", "ba", "Ąb", "ż", "ab"})
        for (int more = 0; more < 3; ++more)
            names.push_back(stem + std::string(more, 'q'));
    {
        // Made in a scrambled order, then again in other cases, which changes nothing.
        Registry::Batch batch(registry.root());
        // 7 and 30 share no factor, so step * 7 % 30 visits every index once in a scrambled order:
        // 0, 7, 14, 21, 28, 5, and so on.
        for (std::size_t step = 0; step < names.size(); ++step)
            createKey(registry, "Settings\\" + names[step * 7 % names.size()]);
        for (const std::string& name : names) {
            // The upper- and lower-cased repeats, non-ASCII letters included, must reach the
            // existing keys, since the list below still has only 30 names.
            createKey(registry, "SETTINGS\\" + QString::fromStdString(name).toUpper().toStdString());
            createKey(registry, "settings\\" + QString::fromStdString(name).toLower().toStdString());
        }
        EXPECT_EQ(batch.commit(), Registry::ERROR_SUCCESS);
    }

    // Sorted by upper-cased name: AZQQ comes before AZ_ since 'Q' is below '_', AZ_ before A_B
    // since 'Z' is below '_', and the non-ASCII names come after "_".
    const std::vector<std::string> expected = {
        "ab",  "abq",  "abqq",  "Az",  "Azq",  "Azqq",  "aZ_", "aZ_q", "aZ_qq", "a_b",  "a_bq", "a_bqq", "b",  "ba",  "baq",
        "baqq", "bq",  "bqq",   "B_a", "B_aq", "B_aqq", "_",   "_q",   "_qq",   "Ąb",  "Ąbq", "Ąbqq", "ż", "żq", "żqq"};
    // Checked on a fresh reader both without and inside a batch, so both ways of reading give the
    // same order and the same lookups.
    for (const bool inBatch : {false, true}) {
        const Registry reader(registry.filePath());
        std::optional<Registry::Batch> batch;
        if (inBatch)
            batch.emplace(reader.root());
        Registry::Key settings;
        ASSERT_EQ(reader.root().open("sEtTiNgS", settings), Registry::ERROR_SUCCESS);
        EXPECT_EQ(subKeyNames(settings), expected) << inBatch;
        for (const std::string& name : names) {
            Registry::Key key;
            EXPECT_EQ(settings.open(QString::fromStdString(name).toUpper().toStdString(), key), Registry::ERROR_SUCCESS)
                << name;
            EXPECT_EQ(settings.open(QString::fromStdString(name).toLower().toStdString(), key), Registry::ERROR_SUCCESS)
                << name;
        }
    }
}

// Keys written out of order still load, and enumeration sorts them: c, _a, B, a become C, _A, B, A
// and list as a, B, c, _a.
TEST(Registry, AFileWithKeysOutOfOrderEnumeratesThemInOrderAndDuplicatesApartAreDamage)
{
    testsupport::TempConfigHome home;
    const Registry registry(Registry::currentUserFile());
    writeFile(registry.filePath(),
              "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"c\"}, {\"name\": \"_a\"}, {\"name\": \"B\"},"
              " {\"name\": \"a\"}]}");
    EXPECT_EQ(subKeyNames(registry.root()), (std::vector<std::string>{"a", "B", "c", "_a"}));
    Registry::Key key;
    for (const char* name : {"A", "b", "C", "_A"})
        EXPECT_EQ(registry.root().open(name, key), Registry::ERROR_SUCCESS) << name;

    // "a" and "A" are apart in the written order, with "b" between them, and must still count as
    // damage.
    const std::string duplicates = "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"a\"}, {\"name\": \"b\"},"
                                   " {\"name\": \"A\"}]}";
    writeFile(registry.filePath(), duplicates);
    std::string name;
    EXPECT_EQ(registry.root().enumKey(0, name), Registry::ERROR_BADDB);
    EXPECT_EQ(readFile(registry.filePath()), duplicates);
}

// Such a name would enumerate, in UTF-8, as a name that opens nothing, and the whole settings
// read would fail on it.
TEST(Registry, NamesThatAreNotUnicodeMakeTheFileDamaged)
{
    // Each file holds a JSON escape of an unpaired surrogate, in a key name or a value name;
    // queryInfo on the root must report ERROR_BADDB, and the file must keep its bytes.
    for (const char* content : {
             "{\"QBR-GS registry\": 1, \"keys\": [{\"name\": \"Settings\", \"keys\": [{\"name\": \"\\ud800\"}]}]}",
             "{\"QBR-GS registry\": 1, \"values\": [{\"name\": \"x\\udc00\", \"type\": 1, \"text\": \"\"}]}",
         }) {
        testsupport::TempConfigHome home;
        const Registry registry(Registry::currentUserFile());
        writeFile(registry.filePath(), content);
        Registry::KeyInfo info;
        EXPECT_EQ(registry.root().queryInfo(info), Registry::ERROR_BADDB) << content;
        EXPECT_EQ(readFile(registry.filePath()), content);
    }
}
