#include "importer/JKVViews.h"

#include "importer/JKVData.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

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

// The nodes by id, so a file of many views is not searched once per view. Ids are unique
// unless "[view id]" lines repeat one; only then is the tree searched in order.
class IdIndex {
public:
    void Add(JKVBaseView& node) { nodes_.emplace(node.id, &node); }

    void Remove(JKVBaseView& node)
    {
        auto [first, last] = nodes_.equal_range(node.id);
        for (auto it = first; it != last; ++it)
            if (it->second == &node)
                return void(nodes_.erase(it));
    }

    JKVBaseView* Find(JKVBaseView& root, int id) const
    {
        auto [first, last] = nodes_.equal_range(id);
        if (first == last)
            return nullptr;
        return std::next(first) == last ? first->second : FindViewById(root, id);
    }

private:
    std::unordered_multimap<int, JKVBaseView*> nodes_;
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
    IdIndex index;
    index.Add(*root);
    JKVBaseView* current = root.get();
    JKVSessionView* session = nullptr;

    for (const JKVMarker& marker : data.markers) {
        switch (marker.type) {
        case JKVMarker::sessionHeader:
            if (!session || session->number != static_cast<unsigned>(marker.value1)) {
                auto next = std::make_shared<JKVSessionView>(ids.Take(), static_cast<unsigned>(marker.value1),
                                                             marker.sampleIndex);
                root->AddChild(next);
                index.Add(*next);
                if (session)
                    session->count = next->start - session->start;
                session = next.get();
                current = session;
            }
            break;
        case JKVMarker::viewDefinition: {
            JKVBaseView* parent = index.Find(*root, marker.value3);
            const int start = std::clamp(marker.value1, 0, sampleCount);
            const int count = std::clamp(marker.value2, 0, sampleCount - start);
            auto view = std::make_shared<JKVView>(ids.Take(), start, count);
            (parent ? parent : root.get())->AddChild(view);
            index.Add(*view);
            current = view.get();
            break;
        }
        case JKVMarker::metadata:
            index.Remove(*current);
            ApplyMetadataLine(std::wstring_view(marker.label).substr(1), *current, ids);
            index.Add(*current);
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
