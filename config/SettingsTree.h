#pragma once

#include <boost/property_tree/ptree.hpp>

#include <string>

// The program's own settings: a string-keyed tree whose paths use '.' as separator. The keys
// in use are single names at the root ("ModemComPort", "ModemBaudRate",
// "PropertiesPanelConfig_RefreshPeriod", "FFT/Cache/MaxMemUsageMB",
// "FFT/Cache/MaxEntriesCount"); the slashes are part of the names. Numbers are decimal text
// in the C locale. Used on the user-interface thread only.
using SettingsTree = boost::property_tree::ptree;

// The registry key below the current user's hive that holds the settings.
inline constexpr const char* SettingsRegistryKey = "SOFTWARE\\Vormhold\\QBR-GS\\Settings";

// The value at the key when it is a decimal number that fits, else the default (a missing key,
// a text that is not a number, a negative or too large number).
unsigned GetSettingUInt(const std::string& key, const SettingsTree& tree, unsigned defaultValue);
void PutSettingUInt(const std::string& key, SettingsTree& tree, unsigned value);

// "PropertiesPanelConfig_RefreshPeriod", refreshes per second (0 = none), read as GetSettingUInt
// reads but as an int.
int GetPropertiesPanelRefreshPeriod(const SettingsTree& tree, int defaultValue);
void SetPropertiesPanelRefreshPeriod(SettingsTree& tree, int value);

// The tree from / to the registry key SettingsRegistryKey of the current user's hive
// (platform::Registry::currentUserFile()). Both throw registry_parser::registry_parser_error;
// a failed load leaves the tree as it was.
void LoadSettingsFromRegistry(SettingsTree& tree);
void SaveSettingsToRegistry(const SettingsTree& tree);

// The tree as the XML text of SettingsToXml / SettingsFromXml (config/SettingsXml.h). The
// file is written to a temporary file and renamed into place. Both throw a std::exception on
// failure (an unwritable or unreadable file, a write error, XML the import refuses); a failed
// load leaves the tree as it was, a failed save leaves any old file as it was.
void SaveSettingsToXmlFile(const SettingsTree& tree, const std::wstring& path);
void LoadSettingsFromXmlFile(SettingsTree& tree, const std::wstring& path);
