#pragma once

#include "platform/registry/Registry.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Reads and writes any property tree as a registry key, one key per node:
// - the node's data, when not empty, is the key's default value (REG_SZ);
// - the child "\values" holds the named values (name -> text of the value);
// - the child "\types" holds their types under the same names (decimal; missing = REG_SZ);
// - every other child is a sub-key of the same name.
namespace registry_parser {

// Carries the registry status code (0 when the failure is not the registry's). what() is the
// message followed, for a non-zero code, by " (windows error 0x<code in lower-case hex>)".
class registry_parser_error : public boost::property_tree::ptree_error {
public:
    registry_parser_error(const std::string& message, long windowsError);

    const std::string& message() const { return text; }
    long windows_error() const { return code; }

private:
    std::string text;
    long code;
};

// An open registry key that closes itself. Throws registry_parser_error with "RegCreateKeyEx
// failed" (create, for writing) or "RegOpenKeyEx failed" (open, for reading).
class reg_key {
public:
    reg_key(const platform::Registry::Key& root, const std::string& name, bool create);
    ~reg_key();
    reg_key(const reg_key&) = delete;
    reg_key& operator=(const reg_key&) = delete;

    const platform::Registry::Key& handle() const { return key; }

private:
    platform::Registry::Key key;
};

// Value data -> its text by registry type; "unsupported data type" for any other type, and
// "bad REG_DWORD value" / "bad REG_QWORD value" when the data has not the type's size.
std::string translate(std::uint32_t type, const std::vector<std::uint8_t>& data);
// Text -> value data by registry type; "bad REG_BINARY value", "bad REG_DWORD value",
// "bad REG_QWORD value" for text that is not of the type, "unsupported data type" for any
// other type.
std::vector<std::uint8_t> translate(std::uint32_t type, const std::string& text);

// Replaces the tree's contents with the key (and its sub-keys) at keyName below root, only when
// all of it was read; throws registry_parser_error otherwise and leaves the tree unchanged.
void read_registry(const platform::Registry::Key& root, const std::string& keyName,
                   boost::property_tree::ptree& tree);
// Writes the tree into the key at keyName below root, creating keys as needed. Never deletes:
// values and keys the tree does not hold stay. Throws registry_parser_error at the first
// failure; what was written before it stays written.
void write_registry(const platform::Registry::Key& root, const std::string& keyName,
                    const boost::property_tree::ptree& tree);

} // namespace registry_parser
