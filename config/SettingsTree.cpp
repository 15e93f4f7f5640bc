/*
 * Connects the settings tree to the places it is stored. Number settings are kept as decimal text
 * through clocale::ParseDecimal and FormatDecimal. The registry load and save open the current
 * user's hive and pass it to registry_parser. The XML file load and save wrap SettingsFromXml and
 * SettingsToXml. File failures are thrown again as xml_parser_error naming the file in UTF-8, so a
 * caller catches one exception type for opening, reading, writing and malformed text, and each
 * load builds a separate tree that is swapped in only at the end.
 */
#include "config/SettingsTree.h"

#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "config/SettingsXml.h"
#include "config/registry_parser.h"
#include "platform/registry/Registry.h"

#include <QFile>
#include <QString>

#include <boost/property_tree/xml_parser.hpp>

#include <optional>
#include <string_view>
#include <system_error>

namespace {

namespace xml = boost::property_tree::xml_parser;

const char* const refreshPeriodKey = "PropertiesPanelConfig_RefreshPeriod";

// The path as error texts name it (UTF-8, as the events log reads narrow text).
std::string narrowPath(const std::wstring& path)
{
    return QString::fromStdWString(path).toStdString();
}

} // namespace

unsigned GetSettingUInt(const std::string& key, const SettingsTree& tree, unsigned defaultValue)
{
    const auto text = tree.get_optional<std::string>(key);
    // A missing key and a text that ParseDecimal gives no value for both end in defaultValue. With
    // a default of 10, "42" gives 42 and "abc" gives 10.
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
    const std::string text = SettingsToXml(tree);
    // Held in an optional so that a failing constructor reports "cannot open file" while a failing
    // Write or Commit reports "write error". On either failure the writer removes its temporary,
    // so any old file keeps its content.
    std::optional<AtomicFileWriter> file;
    try {
        file.emplace(narrow);
    } catch (const std::system_error& e) {
        throw xml::xml_parser_error("cannot open file: " + e.code().message(), narrow, 0);
    }
    try {
        file->Write(text);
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
    // readAll reports no failure itself, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw xml::xml_parser_error("read error: " + file.errorString().toStdString(), narrow, 0);
    SettingsTree read;
    // Parsed into a separate tree. SettingsFromXml throws without a file name, so its error is
    // thrown again with the path and the same line.
    try {
        read = SettingsFromXml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const xml::xml_parser_error& error) {
        throw xml::xml_parser_error(error.message(), narrow, error.line());
    }
    tree.swap(read);
}
