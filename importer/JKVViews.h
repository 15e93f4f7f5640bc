#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace importer {

struct JKVData;

// Ids of the nodes of one view tree, in order of creation. A "[view id]" line may take an
// id of its own; later nodes then count on from above it. Saturates instead of wrapping.
class ViewIds {
public:
    int Take();
    void Claim(int id);

private:
    int next_ = 0;
};

// A node of the view tree: a range of samples with what the file said about it. The tree
// owns its children; any depth a file can give is freed without recursion.
class JKVBaseView : public std::enable_shared_from_this<JKVBaseView> {
public:
    static constexpr int kindAll = 0;
    static constexpr int kindSession = 1;
    static constexpr int kindView = 2;

    virtual ~JKVBaseView();
    JKVBaseView(const JKVBaseView&) = delete;
    JKVBaseView& operator=(const JKVBaseView&) = delete;

    // The label when the file gave one, else the node's own text.
    std::wstring GetDisplayText() const;
    virtual std::wstring OwnText() const = 0;

    // Appends child and makes this node its parent.
    void AddChild(const std::shared_ptr<JKVBaseView>& child);

    std::weak_ptr<JKVBaseView> parent;
    std::vector<std::shared_ptr<JKVBaseView>> children;
    int kind;
    int start = 0;  // index of the first sample
    int count = 0;
    std::wstring label;
    std::wstring description;
    std::wstring model;
    std::array<int, 3> date = {0, 0, 0};  // year, month, day
    int id;

protected:
    JKVBaseView(int kind, int id) : kind(kind), id(id) {}
};

class JKVAllView : public JKVBaseView {
public:
    JKVAllView(int id, int sampleCount);
    std::wstring OwnText() const override;
};

class JKVSessionView : public JKVBaseView {
public:
    JKVSessionView(int id, unsigned number, int start);
    std::wstring OwnText() const override;

    unsigned number;
};

class JKVView : public JKVBaseView {
public:
    JKVView(int id, int start, int count);
    std::wstring OwnText() const override;
};

// Builds data.root from the markers: sessions under the root, views under the node their
// "#view" line names (the root when no node has that id), metadata applied to the node
// made last. Ids start at 0 for every tree; ranges are clamped to the samples read.
void BuildViewTree(JKVData& data);

// The first node with that id, a node before its children; null when there is none.
JKVBaseView* FindViewById(JKVBaseView& root, int id);

// (year, month, day) from the first three digit groups of a "[date]" text; day.month.year
// and year-month-day both work (a first number below 32 is taken as the day).
std::array<int, 3> ParseDate(std::wstring_view text);

// One "@" line without its '@': "[view id]", "[model]", "[date]", "[label]" or more of the
// description.
void ApplyMetadataLine(std::wstring_view text, JKVBaseView& node, ViewIds& ids);

} // namespace importer
