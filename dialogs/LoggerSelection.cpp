/*
 * Builds a tree of group and leaf nodes from the flat variable dictionary and keeps it in one
 * vector in creation order, so every parent has a lower index than its children. Leaves carry a
 * logger word and bit that place them in a configuration mask; Apply and Collect convert between
 * those masks and leaf checks. Group checks are always derived: RecomputeGroups marks a group
 * checked when any leaf below it is checked. Name lists are read and written one name per line.
 */
#include "dialogs/LoggerSelection.h"

#include "core/AtomicFileWriter.h"

#include <QFile>

#include <algorithm>
#include <set>
#include <string>

namespace {

// The word is 1-based into masks, and the bit is taken modulo 32, e.g. word 2, bit 35 tests bit 3
// of masks[1].
bool Logged(const LoggerConfig& config, std::uint8_t word, std::uint8_t bit)
{
    if (word < 1 || word > LoggerConfig::MaskCount || bit == logger::notLoggable)
        return false;
    return (config.masks[word - 1] >> (bit % 32) & 1u) != 0;
}

} // namespace

LoggerSelection::LoggerSelection()
{
    for (const logger::VariableDictionaryEntry& entry : logger::VariableDictionaryTable) {
        if (entry.loggerWord == logger::notLoggable || entry.loggerBit == logger::notLoggable)
            continue;
        int parent = -1;
        std::size_t start = 0;
        // Each slash-separated prefix becomes a group keyed by the whole prefix, e.g. "a/b/c"
        // yields groups "a" and "a/b", labelled "a" and "b", and a leaf labelled "c".
        for (std::size_t slash = entry.path.find(L'/'); slash != std::wstring::npos;
             slash = entry.path.find(L'/', start)) {
            parent = GroupFor(entry.path.substr(0, slash), entry.path.substr(start, slash - start), parent);
            start = slash + 1;
        }
        Node leaf;
        leaf.key = entry.path;
        leaf.label = entry.path.substr(start);
        leaf.parent = parent;
        leaf.name = entry.name;
        leaf.loggerWord = entry.loggerWord;
        leaf.loggerBit = entry.loggerBit;
        nodes.push_back(std::move(leaf));
        const int index = static_cast<int>(nodes.size()) - 1;
        (parent < 0 ? roots : nodes[parent].children).push_back(index);
    }
}

// Siblings are searched only under the given parent, so equal labels under different parents stay
// separate groups.
int LoggerSelection::GroupFor(const std::wstring& key, const std::wstring& label, int parent)
{
    const std::vector<int>& siblings = parent < 0 ? roots : nodes[parent].children;
    for (int sibling : siblings) {
        if (nodes[sibling].group && nodes[sibling].key == key)
            return sibling;
    }
    Node group;
    group.key = key;
    group.label = label;
    group.group = true;
    group.parent = parent;
    nodes.push_back(std::move(group));
    const int index = static_cast<int>(nodes.size()) - 1;
    (parent < 0 ? roots : nodes[parent].children).push_back(index);
    return index;
}

void LoggerSelection::Apply(const LoggerConfig& config)
{
    for (Node& node : nodes) {
        if (node.group)
            continue;
        node.checked = Logged(config, node.loggerWord, node.loggerBit);
    }
    RecomputeGroups();
}

void LoggerSelection::Collect(LoggerConfig& config) const
{
    // Zeroing first makes unchecked leaves clear their bits; leaves whose word is out of range set
    // nothing.
    config.masks.fill(0);
    for (const Node& node : nodes) {
        if (node.group || !node.checked)
            continue;
        if (node.loggerWord < 1 || node.loggerWord > LoggerConfig::MaskCount)
            continue;
        config.masks[node.loggerWord - 1] |= 1u << (node.loggerBit % 32);
    }
}

void LoggerSelection::SetLeaf(int node, bool checked)
{
    nodes[node].checked = checked;
    RecomputeGroups();
}

// Recurses through subgroups, so every node below the group, groups included, gets the same state.
void LoggerSelection::SetGroup(int node, bool checked)
{
    nodes[node].checked = checked;
    for (int child : nodes[node].children) {
        if (nodes[child].group)
            SetGroup(child, checked);
        else
            nodes[child].checked = checked;
    }
}

void LoggerSelection::SetAll(bool checked)
{
    for (Node& node : nodes) {
        if (!node.group)
            node.checked = checked;
    }
    RecomputeGroups();
}

void LoggerSelection::CheckOnly(const std::vector<std::string>& names)
{
    // Names must match exactly; duplicates in the list collapse in the set.
    const std::set<std::string> wanted(names.begin(), names.end());
    for (Node& node : nodes) {
        if (!node.group)
            node.checked = wanted.count(node.name) > 0;
    }
    RecomputeGroups();
}

// First clears every group, then walks up from each checked leaf, so a group is checked only when
// some leaf below it is.
void LoggerSelection::RecomputeGroups()
{
    for (Node& node : nodes) {
        if (node.group)
            node.checked = false;
    }
    for (const Node& node : nodes) {
        if (node.group || !node.checked)
            continue;
        for (int up = node.parent; up >= 0; up = nodes[up].parent)
            nodes[up].checked = true;
    }
}

std::vector<std::string> LoggerSelection::CheckedNames() const
{
    std::vector<std::string> names;
    for (const Node& node : nodes) {
        if (!node.group && node.checked)
            names.push_back(node.name);
    }
    // Sorting gives the saved file the names in byte order, independent of dictionary order.
    std::sort(names.begin(), names.end());
    return names;
}

int LoggerSelection::CheckedLeafCount() const
{
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const Node& n) { return !n.group && n.checked; }));
}

int LoggerSelection::LeafCount() const
{
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const Node& n) { return !n.group; }));
}

// Strips a trailing LF and then a CR from each line, so an empty line becomes an empty name. names
// is cleared only once the file has opened, and false means either an open or a read error.
bool ReadVariableList(const std::string& path, std::vector<std::string>& names)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    names.clear();
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        names.push_back(line.toStdString());
    }
    return file.error() == QFileDevice::NoError;
}

void WriteVariableList(const std::string& path, const std::vector<std::string>& names)
{
    // Every name is followed by "\n", the last one included, and the whole text is built before
    // the file is opened.
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    AtomicFileWriter file(path);
    file.Write(text);
    file.Commit();
}
