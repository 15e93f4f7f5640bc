#include "importer/JKVViews.h"

#include "importer/JKVData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace importer {
namespace {

// _wtoi that saturates instead of overflowing.
int ToInt(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - L'0'), 1LL + INT_MAX);
    return static_cast<int>(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
}

std::wstring_view After(std::wstring_view text, std::size_t length)
{
    return text.size() > length ? text.substr(length) : std::wstring_view();
}

// Finds a view's parent by id without walking the tree. Each id keeps the node that comes
// first in pre-order among those that have it, the node FindViewById would find. Nodes never
// move and children are only appended, so which of two nodes comes first never changes: a
// node is compared once, when its id is final, with the first one of its id so far. The
// comparison climbs from both nodes to where their paths part, on jump pointers (each node
// keeps its parent and one ancestor further up, so that any ancestor is O(log n) steps away),
// and a file of any shape, repeated ids and deep nesting included, builds in O(n log n).
class TreeIndex {
public:
    static constexpr std::size_t none = SIZE_MAX;
    static constexpr std::size_t root = 0;

    // Places the root (parent none) or a new last child of parent; returns its place.
    std::size_t Place(JKVBaseView& node, std::size_t parent)
    {
        Entry entry{&node, root, root, 0, 0, 0};
        if (parent != none) {
            Entry& above = places_[parent];
            const Entry& jump = places_[above.jump];
            entry.parent = parent;
            entry.jump = above.depth - jump.depth == jump.depth - places_[jump.jump].depth ? jump.jump : parent;
            entry.depth = above.depth + 1;
            entry.childIndex = above.childCount++;
        }
        places_.push_back(entry);
        return places_.size() - 1;
    }

    // Makes the node at place found by its id from now on; for each node once, when no
    // metadata line can change its id any more.
    void Enter(std::size_t place)
    {
        const auto [first, added] = firstById_.try_emplace(places_[place].node->id, place);
        if (!added && Before(place, first->second))
            first->second = place;
    }

    // The place of the first node in pre-order with that id, or none.
    std::size_t Find(int id) const
    {
        const auto found = firstById_.find(id);
        return found == firstById_.end() ? none : found->second;
    }

    JKVBaseView& Node(std::size_t place) const { return *places_[place].node; }

private:
    struct Entry {
        JKVBaseView* node;
        std::size_t parent;  // the root is its own parent and jump
        std::size_t jump;
        std::size_t depth;
        std::size_t childIndex;  // among its parent's children
        std::size_t childCount;
    };

    std::size_t AncestorAt(std::size_t place, std::size_t depth) const
    {
        while (places_[place].depth > depth)
            place = places_[places_[place].jump].depth >= depth ? places_[place].jump : places_[place].parent;
        return place;
    }

    // True when a comes before b in pre-order: an ancestor before its descendants, else the
    // order of the two children of their lowest common ancestor on the way to them.
    bool Before(std::size_t a, std::size_t b) const
    {
        const std::size_t depthA = places_[a].depth;
        const std::size_t depthB = places_[b].depth;
        a = AncestorAt(a, std::min(depthA, depthB));
        b = AncestorAt(b, std::min(depthA, depthB));
        if (a == b)
            return depthA < depthB;
        // Equal depths give equal jump depths, so both climb alike.
        while (places_[a].parent != places_[b].parent) {
            if (places_[a].jump != places_[b].jump) {
                a = places_[a].jump;
                b = places_[b].jump;
            } else {
                a = places_[a].parent;
                b = places_[b].parent;
            }
        }
        return places_[a].childIndex < places_[b].childIndex;
    }

    std::vector<Entry> places_;
    std::unordered_map<int, std::size_t> firstById_;
};

} // namespace

int ViewIds::Take()
{
    const int id = next_;
    if (next_ < INT_MAX)
        ++next_;
    return id;
}

void ViewIds::Claim(int id)
{
    if (id < INT_MAX && id + 1 >= next_)
        next_ = id + 1;
    else if (id == INT_MAX)
        next_ = INT_MAX;
}

JKVBaseView::~JKVBaseView()
{
    // Children whose only owner is this tree are emptied here, one level after another, so
    // a chain of nested views never recurses through the destructors.
    std::vector<std::shared_ptr<JKVBaseView>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<JKVBaseView> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
}

std::wstring JKVBaseView::GetDisplayText() const
{
    return label.empty() ? OwnText() : label;
}

void JKVBaseView::AddChild(const std::shared_ptr<JKVBaseView>& child)
{
    child->parent = weak_from_this();
    children.push_back(child);
}

