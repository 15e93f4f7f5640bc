/*
 * Draws textures as rectangles in pixel coordinates by reusing one unit quad: each Draw sets the
 * texture, scales the quad to the rectangle's size and moves it to its corner through the view
 * matrix. The quad must exist, from CreateVertexBuffer, and a device must be set, or Draw does
 * nothing.
 */
#include "view3d/TextureDrawer.h"

namespace view3d {

using namespace platform::render;

std::shared_ptr<VertexBuffer> TextureDrawer::MakeUnitQuad()
{
    auto buffer = std::make_shared<VertexBuffer>(VertexFormat::PositionTex, 4);
    // Vertices in strip order (0,0), (1,0), (0,1), (1,1), 20 bytes apart, with texture coordinates
    // equal to positions.
    WritePositionTex(buffer->Data(), 0, 0, 0, 0, 0);
    WritePositionTex(buffer->Data() + 20, 1, 0, 0, 1, 0);
    WritePositionTex(buffer->Data() + 40, 0, 1, 0, 0, 1);
    WritePositionTex(buffer->Data() + 60, 1, 1, 0, 1, 1);
    return buffer;
}

void TextureDrawer::CreateVertexBuffer()
{
    quad = MakeUnitQuad();
}

void TextureDrawer::Begin() const
{
    if (!drawerDevice)
        return;
    drawerDevice->SetAmbientSource(ColorSource::Material);
    drawerDevice->SetLighting(false);
}

void TextureDrawer::Draw(int x, int y, int width, int height, const std::shared_ptr<Texture>& texture) const
{
    if (!drawerDevice || !quad)
        return;
    drawerDevice->SetTexture(texture);
    // Scale then translate: Draw(20, 10, 400, 16) maps the quad's (1,1) corner to pixel (420, 26).
    drawerDevice->SetView(Matrix::Scaling(float(width), float(height), 1.0f) *
                          Matrix::Translation(float(x), float(y), 0.0f));
    // Four strip vertices make two triangles.
    drawerDevice->Draw(Primitive::TriangleStrip, *quad, 0, 2);
}

} // namespace view3d
