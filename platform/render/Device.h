#pragma once

// The drawing device of the 3D view: a small state machine in the manner of the fixed-function
// pipeline the view was designed for. State set here stays until changed; Draw uses the state
// of the moment. Implementations: GlDevice (OpenGL 3.3 core) and RecordingDevice (tests).
//
// Colour rules of every draw: lighting off gives the diffuse colour (the vertex colour when
// the vertices have one and the source is VertexColor, else opaque white); lighting on, with
// no lights, gives ambient source x the AMBIENT state + emissive, with the diffuse alpha.
// A texture multiplies the result. Alpha blending source-alpha / inverse-source-alpha; the
// framebuffer alpha stays 1. Depth test less-or-equal; no culling.

#include "platform/render/Matrix.h"
#include "platform/render/Resources.h"

#include <cstdint>
#include <memory>

namespace platform::render {

struct Color4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct Material {
    Color4 diffuse;
    Color4 ambient;
    Color4 emissive;
};

enum class Primitive { TriangleList, TriangleStrip, LineList };
enum class ColorSource { Material, VertexColor };

struct RenderState {
    Matrix world;
    Matrix view;
    Matrix projection;
    bool lighting = true;
    ColorSource ambientSource = ColorSource::Material;
    std::uint32_t ambient = 0xFFFFFFFF;
    Material material;
    std::shared_ptr<Texture> texture;
};

// The number of vertices `count` primitives of this type use.
int VerticesOf(Primitive primitive, int count);

class Device {
public:
    virtual ~Device() = default;

    void SetWorld(const Matrix& m) { state_.world = m; }
    void SetView(const Matrix& m) { state_.view = m; }
    void SetProjection(const Matrix& m) { state_.projection = m; }
    const Matrix& World() const { return state_.world; }
    void SetLighting(bool on) { state_.lighting = on; }
    void SetAmbientSource(ColorSource source) { state_.ambientSource = source; }
    void SetAmbient(std::uint32_t argb) { state_.ambient = argb; }
    void SetMaterial(const Material& material) { state_.material = material; }
    void SetTexture(std::shared_ptr<Texture> texture) { state_.texture = std::move(texture); }
    const RenderState& State() const { return state_; }

    // Fills the target with the colour and the depth buffer with 1.
    virtual void Clear(std::uint32_t argb) = 0;
    // `count` primitives from vertex `start`; calls that would read past the buffer draw nothing.
    virtual void Draw(Primitive primitive, const VertexBuffer& buffer, int start, int count) = 0;

private:
    RenderState state_;
};

} // namespace platform::render