JKVAllView::JKVAllView(int id, int sampleCount) : JKVBaseView(kindAll, id)
{
    count = sampleCount;
}

std::wstring JKVAllView::OwnText() const
{
    return L"Samples " + std::to_wstring(count);
}

JKVSessionView::JKVSessionView(int id, unsigned number, int start) : JKVBaseView(kindSession, id), number(number)
{
    this->start = start;
}

std::wstring JKVSessionView::OwnText() const
{
    return L"Nr " + std::to_wstring(number) + L" [" + std::to_wstring(start) + L" : " + std::to_wstring(count) + L" ]";
}

JKVView::JKVView(int id, int start, int count) : JKVBaseView(kindView, id)
{
    this->start = start;
    this->count = count;
}

std::wstring JKVView::OwnText() const
{
    return L"View [" + std::to_wstring(start) + L" : " + std::to_wstring(count) + L"]";
}

JKVBaseView* FindViewById(JKVBaseView& root, int id)
{
    std::vector<JKVBaseView*> pending = {&root};
    while (!pending.empty()) {
        JKVBaseView* node = pending.back();
        pending.pop_back();
        if (node->id == id)
            return node;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
    }
    return nullptr;
}

std::array<int, 3> ParseDate(std::wstring_view text)
{
    std::array<int, 3> numbers = {0, 0, 0};
    std::size_t i = 0;
    for (int& number : numbers) {
        while (i < text.size() && !(text[i] >= L'0' && text[i] <= L'9'))
            ++i;
        long long value = 0;
        for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
            value = std::min<long long>(value * 10 + (text[i] - L'0'), INT_MAX);
        number = static_cast<int>(value);
    }
    if (numbers[0] < 32)
        std::swap(numbers[0], numbers[2]);
    return numbers;
}

void ApplyMetadataLine(std::wstring_view text, JKVBaseView& node, ViewIds& ids)
{
    if (text.starts_with(L"[view id]")) {
        node.id = ToInt(After(text, 10));
        ids.Claim(node.id);
    } else if (text.starts_with(L"[model]")) {
        node.model = After(text, 7);
    } else if (text.starts_with(L"[date]")) {
        node.date = ParseDate(After(text, 6));
    } else if (text.starts_with(L"[label]")) {
        node.label = After(text, 7);
    } else {
        if (!node.description.empty() && !text.starts_with(L' '))
            node.description += L' ';
        node.description += text;
    }
}

void BuildViewTree(JKVData& data)
{
    ViewIds ids;
    const int sampleCount = static_cast<int>(std::min<std::size_t>(data.samples.size(), INT_MAX));
    auto root = std::make_shared<JKVAllView>(ids.Take(), sampleCount);
    TreeIndex index;
    // The node made last takes the metadata lines that follow it, so its id is entered in the
    // index only as the next node is made, before that node's parent is searched for (no
    // search comes at any other time).
    JKVBaseView* current = root.get();
    std::size_t currentPlace = index.Place(*root, TreeIndex::none);
    JKVSessionView* session = nullptr;

    for (const JKVMarker& marker : data.markers) {
        switch (marker.type) {
        case JKVMarker::sessionHeader:
            if (!session || session->number != static_cast<unsigned>(marker.value1)) {
                index.Enter(currentPlace);
                auto next = std::make_shared<JKVSessionView>(ids.Take(), static_cast<unsigned>(marker.value1),
                                                             marker.sampleIndex);
                root->AddChild(next);
                currentPlace = index.Place(*next, TreeIndex::root);
                if (session)
                    session->count = next->start - session->start;
                session = next.get();
                current = session;
            }
            break;
        case JKVMarker::viewDefinition: {
            index.Enter(currentPlace);
            const std::size_t found = index.Find(marker.value3);
            const std::size_t parent = found == TreeIndex::none ? TreeIndex::root : found;
            const int start = std::clamp(marker.value1, 0, sampleCount);
            const int count = std::clamp(marker.value2, 0, sampleCount - start);
            auto view = std::make_shared<JKVView>(ids.Take(), start, count);
            index.Node(parent).AddChild(view);
            currentPlace = index.Place(*view, parent);
            current = view.get();
            break;
        }
        case JKVMarker::metadata:
            ApplyMetadataLine(std::wstring_view(marker.label).substr(1), *current, ids);
            break;
        default:
            break;
        }
    }
    if (session)
        session->count = sampleCount - session->start;
    data.root = std::move(root);
}

} // namespace importer
