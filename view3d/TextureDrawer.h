#pragma once

#include "platform/render/Device.h"

#include <memory>

namespace view3d {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Left and top edges inside, right and bottom outside.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Draws textures as scaled unit quads in overlay (client pixel) coordinates.
class TextureDrawer {
public:
    void SetDrawerDevice(std::shared_ptr<platform::render::Device> device) { drawerDevice = std::move(device); }
    void CreateVertexBuffer();
    void ReleaseDrawer() { quad.reset(); }
    // The state every quad needs: material source, no lighting.
    void Begin() const;
    // The texture stretched over (x, y, width, height).
    void Draw(int x, int y, int width, int height, const std::shared_ptr<platform::render::Texture>& texture) const;

    // The unit quad (0,0)-(1,1) as a 4-vertex triangle strip of PositionTex vertices.
    static std::shared_ptr<platform::render::VertexBuffer> MakeUnitQuad();

protected:
    std::shared_ptr<platform::render::Device> drawerDevice;
    std::shared_ptr<platform::render::VertexBuffer> quad;
};

// Normal (0) or hot (1) skins.
class StateHelper {
public:
    int state = 0;
};

} // namespace view3d
