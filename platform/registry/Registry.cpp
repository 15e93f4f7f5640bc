/*
 * Keeps a registry hive as a tree of Node objects, loaded from and saved to one JSON file. Every
 * Key call goes through read or change, which get the hive from hiveFor. That hive is either the
 * open batch's shared Hive or a local Hive loaded from the file for that call alone. change runs
 * the edit, and outside a batch it writes the whole tree back with save; inside one, Batch::commit
 * writes it. A damaged file reads as ERROR_BADDB until the first real change, which copies it
 * aside before replacing it.
 */
#include "platform/registry/Registry.h"

#include "core/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Traces why a call failed; the caller gets the status code. Off by default.
Q_LOGGING_CATEGORY(registryLog, "qbrgs.registry", QtWarningMsg)

// Marks the file as ours, so a file of some other program is read as damaged, not as empty.
const char* const formatMember = "QBR-GS registry";
// load reports ERROR_BADDB for any file whose format member is not this number, and save writes it
// beside the root's values and keys.
constexpr int formatVersion = 1;

// Names are looked up by their folded form, so a call costs a logarithm of the key's size, not
// a comparison with every name in it, and a new key is no shift of all those after it.
struct Node {
    // data holds the bytes exactly as the caller gave them, so a string's terminating NUL is part
    // of it.
    struct Item {
        QString name;
        std::uint32_t type = Registry::REG_NONE;
        QByteArray data;
    };

    // Keeps the case given at creation. The root's name stays empty, and nodeToJson leaves an
    // empty name out of the file.
    QString name;
    std::vector<Item> values;                  // in the order they were first set
    std::map<QString, std::size_t> valueIndex; // folded name -> place in values
    std::map<QString, std::unique_ptr<Node>> keys; // by folded name, the enumeration order
    // The keys in that order, for enumeration by index; made again when keys has grown (nothing
    // is ever deleted).
    std::vector<const Node*> keyOrder;
};

// Windows compares names by their upper-case form, which also decides the enumeration order
// ('_' sorts after the letters).
QString foldedName(const QString& name)
{
    // For example "Gps" and "GPS" both fold to "GPS", so they name the same key or value.
    return name.toUpper();
}

