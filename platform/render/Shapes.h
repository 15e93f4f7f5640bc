#pragma once

#include "platform/render/Device.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QFont;

namespace platform::render {

// A sphere about the origin as a triangle list of positions (slices around y, stacks from
// pole to pole).
std::shared_ptr<VertexBuffer> MakeSphere(float radius, int slices, int stacks);

// A mesh of textured triangle lists, one subset per material.
struct Mesh {
    struct Subset {
        Material material;
        std::string textureFile;   // empty: the material has no texture
        std::shared_ptr<VertexBuffer> triangles;   // PositionTex
    };
    std::vector<Subset> subsets;
};

// Reads our mesh text: "v x y z", "vt u v", "usemtl name" with "newmtl name", "Kd r g b a",
// "map_Kd file" lines of the materials before it, and "f a/ta b/tb c/tc" triangles (1-based).
// Empty (no subsets) for text it cannot read, never a partial mesh.
Mesh ParseMesh(const QByteArray& text);

// A texture holding the text drawn with the font in the colour (0xAARRGGBB) on a
// transparent background, sized to the text.
std::shared_ptr<Texture> MakeTextTexture(const QString& text, const QFont& font, std::uint32_t argb);

} // namespace platform::render
