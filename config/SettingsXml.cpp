#include "config/SettingsXml.h"

#include <boost/property_tree/detail/rapidxml.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

namespace xml = boost::property_tree::xml_parser;
using boost::property_tree::ptree;
using ReaderTables = boost::property_tree::detail::rapidxml::internal::lookup_tables<0>;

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
    // The reader's names hold no '<' or '>', so such a name was encoded by hand; decoded, the
    // export would write it back as attributes, a comment or text.
    if (decoded != name && isXmlFormatName(decoded))
        throw xml::xml_parser_error("name \"" + name + "\" stands for the XML format's own \"" + decoded + "\"", "", 0);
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

// The writer copies a NUL character (read from "&#0;") as a raw NUL byte, where the reader
// stops.
void refuseNulCharacters(const ptree& tree)
{
    for (const auto& [name, child] : tree) {
        if (child.data().find('\0') != std::string::npos)
            throw xml::xml_parser_error("NUL character in the text of \"" + name + "\"", "", 0);
        refuseNulCharacters(child);
    }
}

// The property-tree reader's own character classes, so the scan below splits the text where
// the reader does.
bool isReaderSpace(char c)
{
    return ReaderTables::lookup_whitespace[static_cast<unsigned char>(c)] != 0;
}

bool isReaderElementNameChar(char c)
{
    return ReaderTables::lookup_node_name[static_cast<unsigned char>(c)] != 0;
}

bool isReaderAttributeNameChar(char c)
{
    return ReaderTables::lookup_attribute_name[static_cast<unsigned char>(c)] != 0;
}

// How deep the property-tree reader (Boost's rapidxml, reading comments) nests elements in a
// text, found in one pass without recursion by walking the text the way that reader does. A
// UTF-8 byte-order mark is skipped and a NUL ends the text. Markup that holds no element ends
// where the reader ends it: "<?" at the next "?>" after it, "<!--" at the next "-->" after it,
// "<![CDATA[" at "]]>", "<!DOCTYPE" at the first '>' outside its nested brackets, any other
// "<!" at the next '>'. An element name is any run of the reader's name characters (quotes and
// '<' among them), each attribute a name, '=' and a value up to its own quote; an empty
// element ("<a/>") is a level too, and an end tag closes whatever element is open. The walk
// gives up only where the reader fails, so it never counts less nesting than the reader
// recurses into.
std::size_t elementDepth(std::string_view xml)
{
    xml = xml.substr(0, xml.find('\0'));
    if (xml.starts_with("\xEF\xBB\xBF"))
        xml.remove_prefix(3);
    std::size_t at = 0;
    const auto next = [&](std::size_t ahead) { return at + ahead < xml.size() ? xml[at + ahead] : '\0'; };
    const auto skip = [&](bool (*test)(char)) {
        while (at < xml.size() && test(xml[at]))
            ++at;
    };
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
        return found != std::string_view::npos;
    };
    const auto skipDoctype = [&] {
        for (std::size_t brackets = 0; at < xml.size(); ++at) {
            if (xml[at] == '[') {
                ++brackets;
            } else if (xml[at] == ']' && brackets > 0) {
                --brackets;
            } else if (xml[at] == '>' && brackets == 0) {
                ++at;
                return true;
            }
        }
        return false;
    };
    // After the '<' of a start tag; false where the reader fails.
    const auto skipStartTag = [&](bool& opens) {
        const std::size_t name = at;
        skip(isReaderElementNameChar);
        if (at == name)
            return false;
        skip(isReaderSpace);
        while (at < xml.size() && isReaderAttributeNameChar(xml[at])) {
            skip(isReaderAttributeNameChar);
            skip(isReaderSpace);
            if (next(0) != '=')
                return false;
            ++at;
            skip(isReaderSpace);
            const char quote = next(0);
            if (quote != '"' && quote != '\'')
                return false;
            ++at;
            if (!skipPast(std::string_view(&quote, 1)))
                return false;
            skip(isReaderSpace);
        }
        opens = next(0) == '>';
        if (!opens && (next(0) != '/' || next(1) != '>'))
            return false;
        at += opens ? 1 : 2;
        return true;
    };

    std::size_t depth = 0;
    std::size_t deepest = 0;
    while (true) {
        if (depth == 0) {
            skip(isReaderSpace);
            if (next(0) != '<') // the end, or text outside elements, which the reader refuses
                return deepest;
        } else {
            at = std::min(xml.find('<', at), xml.size());
            if (next(0) != '<')
                return deepest;
            if (next(1) == '/') {
                at += 2;
                skip(isReaderElementNameChar);
                skip(isReaderSpace);
                if (next(0) != '>')
                    return deepest;
                ++at;
                --depth;
                continue;
            }
        }
        ++at;
        const std::string_view markup = xml.substr(at);
        bool read = false;
        if (markup.starts_with('?')) {
            ++at;
            read = skipPast("?>");
        } else if (markup.starts_with("!--")) {
            at += 3;
            read = skipPast("-->");
        } else if (markup.starts_with("![CDATA[")) {
            at += 8;
            read = skipPast("]]>");
        } else if (markup.starts_with("!DOCTYPE") && markup.size() > 8 && isReaderSpace(markup[8])) {
            at += 9;
            read = skipDoctype();
        } else if (markup.starts_with('!')) {
            ++at;
            read = skipPast(">");
        } else {
            bool opens = false;
            read = skipStartTag(opens);
            if (read)
                deepest = std::max(deepest, depth + 1);
            if (read && opens)
                ++depth;
        }
        if (!read)
            return deepest;
    }
}

} // namespace

std::string SettingsToXml(const SettingsTree& tree)
{
    std::ostringstream text;
    xml::write_xml(text, renamed(tree, encodeName), xml::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return text.str();
}

SettingsTree SettingsFromXml(std::string_view xml)
{
    if (elementDepth(xml) > maxSettingsXmlDepth)
        throw xml::xml_parser_error("elements nested too deep", "", 0);
    std::istringstream text{std::string(xml)};
    ptree read;
    xml::read_xml(text, read);
    // The writer puts the root's own text (from a top-level CDATA section) before the first
    // element, where the reader refuses it.
    if (!read.data().empty())
        throw xml::xml_parser_error("text outside any element", "", 0);
    refuseNulCharacters(read);
    return renamed(read, decodeName);
}
