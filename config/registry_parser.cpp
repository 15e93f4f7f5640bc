/*
 * Converts between a property tree and a registry key in both directions. readKey enumerates a
 * key's sub-keys, recursing into each, then its values, turning each value's data into text
 * through translate and keeping the value's type under "\types". writeKey creates the key, sets
 * its default and named values from the node, its "\values" and its "\types", then recurses into
 * the other children. read_registry swaps the result in only after the whole key was read, while
 * write_registry gathers every change in one Writer and commits it once, also when a step throws.
 */
#include "config/registry_parser.h"

#include "core/CLocale.h"

#include <cctype>

namespace registry_parser {

using platform::Registry;
using boost::property_tree::ptree;

namespace {

// readKey adds these children beside the sub-keys, and writeKey never turns a child of either name
// into a sub-key. So a sub-key with such a name is read but not written back.
const char* const valuesChild = "\\values";
const char* const typesChild = "\\types";

// Status 0 gives the message alone; status 5 gives "RegOpenKeyEx failed (windows error 0x5)".
std::string withCode(const std::string& message, long windowsError)
{
    if (windowsError == 0)
        return message;
    char hex[24];
    const auto [end, error] = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned long>(windowsError), 16);
    return message + " (windows error 0x" + std::string(hex, error == std::errc() ? end : hex) + ")";
}

void check(long status, const char* message)
{
    if (status != Registry::ERROR_SUCCESS)
        throw registry_parser_error(message, status);
}

// The data must have exactly the type's size and is read from its last byte down. For uint32_t the
// bytes 01 02 00 00 give 0x0201, the text "513".
template <typename Number>
std::string littleEndianToText(const std::vector<std::uint8_t>& data, const char* error)
{
    if (data.size() != sizeof(Number))
        throw registry_parser_error(error, 0);
    Number value = 0;
    for (std::size_t i = sizeof(Number); i-- > 0;)
        value = static_cast<Number>((value << 8) | data[i]);
    return clocale::FormatDecimal(value);
}

// The inverse of littleEndianToText: "513" as uint32_t gives 01 02 00 00, and a text ParseDecimal
// refuses throws.
template <typename Number>
std::vector<std::uint8_t> textToLittleEndian(const std::string& text, const char* error)
{
    const std::optional<Number> value = clocale::ParseDecimal<Number>(text);
    if (!value)
        throw registry_parser_error(error, 0);
    std::vector<std::uint8_t> data(sizeof(Number));
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        data[i] = static_cast<std::uint8_t>(*value >> (8 * i));
    return data;
}

std::string binaryToText(const std::vector<std::uint8_t>& data)
{
    // Each byte becomes two lower-case hex digits with one space between bytes, so 0x0A, 0xFF
    // gives "0a ff" and no bytes give an empty text.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : data) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Whitespace-separated hexadecimal numbers, each one byte; a number above ff is no byte.
std::vector<std::uint8_t> textToBinary(const std::string& text)
{
    std::vector<std::uint8_t> data;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        if (at == text.size())
            return data;
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        std::string_view number(text.data() + at, end - at);
        // The prefix is dropped only when digits follow it, so "0x1f" and "1f" both give 0x1F,
        // while "0x" alone fails as a number.
        if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X'))
            number.remove_prefix(2);
        unsigned value = 0;
        const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), value, 16);
        if (number.empty() || error != std::errc() || last != number.data() + number.size() || value > 0xFF)
            throw registry_parser_error("bad REG_BINARY value", 0);
        data.push_back(static_cast<std::uint8_t>(value));
        at = end;
    }
}

void readKey(const Registry::Key& key, ptree& node)
{
    Registry::KeyInfo info;
    check(key.queryInfo(info), "RegQueryInfoKey failed");

    for (std::uint32_t index = 0;; ++index) {
        std::string name;
        const long status = key.enumKey(index, name);
        if (status == Registry::ERROR_NO_MORE_ITEMS)
            break;
        check(status, "RegEnumKeyEx failed");
        // Opened for reading only, and closed at the end of this iteration, after its whole
        // subtree has been read.
        reg_key subKey(key, name, false);
        ptree& child = node.push_back(ptree::value_type(name, ptree()))->second;
        readKey(subKey.handle(), child);
    }

    // Value names may hold '.', so they are added as children, never through a '.' path.
    ptree values;
    ptree types;
    for (std::uint32_t index = 0;; ++index) {
        Registry::Value value;
        const long status = key.enumValue(index, value);
        if (status == Registry::ERROR_NO_MORE_ITEMS)
            break;
        check(status, "RegEnumValue failed");
        std::string text = translate(value.type, value.data);
        // The unnamed value becomes the node's data, as the text of its own type, while writeKey
        // writes the data back as REG_SZ. A REG_DWORD default value of 513 therefore returns as
        // the string "513".
        if (value.name.empty()) {
            node.data() = std::move(text);
        } else {
            values.push_back(ptree::value_type(value.name, ptree(text)));
            types.push_back(ptree::value_type(value.name, ptree(clocale::FormatDecimal(value.type))));
        }
    }
    // Both children are added only when a named value exists, after the sub-keys, with the same
    // names in the same order.
    if (!values.empty()) {
        node.push_back(ptree::value_type(valuesChild, std::move(values)));
        node.push_back(ptree::value_type(typesChild, std::move(types)));
    }
}

