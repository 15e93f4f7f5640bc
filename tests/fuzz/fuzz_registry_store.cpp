// Reads arbitrary bytes as the registry store file, as start-up does. Every call must give a
// status: a damaged store ERROR_BADDB (and its first change keeps it aside whole), a store that
// reads the same tree through a batch as call by call, with its names unique whatever their
// case and its sub-keys in upper-case order, and that tree, copied into a new store, must read
// back the same.
#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <QString>

#include "platform/registry/Registry.h"

namespace {

using platform::Registry;

// Inputs up to this size are also read call by call, where each call reads the whole file.
constexpr std::size_t callByCallLimit = 16 * 1024;

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// In memory where there is a file system for it: every change of the store flushes it to the
// disk, which on a disk takes most of the time of a run.
const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "fuzz-registry-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        return std::filesystem::path(pattern);
    }();
    // Registered after the folder is made, so it runs before the path is destroyed.
    static const int removedAtExit = std::atexit([] { std::filesystem::remove_all(folder); });
    (void)removedAtExit;
    return folder;
}

QString StoreFile(const char* name)
{
    return QString::fromStdString((Folder() / name).string());
}

std::string FileBytes(const QString& file)
{
    std::ifstream in(file.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Tree {
    long status = Registry::ERROR_SUCCESS;
    std::string text;          // every key and value, in enumeration order
    std::size_t deepest = 0;   // levels of keys below the root
};

QString Folded(const std::string& name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUpper();
}

std::string Hex(const std::vector<std::uint8_t>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : data) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Reads the key and its sub-keys into tree, checking what every read of them must hold.
void Read(const Registry::Key& key, std::size_t depth, Tree& tree)
{
    Registry::KeyInfo info;
    if ((tree.status = key.queryInfo(info)) != Registry::ERROR_SUCCESS)
        return;
    tree.deepest = std::max(tree.deepest, depth);

    std::set<QString> valueNames;
    std::uint32_t valueCount = 0;
    for (;; ++valueCount) {
        Registry::Value value;
        const long status = key.enumValue(valueCount, value);
        if (status == Registry::ERROR_NO_MORE_ITEMS)
            break;
        Check(status == Registry::ERROR_SUCCESS);
        Check(valueNames.insert(Folded(value.name)).second);
        Check(value.name.size() <= info.maxValueNameLength && value.data.size() <= info.maxValueLength);
        tree.text += std::string(depth, ' ') + "value " + value.name + " " + std::to_string(value.type) + " "
            + Hex(value.data) + "\n";
    }
    Check(valueCount == info.valueCount);

    std::optional<QString> previous;
    std::uint32_t keyCount = 0;
    for (;; ++keyCount) {
        std::string name;
        const long status = key.enumKey(keyCount, name);
        if (status == Registry::ERROR_NO_MORE_ITEMS)
            break;
        Check(status == Registry::ERROR_SUCCESS);
        Check(!previous || *previous < Folded(name));
        previous = Folded(name);
        Check(name.size() <= info.maxSubKeyLength);
        tree.text += std::string(depth, ' ') + "key " + name + "\n";
        Registry::Key subKey;
        Check(key.open(name, subKey) == Registry::ERROR_SUCCESS);
        Read(subKey, depth + 1, tree);
        if (tree.status != Registry::ERROR_SUCCESS)
            return;
    }
    Check(keyCount == info.subKeyCount);
}

Tree ReadStore(const Registry& registry, bool inBatch)
{
    std::optional<Registry::Batch> batch;
    if (inBatch)
        batch.emplace(registry.root());
    Tree tree;
    Read(registry.root(), 0, tree);
    return tree;
}

// Copies every key and value of from into to, as a settings save writes them.
void Copy(const Registry::Key& from, const Registry::Key& to)
{
    Registry::Value value;
    for (std::uint32_t index = 0; from.enumValue(index, value) == Registry::ERROR_SUCCESS; ++index)
        Check(to.setValue(value.name, value.type, value.data) == Registry::ERROR_SUCCESS);
    std::string name;
    for (std::uint32_t index = 0; from.enumKey(index, name) == Registry::ERROR_SUCCESS; ++index) {
        Registry::Key fromSub;
        Registry::Key toSub;
        Check(from.open(name, fromSub) == Registry::ERROR_SUCCESS);
        Check(to.create(name, toSub) == Registry::ERROR_SUCCESS);
        Copy(fromSub, toSub);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = StoreFile("registry.json");
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << input;
    std::filesystem::remove((Folder() / "registry.json.damaged").string());

    const Registry registry(file);
    const Tree tree = ReadStore(registry, true);
    if (size <= callByCallLimit) {
        const Tree callByCall = ReadStore(registry, false);
        Check(callByCall.status == tree.status && callByCall.text == tree.text);
    }
    Check(FileBytes(file) == input);

    if (tree.status == Registry::ERROR_BADDB) {
        Registry::Key key;
        Check(registry.root().create("Settings", key) == Registry::ERROR_SUCCESS);
        Check(FileBytes(file + ".damaged") == input);
        Check(ReadStore(registry, true).text == "key Settings\n");
        return 0;
    }
    Check(tree.status == Registry::ERROR_SUCCESS);
    // Keys deeper than a path may reach can be read but not made again.
    if (tree.deepest > Registry::maxDepth)
        return 0;

    const QString copyFile = StoreFile("copy.json");
    std::filesystem::remove(copyFile.toStdString());
    const Registry copy(copyFile);
    {
        Registry::Batch batch(copy.root());
        const Registry::Batch reading(registry.root());
        Copy(registry.root(), copy.root());
        Check(batch.commit() == Registry::ERROR_SUCCESS);
    }
    Check(ReadStore(copy, false).text == tree.text);
    return 0;
}