QString fromUtf8(const std::string& text)
{
    // The size is passed so the conversion reads every byte rather than stopping at the first NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The elements of a key path; false for an empty element ("a\\b", a leading or trailing '\').
bool splitPath(const std::string& path, std::vector<QString>& elements)
{
    elements.clear();
    // An empty path gives no elements, so open or create with "" yields the calling key's own
    // path.
    if (path.empty())
        return true;
    // For example "a\\b\\" splits into "a", "b" and "", and the empty last element makes the path
    // invalid.
    for (const QString& element : fromUtf8(path).split(QLatin1Char('\\'))) {
        if (element.isEmpty())
            return false;
        elements.push_back(element);
    }
    return true;
}

Node* findChild(Node& parent, const QString& folded)
{
    const auto at = parent.keys.find(folded);
    return at == parent.keys.end() ? nullptr : at->second.get();
}

// The child of that folded name, made with the name when there is none.
Node& obtainChild(Node& parent, const QString& folded, const QString& name, bool& made)
{
    // operator[] inserts an empty pointer when the name is absent, which the check below fills.
    // made is only ever set, never cleared, so over a whole path it tells whether any key was
    // made.
    std::unique_ptr<Node>& child = parent.keys[folded];
    if (!child) {
        child = std::make_unique<Node>();
        child->name = name;
        made = true;
    }
    return *child;
}

const Node* childAt(Node& parent, std::size_t index)
{
    if (index >= parent.keys.size())
        return nullptr;
    // keys only grows, so equal sizes mean the cached order is current. For example, with A and C
    // cached, adding B gives 3 against 2, and the whole order is rebuilt as A, B, C.
    if (parent.keyOrder.size() != parent.keys.size()) {
        parent.keyOrder.clear();
        for (const auto& [folded, child] : parent.keys)
            parent.keyOrder.push_back(child.get());
    }
    return parent.keyOrder[index];
}

// The elements must already be folded. An empty path gives the root itself.
Node* findPath(Node& root, const std::vector<QString>& foldedPath)
{
    Node* node = &root;
    for (const QString& folded : foldedPath) {
        node = findChild(*node, folded);
        if (!node)
            return nullptr;
    }
    return node;
}

// Text of a string value when it reads back exactly (one terminating NUL, valid UTF-8), so the
// file stays readable by a person; any other data is kept as hexadecimal.
bool storedAsText(std::uint32_t type, const QByteArray& data, QString& text)
{
    if (type != Registry::REG_SZ && type != Registry::REG_EXPAND_SZ)
        return false;
    // For example "abc\0" is kept as the text "abc", while "ab\0c\0", which has an earlier NUL,
    // and an empty value are both kept as hex.
    if (data.isEmpty() || data.back() != '\0' || data.indexOf('\0') != data.size() - 1)
        return false;
    const QByteArray bytes = data.left(data.size() - 1);
    text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes with replacement characters, so it fails this round trip and falls
    // back to hex.
    return text.toUtf8() == bytes;
}

QJsonObject nodeToJson(const Node& node)
{
    QJsonObject object;
    // Empty parts are left out. nodeFromJson reads an absent "name", "values" or "keys" as empty,
    // so nothing is lost.
    if (!node.name.isEmpty())
        object.insert(QStringLiteral("name"), node.name);
    QJsonArray values;
    for (const auto& item : node.values) {
        QJsonObject value;
        value.insert(QStringLiteral("name"), item.name);
        // Written as qint64 so that every 32-bit type, up to 0xFFFFFFFF, is an exact whole JSON
        // number.
        value.insert(QStringLiteral("type"), static_cast<qint64>(item.type));
        QString text;
        if (storedAsText(item.type, item.data, text))
            value.insert(QStringLiteral("text"), text);
        else
            value.insert(QStringLiteral("hex"), QString::fromLatin1(item.data.toHex()));
        values.append(value);
    }
    if (!values.isEmpty())
        object.insert(QStringLiteral("values"), values);
    QJsonArray keys;
    // Sub-keys are written in folded-name order, not in the order they were created.
    for (const auto& [folded, child] : node.keys)
        keys.append(nodeToJson(*child));
    if (!keys.isEmpty())
        object.insert(QStringLiteral("keys"), keys);
    return object;
}

bool validHex(const QString& hex)
{
    // Requires whole byte pairs of hex digits only; any other hex string makes the entry damaged
    // instead of being partly decoded.
    if (hex.size() % 2 != 0)
        return false;
    return std::all_of(hex.begin(), hex.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

// Names reach the callers as UTF-8: one that does not read back from it (a lone surrogate
// escaped in the file) would enumerate as a name that opens nothing.
bool isUnicode(const QString& name)
{
    return QString::fromUtf8(name.toUtf8()) == name;
}

// False for anything this program would not have written: the file is then damaged.
bool nodeFromJson(const QJsonObject& object, bool isRoot, Node& node)
{
    const QJsonValue name = object.value(QStringLiteral("name"));
    // Only the root may lack a name. A child's name must be non-empty, contain no '\\' (or no path
    // could reach it), and survive the UTF-8 round trip.
    if (isRoot) {
        if (!name.isUndefined())
            return false;
    } else {
        if (!name.isString() || name.toString().isEmpty() || name.toString().contains(QLatin1Char('\\'))
            || !isUnicode(name.toString()))
            return false;
        node.name = name.toString();
    }

    const QJsonValue values = object.value(QStringLiteral("values"));
    if (!values.isUndefined() && !values.isArray())
        return false;
    for (const QJsonValue& entry : values.toArray()) {
        if (!entry.isObject())
            return false;
        const QJsonObject value = entry.toObject();
        const QJsonValue valueName = value.value(QStringLiteral("name"));
        const QJsonValue type = value.value(QStringLiteral("type"));
        const QJsonValue text = value.value(QStringLiteral("text"));
        const QJsonValue hex = value.value(QStringLiteral("hex"));
        if (!valueName.isString() || !isUnicode(valueName.toString()) || !type.isDouble())
            return false;
        const double typeNumber = type.toDouble();
        // JSON numbers arrive as doubles, so the type must be a whole number from 0 to 0xFFFFFFFF.
        // For example 1.5 fails the round trip through qint64, and 4294967296 is out of range.
        if (typeNumber < 0 || typeNumber > 0xFFFFFFFFu || typeNumber != static_cast<double>(static_cast<qint64>(typeNumber)))
            return false;
        Node::Item item;
        item.name = valueName.toString();
        item.type = static_cast<std::uint32_t>(typeNumber);
        // Exactly one of "text" and "hex" must be present. Text gets back the terminating NUL that
        // storedAsText removed when saving.
        if (text.isString() && hex.isUndefined()) {
            item.data = text.toString().toUtf8();
            item.data.append('\0');
        } else if (hex.isString() && text.isUndefined() && validHex(hex.toString())) {
            item.data = QByteArray::fromHex(hex.toString().toLatin1());
        } else {
            return false;
        }
        // The index entry is added before the push, so it equals the item's place in values. Two
        // names that fold alike, such as "Port" and "PORT", make the file damaged.
        if (!node.valueIndex.emplace(foldedName(item.name), node.values.size()).second)
            return false;
        node.values.push_back(std::move(item));
    }

    const QJsonValue keys = object.value(QStringLiteral("keys"));
    if (!keys.isUndefined() && !keys.isArray())
        return false;
    for (const QJsonValue& entry : keys.toArray()) {
        auto child = std::make_unique<Node>();
        if (!entry.isObject() || !nodeFromJson(entry.toObject(), false, *child))
            return false;
        const QString folded = foldedName(child->name);
        // Two sub-keys whose names fold alike make the file damaged, just as duplicate value names
        // do.
        if (!node.keys.emplace(folded, std::move(child)).second)
            return false;
    }
    return true;
}

long load(const QString& file, Node& hive)
{
    // The hive is reset first, so every early return leaves an empty tree. A file that does not
    // exist is an empty hive and not an error.
    hive = Node();
    QFile input(file);
    if (!input.exists())
        return Registry::ERROR_SUCCESS;
    if (!input.open(QIODevice::ReadOnly)) {
        qCDebug(registryLog) << "cannot read" << file << input.errorString();
        return Registry::ERROR_ACCESS_DENIED;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parseError);
    // Checked after parsing because readAll reports a failure only through the file's error state.
    if (input.error() != QFileDevice::NoError) {
        qCDebug(registryLog) << "cannot read" << file << input.errorString();
        return Registry::ERROR_ACCESS_DENIED;
    }
    // A document that is not an object gives an empty object here, and the checks below reject it.
    const QJsonObject object = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || object.value(QLatin1String(formatMember)).toInt(-1) != formatVersion) {
        qCDebug(registryLog) << "damaged" << file << parseError.errorString();
        return Registry::ERROR_BADDB;
    }
    QJsonObject rootObject = object;
    rootObject.remove(QLatin1String(formatMember));
    if (!nodeFromJson(rootObject, true, hive)) {
        qCDebug(registryLog) << "damaged" << file << "(unexpected content)";
        // Drops what was parsed before the fault, so a damaged file's root is an empty hive, as
        // Hive::status states.
        hive = Node();
        return Registry::ERROR_BADDB;
    }
    return Registry::ERROR_SUCCESS;
}

long save(const QString& file, const Node& hive)
{
    QJsonObject object = nodeToJson(hive);
    object.insert(QLatin1String(formatMember), formatVersion);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        qCDebug(registryLog) << "cannot create the folder of" << file;
        return Registry::ERROR_REGISTRY_IO_FAILED;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    try {
        // Commit publishes the file. Any std::system_error from the writer becomes
        // ERROR_REGISTRY_IO_FAILED.
        AtomicFileWriter output(QFile::encodeName(file).toStdString());
        output.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        output.Commit();
    } catch (const std::system_error& e) {
        qCDebug(registryLog) << e.what();
        return Registry::ERROR_REGISTRY_IO_FAILED;
    }
    return Registry::ERROR_SUCCESS;
}

} // namespace

// The hive as one call, or all the calls of a batch, see it.
struct Registry::Hive {
    bool read = false;
    long status = ERROR_SUCCESS;  // of reading the file (ERROR_BADDB: root is an empty hive)
    Node root;
    bool changed = false;         // root holds changes the file has not
    bool replacesDamaged = false; // the file to be replaced is damaged: keep it aside
};

// The path is only stored here; the file is first read by the first call through a key.
Registry::Registry(QString filePath) : file(std::move(filePath)) {}

QString Registry::currentUserFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vormhold/QBR-GS/registry.json");
}

