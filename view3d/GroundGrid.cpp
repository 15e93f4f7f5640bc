/*
 * Turns the grid levels into line vertices on a horizontal plane at height offset.y, centred on
 * offset. Build adds lines level by level and records where each level's lines start, so each
 * level's lines form one unbroken range of the buffer. Reset empties both the buffer and the index
 * list.
 */
#include "view3d/GroundGrid.h"

#include <cmath>
#include <set>

namespace view3d {

void GroundGrid::Reset()
{
    vertices.reset();
    halfExtent = 0.0;
    offset = {};
    levels.clear();
    lineIndices.clear();
}

void GroundGrid::Build()
{
    struct Line {
        double x0, z0, x1, z1;
    };
    std::vector<Line> lines;
    std::set<double> used;
    lineIndices.clear();
    const double e = halfExtent;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        // A level that adds no lines still gets an entry, so there is one entry per level plus the
        // final total.
        lineIndices.push_back(int(lines.size()));
        if (level == 0) {
            lines.push_back({0, -e, 0, e});
            lines.push_back({-e, 0, e, 0});
        }
        const double s = levels[level].spacing;
        if (!(s > 0.0))
            continue;
        // Positions within 0.01 of one taken by an earlier level are skipped, so no line is drawn
        // twice. With halfExtent 250 and spacings 100 then 10, level 0 has the two axes plus lines
        // at 100 and 200 (10 lines). Level 1 has the other 23 multiples of 10 (92 lines), which
        // gives indices 0, 10, 102.
        for (int k = 1; k * s <= e; ++k) {
            const double p = k * s;
            const auto near = used.lower_bound(p - 0.01);
            if (near != used.end() && *near <= p + 0.01)
                continue;
            used.insert(p);
            lines.push_back({p, -e, p, e});
            lines.push_back({-p, -e, -p, e});
            lines.push_back({-e, p, e, p});
            lines.push_back({-e, -p, e, -p});
        }
    }
    lineIndices.push_back(int(lines.size()));
    vertices = std::make_shared<platform::render::VertexBuffer>(platform::render::VertexFormat::Position,
                                                                int(lines.size() * 2));
    // Each line writes two vertices of three floats each (x, y, z).
    float* out = reinterpret_cast<float*>(vertices->Data());
    for (const Line& line : lines) {
        const float values[6] = {float(line.x0 + offset.x), float(offset.y), float(line.z0 + offset.z),
                                 float(line.x1 + offset.x), float(offset.y), float(line.z1 + offset.z)};
        for (float v : values)
            *out++ = v;
    }
}

} // namespace view3d
