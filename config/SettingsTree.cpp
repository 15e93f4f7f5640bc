#include "config/SettingsTree.h"

#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "config/registry_parser.h"
#include "platform/registry/Registry.h"

#include <QFile>
#include <QString>

#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

namespace xml = boost::property_tree::xml_parser;
using boost::property_tree::ptree;

const char* const refreshPeriodKey = "PropertiesPanelConfig_RefreshPeriod";

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The names under which the XML format keeps attributes, comments and text: they are the
// format's own and pass through as they are.
bool isXmlFormatName(const std::string& name)
{
    return name == xml::xmlattr<std::string>() || name == xml::xmlcomment<std::string>()
        || name == xml::xmltext<std::string>();
}

// An element name for any key: every ASCII character an element name cannot hold becomes
// "_xHHHH_", and so does a '_' before an 'x', which makes the encoding reversible. Bytes of
// UTF-8 sequences stay as they are.
std::string encodeName(const std::string& name)
{
    if (isXmlFormatName(name))
        return name;
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool fits = static_cast<unsigned char>(c) >= 0x80
            || (c == '_' ? i + 1 >= name.size() || name[i + 1] != 'x' : (i == 0 ? isNameStart(c) : isNameChar(c)));
        if (fits) {
            encoded += c;
        } else {
            encoded += "_x00";
            encoded += digits[(c >> 4) & 0x0F];
            encoded += digits[c & 0x0F];
            encoded += '_';
        }
    }
    return encoded;
}

std::string decodeName(const std::string& name)
{
    std::string decoded;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i + 7 <= name.size() && name.compare(i, 2, "_x") == 0 && name[i + 6] == '_'
            && isHexDigit(name[i + 2]) && isHexDigit(name[i + 3]) && isHexDigit(name[i + 4]) && isHexDigit(name[i + 5])) {
            unsigned code = 0;
            std::from_chars(name.data() + i + 2, name.data() + i + 6, code, 16);
            if (code >= 0x01 && code <= 0x7F) {
                decoded += static_cast<char>(code);
                i += 6;
                continue;
            }
        }
        decoded += name[i];
    }
    return decoded;
}

ptree renamed(const ptree& tree, std::string (*rename)(const std::string&))
{
    ptree result(tree.data());
    for (const auto& [name, child] : tree) {
        // push_back copies its argument; swapping the converted child in keeps this linear.
        ptree converted = renamed(child, rename);
        result.push_back(ptree::value_type(rename(name), ptree()))->second.swap(converted);
    }
    return result;
}

// Deepest element nesting read: the XML reader, the tree and the registry writer recurse once
// per level, so a deeper file would overflow the stack instead of failing.
constexpr std::size_t maxXmlDepth = 256;

// The deepest element nesting of an XML text, found without parsing it, the way the
// property-tree reader sees elements: comments, CDATA, processing instructions and declarations
// hold none, and a start tag ends at the first '>' outside a quoted attribute value.
std::size_t elementDepth(std::string_view xml)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t at = xml.find('<');
    while (at != std::string_view::npos) {
        const std::string_view tag = xml.substr(at);
        const auto skipPast = [&](std::string_view end) {
            const std::size_t found = xml.find(end, at + 1);
            return found == std::string_view::npos ? xml.size() : found + end.size();
        };
        if (tag.starts_with("<!--")) {
            at = skipPast("-->");
        } else if (tag.starts_with("<![CDATA[")) {
            at = skipPast("]]>");
        } else if (tag.starts_with("<?")) {
            at = skipPast("?>");
        } else if (tag.starts_with("<!")) {
            at = skipPast(">");
        } else if (tag.starts_with("</")) {
            depth -= depth > 0 ? 1 : 0;
            at = skipPast(">");
        } else {
            char quote = 0;
            std::size_t end = at + 1;
            for (; end < xml.size() && (quote || xml[end] != '>'); ++end)
                if (quote ? xml[end] == quote : xml[end] == '"' || xml[end] == '\'')
                    quote = quote ? 0 : xml[end];
            if (end >= xml.size() || xml[end - 1] != '/')
                deepest = std::max(deepest, ++depth);
            at = end < xml.size() ? end + 1 : xml.size();
        }
        at = xml.find('<', at);
    }
    return deepest;
}

// The path as error texts name it (UTF-8, as the events log reads narrow text).
std::string narrowPath(const std::wstring& path)
{
    return QString::fromStdWString(path).toStdString();
}

} // namespace

unsigned GetSettingUInt(const std::string& key, const SettingsTree& tree, unsigned defaultValue)
{
    const auto text = tree.get_optional<std::string>(key);
    return text ? clocale::ParseDecimal<unsigned>(*text).value_or(defaultValue) : defaultValue;
}

void PutSettingUInt(const std::string& key, SettingsTree& tree, unsigned value)
{
    tree.put(key, clocale::FormatDecimal(value));
}

int GetPropertiesPanelRefreshPeriod(const SettingsTree& tree, int defaultValue)
{
    const auto text = tree.get_optional<std::string>(refreshPeriodKey);
    return text ? clocale::ParseDecimal<int>(*text).value_or(defaultValue) : defaultValue;
}

void SetPropertiesPanelRefreshPeriod(SettingsTree& tree, int value)
{
    tree.put(refreshPeriodKey, clocale::FormatDecimal(value));
}

void LoadSettingsFromRegistry(SettingsTree& tree)
{
    const platform::Registry hive(platform::Registry::currentUserFile());
    registry_parser::read_registry(hive.root(), SettingsRegistryKey, tree);
}

void SaveSettingsToRegistry(const SettingsTree& tree)
{
    const platform::Registry hive(platform::Registry::currentUserFile());
    registry_parser::write_registry(hive.root(), SettingsRegistryKey, tree);
}

void SaveSettingsToXmlFile(const SettingsTree& tree, const std::wstring& path)
{
    const std::string narrow = narrowPath(path);
    std::ostringstream text;
    xml::write_xml(text, renamed(tree, encodeName), xml::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));

    std::optional<AtomicFileWriter> file;
    try {
        file.emplace(narrow);
    } catch (const std::system_error& e) {
        throw xml::xml_parser_error("cannot open file: " + e.code().message(), narrow, 0);
    }
    try {
        file->Write(text.str());
        file->Commit();
    } catch (const std::system_error& e) {
        throw xml::xml_parser_error("write error: " + e.code().message(), narrow, 0);
    }
}

void LoadSettingsFromXmlFile(SettingsTree& tree, const std::wstring& path)
{
    const std::string narrow = narrowPath(path);
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw xml::xml_parser_error("cannot open file: " + file.errorString().toStdString(), narrow, 0);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw xml::xml_parser_error("read error: " + file.errorString().toStdString(), narrow, 0);
    if (elementDepth(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) > maxXmlDepth)
        throw xml::xml_parser_error("elements nested too deep", narrow, 0);

    std::istringstream text(bytes.toStdString());
    ptree read;
    try {
        xml::read_xml(text, read);
    } catch (const xml::xml_parser_error& error) {
        throw xml::xml_parser_error(error.message(), narrow, error.line());
    }
    SettingsTree decoded = renamed(read, decodeName);
    tree.swap(decoded);
}