Registry::Key Registry::root() const
{
    // The root key has an empty path and is writable, so create and setValue work on it directly.
    Key key;
    key.registry = this;
    key.writable = true;
    return key;
}

Registry::Hive& Registry::hiveFor(Hive& single) const
{
    // A local hive is loaded once per call. A batch's hive is loaded once and kept until commit
    // resets it.
    Hive& hive = batch ? *batch : single;
    if (!hive.read) {
        hive.status = load(file, hive.root);
        hive.read = true;
    }
    return hive;
}

long Registry::write(const Hive& hive) const
{
    if (hive.replacesDamaged) {
        // Keep the user's damaged file where a person can look at it before it is replaced.
        const QString aside = file + QStringLiteral(".damaged");
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(aside);
        if (!QFile::copy(file, aside)) {
            qCDebug(registryLog) << "cannot keep the damaged" << file << "as" << aside;
            return ERROR_REGISTRY_IO_FAILED;
        }
    }
    return save(file, hive.root);
}

template <typename Read>
long Registry::read(const Key& key, const Read& reader)
{
    if (!key.registry)
        return ERROR_INVALID_HANDLE;
    Hive single;
    Hive& hive = key.registry->hiveFor(single);
    // Any read failure, ERROR_BADDB included, is returned, so reads of a damaged file never see
    // the empty hive.
    if (hive.status != ERROR_SUCCESS)
        return hive.status;
    Node* node = findPath(hive.root, key.path);
    // A path that no longer resolves, for example after another program rewrote the file, gives
    // ERROR_KEY_DELETED.
    return node ? reader(*node) : ERROR_KEY_DELETED;
}

