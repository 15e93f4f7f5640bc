#pragma once

#include "platform/render/Device.h"

#include <QtGui/qopengl.h>

#include <memory>
#include <unordered_map>

class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace platform::render {

// The device over OpenGL 3.3 core: one shader that does what the fixed-function pipeline did
// for the view (see Device.h). It can be made and given to components before any context
// exists; GL work happens only between BeginFrame and EndFrame, with the context current.
// Buffers and textures are uploaded on first use, re-uploaded when their content changed,
// and their GL names are dropped once their owners are gone or the context goes away.
class GlDevice : public Device {
public:
    GlDevice();
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // False when the context lacks OpenGL 3.3 core or the shader does not build.
    bool BeginFrame(QOpenGLContext& context);
    void EndFrame();
    // The context is about to go (it must be current): its names are freed, and everything
    // is uploaded again into the next context.
    void ContextLost();

    void Clear(std::uint32_t argb) override;
    void Draw(Primitive primitive, const VertexBuffer& buffer, int start, int count) override;

private:
    struct BufferEntry {
        std::weak_ptr<const VertexBuffer> owner;
        GLuint buffer = 0;
        GLuint vertexArray = 0;
        std::uint64_t version = 0;
    };
    struct TextureEntry {
        std::weak_ptr<const Texture> owner;
        GLuint texture = 0;
        std::uint64_t version = 0;
    };

    bool BuildProgram();
    GLuint VertexArrayOf(const VertexBuffer& buffer);
    GLuint TextureOf(const Texture& texture);
    void PurgeExpired();

    QOpenGLContext* context_ = nullptr;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    GLuint program_ = 0;
    std::unordered_map<const VertexBuffer*, BufferEntry> buffers_;
    std::unordered_map<const Texture*, TextureEntry> textures_;
};

} // namespace platform::render
