#pragma once

#include "core/Rotation.h"
#include "view3d/DisplayComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace view3d {

// Grid lines on the ground plane, built on every layout of the view; never drawn.
class GroundGrid : public DisplayComponent {
public:
    struct Level {
        double spacing;
        std::uint32_t color;
    };

    void Reset();
    void Build();

    double halfExtent = 0.0;
    Vector3 offset;
    std::vector<Level> levels;

    // The first line of each level, then the total line count.
    const std::vector<int>& LineIndices() const { return lineIndices; }
    const std::shared_ptr<platform::render::VertexBuffer>& Vertices() const { return vertices; }

private:
    std::shared_ptr<platform::render::VertexBuffer> vertices;
    std::vector<int> lineIndices;
};

} // namespace view3d