// Outside a batch the file is written at once when the edit changed the hive.
template <typename Edit>
long Registry::change(const Key& key, const Edit& edit)
{
    if (!key.registry)
        return ERROR_INVALID_HANDLE;
    // Refused before the file is read, so a read-only key costs no load.
    if (!key.writable)
        return ERROR_ACCESS_DENIED;
    Hive single;
    Hive& hive = key.registry->hiveFor(single);
    // ERROR_BADDB is let through so that an edit can start over on the empty hive.
    if (hive.status != ERROR_SUCCESS && hive.status != ERROR_BADDB)
        return hive.status;
    Node* node = findPath(hive.root, key.path);
    if (!node)
        return ERROR_KEY_DELETED;
    bool changed = false;
    const long status = edit(*node, changed);
    // An edit that changed nothing returns without a write, and it leaves a damaged file still
    // reported as damaged.
    if (status != ERROR_SUCCESS || !changed)
        return status;
    // The first real change clears the damage status and marks the file to be copied aside when it
    // is written.
    if (hive.status == ERROR_BADDB) {
        hive.status = ERROR_SUCCESS;
        hive.replacesDamaged = true;
    }
    hive.changed = true;
    // Only a call's own local hive is written here. A batch's hive waits for commit.
    return &hive == &single ? key.registry->write(hive) : ERROR_SUCCESS;
}

Registry::Batch::Batch(const Key& key) : registry(key.registry)
{
    if (!registry)
        return;
    // A batch opened while another is open joins it and shares its hive.
    if (!registry->batch) {
        own = std::make_unique<Hive>();
        registry->batch = own.get();
    }
    hive = registry->batch;
}

Registry::Batch::~Batch()
{
    // Only the batch that opened the hive detaches it. own then destroys the hive, dropping
    // changes that were not committed.
    if (own)
        registry->batch = nullptr;
}

bool Registry::Batch::hasChanges() const
{
    return hive && hive->changed;
}

long Registry::Batch::commit()
{
    if (!hive)
        return ERROR_SUCCESS;
    // Resetting the hive clears read, so the next call loads the file again. After a failed write
    // the changes are dropped as well.
    const long status = hive->changed ? registry->write(*hive) : ERROR_SUCCESS;
    *hive = Hive();
    return status;
}