// The changes of one write_registry, written to the store once, at the end, instead of once for
// each call. A failed write is reported for the first call that changed something: the call
// that would have failed had each call written the store.
class Writer {
public:
    explicit Writer(const Registry::Key& root) : batch(root) {}

    // After each call that may change the store, with the message of its failure.
    void called(const char* message)
    {
        // Only the message of the first call after which the batch reports changes is kept; later
        // calls cannot replace it.
        if (!firstChange && batch.hasChanges())
            firstChange = message;
    }

    void commit()
    {
        if (firstChange)
            check(batch.commit(), firstChange);
    }

private:
    Registry::Batch batch;
    const char* firstChange = nullptr;
};

void writeKey(Writer& writer, const Registry::Key& parent, const std::string& name, const ptree& node)
{
    reg_key key(parent, name, true);
    writer.called("RegCreateKeyEx failed");
    // Empty data writes no default value, so a default value already in the key stays.
    if (!node.data().empty()) {
        check(key.handle().setValue(std::string(), Registry::REG_SZ, translate(Registry::REG_SZ, node.data())),
              "RegSetValueEx failed");
        writer.called("RegSetValueEx failed");
    }

    if (const auto values = node.find(valuesChild); values != node.not_found()) {
        const auto types = node.find(typesChild);
        for (const auto& [valueName, value] : values->second) {
            std::uint32_t type = Registry::REG_SZ;
            if (types != node.not_found()) {
                const auto typeEntry = types->second.find(valueName);
                if (typeEntry != types->second.not_found())
                    type = static_cast<std::uint32_t>(clocale::ParseDecimal<int>(typeEntry->second.data()).value_or(Registry::REG_SZ));
            }
            // check throws before writer.called, so the commit in write_registry sees only the
            // changes of the calls before this one.
            check(key.handle().setValue(valueName, type, translate(type, value.data())), "RegSetValueEx failed");
            writer.called("RegSetValueEx failed");
        }
    }

    for (const auto& [childName, child] : node)
        if (childName != valuesChild && childName != typesChild)
            writeKey(writer, key.handle(), childName, child);
}

} // namespace

registry_parser_error::registry_parser_error(const std::string& message, long windowsError)
    : ptree_error(withCode(message, windowsError)), text(message), code(windowsError)
{
}

reg_key::reg_key(const Registry::Key& root, const std::string& name, bool create)
{
    if (create)
        check(root.create(name, key), "RegCreateKeyEx failed");
    else
        check(root.open(name, key), "RegOpenKeyEx failed");
}

reg_key::~reg_key()
{
    key.close();
}

std::string translate(std::uint32_t type, const std::vector<std::uint8_t>& data)
{
    switch (type) {
    case Registry::REG_NONE:
        return std::string();
    case Registry::REG_SZ:
    case Registry::REG_EXPAND_SZ: {
        std::string text(data.begin(), data.end());
        // The text is cut at the first NUL, so the terminator and anything after it are dropped:
        // the bytes of "ab" followed by a NUL give "ab".
        return text.substr(0, text.find('\0'));
    }
    case Registry::REG_BINARY:
        return binaryToText(data);
    case Registry::REG_DWORD:
        return littleEndianToText<std::uint32_t>(data, "bad REG_DWORD value");
    case Registry::REG_QWORD:
        return littleEndianToText<std::uint64_t>(data, "bad REG_QWORD value");
    default:
        throw registry_parser_error("unsupported data type", 0);
    }
}

std::vector<std::uint8_t> translate(std::uint32_t type, const std::string& text)
{
    switch (type) {
    case Registry::REG_NONE:
        return {};
    case Registry::REG_SZ:
    case Registry::REG_EXPAND_SZ: {
        std::vector<std::uint8_t> data(text.begin(), text.end());
        // The terminating NUL is stored with the text, so "ab" gives three bytes.
        data.push_back(0);
        return data;
    }
    case Registry::REG_BINARY:
        return textToBinary(text);
    case Registry::REG_DWORD:
        return textToLittleEndian<std::uint32_t>(text, "bad REG_DWORD value");
    case Registry::REG_QWORD:
        return textToLittleEndian<std::uint64_t>(text, "bad REG_QWORD value");
    default:
        throw registry_parser_error("unsupported data type", 0);
    }
}

void read_registry(const Registry::Key& root, const std::string& keyName, ptree& tree)
{
    // One reading of the store for all the calls below.
    const Registry::Batch batch(root);
    // A missing key throws here, before result exists, so the caller's tree is untouched.
    reg_key key(root, keyName, false);
    ptree result;
    readKey(key.handle(), result);
    tree.swap(result);
}

void write_registry(const Registry::Key& root, const std::string& keyName, const ptree& tree)
{
    Writer writer(root);
    try {
        writeKey(writer, root, keyName, tree);
    } catch (...) {
        // What was set before the failure stays set.
        writer.commit();
        throw;
    }
    writer.commit();
}

} // namespace registry_parser
