#pragma once

#include "platform/render/Resources.h"

#include <QByteArray>

#include <memory>

namespace view3d {

// Program resources of the 3D view, by their numbers: 192-201 the slider skins (RGBA PNG),
// 202 the aircraft mesh, 203 its texture (a 256 x 256 indexed image).
inline constexpr int aeroplaneMeshResource = 202;
inline constexpr int aeroplaneTextureResource = 203;

// The image resource as a texture; empty when there is none or it does not decode.
std::shared_ptr<platform::render::Texture> CreateTextureFromResource(int id);
// The raw bytes of a resource; empty when there is none.
QByteArray ResourceData(int id);

} // namespace view3d