long Registry::Key::open(const std::string& subKey, Key& result) const
{
    std::vector<QString> elements;
    if (!splitPath(subKey, elements))
        return ERROR_BADKEY;
    // The opened key is read-only (writable stays false), and result is assigned only when the
    // whole path exists.
    return read(*this, [&](Node& node) {
        Key opened;
        opened.registry = registry;
        opened.path = path;
        Node* at = &node;
        for (const QString& element : elements) {
            const QString folded = foldedName(element);
            at = findChild(*at, folded);
            if (!at)
                return ERROR_FILE_NOT_FOUND;
            opened.path.push_back(folded);
        }
        result = std::move(opened);
        return ERROR_SUCCESS;
    });
}

long Registry::Key::create(const std::string& subKey, Key& result) const
{
    std::vector<QString> elements;
    // For example, a key 255 levels deep cannot create "a\\b", because 255 + 2 exceeds maxDepth.
    if (!splitPath(subKey, elements) || path.size() + elements.size() > maxDepth)
        return ERROR_BADKEY;
    Key created;
    created.registry = registry;
    created.path = path;
    created.writable = true;
    // The edit reports a change only when some key was made, so creating a path that already
    // exists writes nothing.
    const long status = change(*this, [&](Node& node, bool& changed) {
        Node* at = &node;
        for (const QString& element : elements) {
            const QString folded = foldedName(element);
            at = &obtainChild(*at, folded, element, changed);
            created.path.push_back(folded);
        }
        return ERROR_SUCCESS;
    });
    // On failure result keeps what it held before.
    if (status == ERROR_SUCCESS)
        result = std::move(created);
    return status;
}

long Registry::Key::queryInfo(KeyInfo& info) const
{
    return read(*this, [&](Node& node) {
        KeyInfo result;
        result.subKeyCount = static_cast<std::uint32_t>(node.keys.size());
        result.valueCount = static_cast<std::uint32_t>(node.values.size());
        // Lengths are counted in UTF-8 bytes of the stored names. maxValueLength counts a string's
        // terminating NUL.
        for (const auto& [folded, child] : node.keys)
            result.maxSubKeyLength = std::max(result.maxSubKeyLength, static_cast<std::uint32_t>(child->name.toUtf8().size()));
        for (const Node::Item& item : node.values) {
            result.maxValueNameLength = std::max(result.maxValueNameLength, static_cast<std::uint32_t>(item.name.toUtf8().size()));
            result.maxValueLength = std::max(result.maxValueLength, static_cast<std::uint32_t>(item.data.size()));
        }
        info = result;
        return ERROR_SUCCESS;
    });
}

long Registry::Key::enumKey(std::uint32_t index, std::string& name) const
{
    return read(*this, [&](Node& node) {
        // The index counts in folded-name order, the same order save writes.
        const Node* child = childAt(node, index);
        if (!child)
            return ERROR_NO_MORE_ITEMS;
        name = toUtf8(child->name);
        return ERROR_SUCCESS;
    });
}

long Registry::Key::enumValue(std::uint32_t index, Value& value) const
{
    return read(*this, [&](Node& node) {
        // The index counts in the order values were first set.
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        const Node::Item& item = node.values[index];
        value.name = toUtf8(item.name);
        value.type = item.type;
        value.data.assign(item.data.begin(), item.data.end());
        return ERROR_SUCCESS;
    });
}

long Registry::Key::setValue(const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& data) const
{
    const QString valueName = fromUtf8(name);
    const QString folded = foldedName(valueName);
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    return change(*this, [&](Node& node, bool& changed) {
        // The index offered is values.size(), so a new entry points at the item pushed next.
        const auto [at, added] = node.valueIndex.try_emplace(folded, node.values.size());
        if (added) {
            node.values.push_back({valueName, type, bytes});
            changed = true;
            return ERROR_SUCCESS;
        }
        // An existing value keeps the name case it was created with; only its type and data are
        // replaced.
        Node::Item& item = node.values[at->second];
        if (item.type != type || item.data != bytes) {
            item.type = type;
            item.data = bytes;
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

// The closed key has no registry, so any later call through it returns ERROR_INVALID_HANDLE.
void Registry::Key::close()
{
    *this = Key();
}

} // namespace platform
