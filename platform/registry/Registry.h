#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The current user's registry hive as the settings code needs it, kept in one JSON file.
//
// Keys hold sub-keys and named values; the value with the empty name is the key's default
// value. Key and value names compare case-insensitively and keep the case they were created
// with. Sub-keys enumerate in case-insensitive name order, values in the order they were
// first set. Nothing is ever deleted.
//
// The file is the hive: a call reads it and a change writes it back whole, through a temporary
// file renamed into place, so a failed write leaves the old file as it was. Calls made while a
// Batch is open share one reading of the file and one write, at the batch's commit; between
// batches nothing is kept, so a change another program made to the file is seen by the next
// call. A file that cannot be parsed is reported as ERROR_BADDB by every read; the first change
// copies it to "<file>.damaged" and starts an empty hive, so the user's damaged settings are
// kept aside rather than lost. Not thread-safe: the settings are used on the user-interface
// thread only.
class Registry {
    // The hive as a call or a batch works on it (Registry.cpp).
    struct Hive;

public:
    // Value types, numbered as the settings tree stores them under "\types".
    static constexpr std::uint32_t REG_NONE = 0;
    static constexpr std::uint32_t REG_SZ = 1;
    static constexpr std::uint32_t REG_EXPAND_SZ = 2;
    static constexpr std::uint32_t REG_BINARY = 3;
    static constexpr std::uint32_t REG_DWORD = 4;
    static constexpr std::uint32_t REG_QWORD = 11;

    // Status codes, the Windows numbers, so they read the same in error texts.
    static constexpr long ERROR_SUCCESS = 0;
    static constexpr long ERROR_FILE_NOT_FOUND = 2;    // no such key
    static constexpr long ERROR_ACCESS_DENIED = 5;     // a change through a key opened for reading, or an unreadable file
    static constexpr long ERROR_INVALID_HANDLE = 6;    // a closed key
    static constexpr long ERROR_NO_MORE_ITEMS = 259;   // enumeration index past the last item
    static constexpr long ERROR_BADDB = 1009;          // the file is damaged
    static constexpr long ERROR_BADKEY = 1010;         // an empty element in a key path, or a key too deep
    static constexpr long ERROR_REGISTRY_IO_FAILED = 1016; // the file could not be written
    static constexpr long ERROR_KEY_DELETED = 1018;    // an open key no longer in the file

    // Keys nest at most this deep below the root, so the file stays within what the JSON reader
    // accepts (and recursion over keys within any stack).
    static constexpr std::size_t maxDepth = 256;

    struct KeyInfo {
        std::uint32_t subKeyCount = 0;
        std::uint32_t maxSubKeyLength = 0;    // bytes of the longest sub-key name (UTF-8)
        std::uint32_t valueCount = 0;
        std::uint32_t maxValueNameLength = 0; // bytes
        std::uint32_t maxValueLength = 0;     // bytes of the longest data
    };

    struct Value {
        std::string name; // empty for the default value
        std::uint32_t type = REG_NONE;
        std::vector<std::uint8_t> data;
    };

    // An open key: a path below the hive's root. Cheap to copy; valid while its Registry lives.
    // Names are UTF-8; a key path separates its elements with '\'.
    class Key {
    public:
        Key() = default; // closed

        bool isOpen() const { return registry != nullptr; }
        bool isWritable() const { return writable; }

        // The sub-key at the path below this key, for reading (RegOpenKeyEx).
        long open(const std::string& subKey, Key& result) const;
        // The sub-key at the path below this key, created with the missing keys of the path,
        // for reading and writing (RegCreateKeyEx). An empty path gives this key again.
        long create(const std::string& subKey, Key& result) const;
        long queryInfo(KeyInfo& info) const;
        long enumKey(std::uint32_t index, std::string& name) const;
        long enumValue(std::uint32_t index, Value& value) const;
        // Sets or replaces a value (type included); the file is left untouched when the value
        // is already stored as given.
        long setValue(const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& data) const;
        void close();

    private:
        friend class Registry;

        const Registry* registry = nullptr;
        std::vector<QString> path; // the folded names of the keys from the root
        bool writable = false;
    };

    // Makes the calls through any key of the registry, from its construction on, one reading
    // of the file, and their changes one write of it at commit(): a tree of n values then costs
    // about n, where each call on its own reads, and each change writes, the whole file. Changes
    // another program makes to the file meanwhile are not seen, and commit() writes over them
    // (the last writer wins, as between two programs' calls). A batch opened while another one
    // is open joins it.
    class Batch {
    public:
        explicit Batch(const Key& key);
        // Changes not committed are dropped.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // True once a call changed the hive since the batch opened or last committed.
        bool hasChanges() const;
        // Writes the changes, if any, as one change of the file; ERROR_REGISTRY_IO_FAILED, with
        // the old file left as it was, when it cannot. Either way the next call reads the file
        // again.
        long commit();

    private:
        const Registry* registry = nullptr;
        std::unique_ptr<Hive> own; // when this batch opened it, not joined another
        Hive* hive = nullptr;
    };

    explicit Registry(QString filePath);
    Registry(const Registry&) = delete; // keys and batches point at it
    Registry& operator=(const Registry&) = delete;

    // $XDG_CONFIG_HOME/Vormhold/QBR-GS/registry.json (QStandardPaths' generic config folder),
    // looked up at each call so tests can move it.
    static QString currentUserFile();

    const QString& filePath() const { return file; }
    // The hive's root, open for reading and writing.
    Key root() const;

private:
    // Run a read or a change on the key's node, in the open batch or on the file (Registry.cpp).
    template <typename Read>
    static long read(const Key& key, const Read& reader);
    template <typename Edit>
    static long change(const Key& key, const Edit& edit);
    // The open batch's hive, else single; read from the file unless it was already.
    Hive& hiveFor(Hive& single) const;
    long write(const Hive& hive) const;

    QString file;
    mutable Hive* batch = nullptr; // of the open batch
};

} // namespace platform
