#pragma once

#include "core/RecordSet.h"
#include "view2d/DrawTreeNode.h"

#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace plottest {

// A record set with "Local time" t_i = t0 + i * step and one variable per function of t.
inline std::unique_ptr<logger::RecordSet> MakeSet(std::size_t count, double t0, double step,
                                                  const std::vector<std::pair<std::string, std::function<double(double)>>>& variables)
{
    auto set = std::make_unique<logger::RecordSet>();
    const int time = set->AddVariable(logger::RecordSet::timeName, false);
    std::vector<int> indexes;
    for (const auto& [name, f] : variables)
        indexes.push_back(set->AddVariable(name.c_str(), false));
    for (std::size_t i = 0; i < count; ++i) {
        const double t = t0 + static_cast<double>(i) * step;
        logger::Record record;
        logger::SetRecordValue(record.values, time, t);
        for (std::size_t v = 0; v < variables.size(); ++v)
            logger::SetRecordValue(record.values, indexes[v], variables[v].second(t));
        set->AppendOrMergeLast(std::move(record));
    }
    return set;
}

// A leaf that draws desc.
inline view2d::DrawTreeNode Leaf(view2d::DrawDesc desc)
{
    view2d::DrawTreeNode node;
    node.type = view2d::NodeLeaf;
    node.desc = std::move(desc);
    return node;
}

// A node of the given type over children, top to bottom.
inline view2d::DrawTreeNode Node(int type, std::list<view2d::DrawTreeNode> children = {})
{
    view2d::DrawTreeNode node;
    node.type = type;
    node.childNodes = std::move(children);
    return node;
}

} // namespace plottest
