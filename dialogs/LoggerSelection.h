#pragma once

#include "core/VariableCatalogue.h"
#include "link/LoggerConfig.h"

#include <string>
#include <vector>

// The logger dialog's tree without widgets: every loggable catalogue variable as a leaf under
// the groups of its path ("A/B/name" makes groups "A" and "A/B"), in catalogue order, each
// with a check mark.
//
// A group is checked exactly when a leaf below it is checked, after every operation but a
// group's own toggle, which gives its whole subtree its state and leaves the groups above as
// they were (they follow at the next leaf change).
class LoggerSelection {
public:
    struct Node {
        std::wstring key;      // the path up to and including this part
        std::wstring label;    // the last part
        bool group = false;
        int parent = -1;
        std::vector<int> children;
        bool checked = false;
        std::string name;      // leaves: the catalogue name
        std::uint8_t loggerWord = logger::notLoggable;
        std::uint8_t loggerBit = logger::notLoggable;
    };

    LoggerSelection();

    const std::vector<Node>& Nodes() const { return nodes; }
    const std::vector<int>& Roots() const { return roots; }

    // Leaves checked from the masks; the frequency is not the selection's.
    void Apply(const LoggerConfig& config);
    // config's masks rebuilt from the checked leaves; its frequency kept.
    void Collect(LoggerConfig& config) const;

    void SetLeaf(int node, bool checked);
    void SetGroup(int node, bool checked);
    void SetAll(bool checked);
    // Unchecks everything, then checks the leaf of each name that matches one exactly.
    void CheckOnly(const std::vector<std::string>& names);

    // The names of the checked leaves in ascending byte order.
    std::vector<std::string> CheckedNames() const;
    int CheckedLeafCount() const;
    int LeafCount() const;

private:
    void RecomputeGroups();
    int GroupFor(const std::wstring& key, const std::wstring& label, int parent);

    std::vector<Node> nodes;
    std::vector<int> roots;
};

// The variable-list file: one name per line. Reading drops a trailing "\n" or "\r\n", so
// lists written on Windows load too, and returns false when the file cannot be read.
// Writing throws std::system_error when the file cannot be written, and leaves an existing
// file as it was.
bool ReadVariableList(const std::string& path, std::vector<std::string>& names);
void WriteVariableList(const std::string& path, const std::vector<std::string>& names);
