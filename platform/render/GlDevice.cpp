/*
 * Implements the OpenGL 3.3 core device. BeginFrame binds it to the current context, builds the
 * one shader program once per context, frees GL names whose owners died and sets the blend and
 * depth state. Draw then passes the render state to the shader as uniforms and draws through
 * cached vertex arrays and textures, which VertexArrayOf and TextureOf create and re-upload on
 * demand. The caches are keyed by resource address and checked against weak owners. A context
 * change or ContextLost empties them, so everything is uploaded again.
 */
#include "platform/render/GlDevice.h"

#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

#include <array>

Q_LOGGING_CATEGORY(renderLog, "qbrgs.render")

namespace platform::render {

namespace {

// Attribute locations 0, 1 and 2 match the pointers VertexArrayOf sets up; the colour bytes arrive
// as B, G, R, A and the zyxw swizzle turns them back into RGBA.
const char* const vertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colorBgra;
layout(location = 2) in vec2 texCoord;
uniform mat4 worldViewProjection;
out vec4 vertexColor;
out vec2 uv;
void main()
{
    vec4 clip = worldViewProjection * vec4(position, 1.0);
    // Clip depth 0..w of the left-handed projections becomes OpenGL's -w..w.
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    vertexColor = colorBgra.zyxw;
    uv = texCoord;
}
)";

// With lighting on, the colour is the ambient source (vertex colour or material ambient) times the
// ambient light plus the emissive term, clamped to 0..1, with alpha from the diffuse source; with
// lighting off it is the vertex colour or white. A bound texture multiplies either result.
const char* const fragmentShader = R"(#version 330 core
in vec4 vertexColor;
in vec2 uv;
uniform bool lighting;
uniform bool useVertexColor;
uniform bool hasTexture;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialEmissive;
uniform vec4 ambientLight;
uniform sampler2D diffuseMap;
out vec4 fragment;
void main()
{
    vec4 source = useVertexColor ? vertexColor : materialAmbient;
    vec4 color;
    if (lighting) {
        vec4 diffuse = useVertexColor ? vertexColor : materialDiffuse;
        color = vec4(clamp(source.rgb * ambientLight.rgb + materialEmissive.rgb, 0.0, 1.0), diffuse.a);
    } else {
        color = useVertexColor ? vertexColor : vec4(1.0);
    }
    if (hasTexture)
        color *= texture(diffuseMap, uv);
    fragment = color;
}
)";

// Splits 0xAARRGGBB into r, g, b, a floats in 0..1; for example 0x80FF0000 gives {1, 0, 0, 128/255
// ≈ 0.502}.
std::array<float, 4> Unpack(std::uint32_t argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}

GLenum ModeOf(Primitive primitive)
{
    switch (primitive) {
    case Primitive::TriangleList: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::LineList: return GL_LINES;
    }
    // Falls back to triangles for a value outside the enumeration.
    return GL_TRIANGLES;
}

} // namespace

GlDevice::GlDevice() = default;

GlDevice::~GlDevice()
{
    // Names left here belong to a context that frees them when it goes.
}

bool GlDevice::BeginFrame(QOpenGLContext& context)
{
    // A new context means the cached names belong to the old one; they are forgotten here, not
    // deleted, and everything is rebuilt in the new context.
    if (context_ != &context) {
        context_ = &context;
        program_ = 0;
        buffers_.clear();
        textures_.clear();
        // A null from the factory and a failed initialisation both leave gl_ null, so BeginFrame
        // keeps returning false for this context.
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context);
        if (gl_ && !gl_->initializeOpenGLFunctions())
            gl_ = nullptr;
    }
    if (!gl_)
        return false;
    // The program is built once per context; if building fails program_ stays 0 and the build is
    // tried again next frame.
    if (!program_ && !BuildProgram())
        return false;
    // Names of destroyed resources are freed at the start of each frame, before anything is drawn.
    PurgeExpired();
    gl_->glUseProgram(program_);
    gl_->glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a later draw at exactly the same depth pass the test.
    gl_->glDepthFunc(GL_LEQUAL);
    // Culling stays off, so triangles of either winding are visible.
    gl_->glDisable(GL_CULL_FACE);
    gl_->glEnable(GL_BLEND);
    // Colour blends by source alpha, while the alpha factors (zero, one) leave the framebuffer's
    // alpha unchanged.
    gl_->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // The sampler reads unit 0, the unit Draw activates before it binds a texture.
    gl_->glUniform1i(gl_->glGetUniformLocation(program_, "diffuseMap"), 0);
    return true;
}

void GlDevice::EndFrame()
{
    // Leaves no cached vertex array bound once the frame is over.
    if (gl_)
        gl_->glBindVertexArray(0);
}

void GlDevice::ContextLost()
{
    // Names are deleted only while functions are available; the maps and the program are reset
    // either way, so the next BeginFrame starts from scratch.
    if (gl_) {
        for (auto& [key, entry] : buffers_) {
            gl_->glDeleteVertexArrays(1, &entry.vertexArray);
            gl_->glDeleteBuffers(1, &entry.buffer);
        }
        for (auto& [key, entry] : textures_)
            gl_->glDeleteTextures(1, &entry.texture);
        if (program_)
            gl_->glDeleteProgram(program_);
    }
    buffers_.clear();
    textures_.clear();
    program_ = 0;
    gl_ = nullptr;
    context_ = nullptr;
}

bool GlDevice::BuildProgram()
{
    // Compiles one stage; on failure it logs the info log, deletes the shader and returns 0.
    auto compile = [this](GLenum type, const char* source) -> GLuint {
        const GLuint shader = gl_->glCreateShader(type);
        gl_->glShaderSource(shader, 1, &source, nullptr);
        gl_->glCompileShader(shader);
        GLint ok = 0;
        gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            qCWarning(renderLog) << "shader:" << log;
            gl_->glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentShader);
    // A failed stage stops the build and leaves program_ at 0.
    if (!vs || !fs)
        return false;
    program_ = gl_->glCreateProgram();
    gl_->glAttachShader(program_, vs);
    gl_->glAttachShader(program_, fs);
    gl_->glLinkProgram(program_);
    // The shaders can be deleted once linked; the program keeps what it needs until it is itself
    // deleted.
    gl_->glDeleteShader(vs);
    gl_->glDeleteShader(fs);
    GLint ok = 0;
    gl_->glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    // On a failed link program_ goes back to 0, so BeginFrame reports false and tries again.
    if (!ok) {
        gl_->glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    return true;
}

void GlDevice::PurgeExpired()
{
    // erase returns the next iterator, so the loop advances only when nothing was erased.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.owner.expired()) {
            gl_->glDeleteVertexArrays(1, &it->second.vertexArray);
            gl_->glDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            gl_->glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

GLuint GlDevice::VertexArrayOf(const VertexBuffer& buffer)
{
    // operator[] inserts a zeroed entry the first time this address is seen.
    BufferEntry& entry = buffers_[&buffer];
    // An entry whose owner died and whose address was reused is an entry of another buffer.
    if (entry.vertexArray && entry.owner.lock().get() != &buffer) {
        gl_->glDeleteVertexArrays(1, &entry.vertexArray);
        gl_->glDeleteBuffers(1, &entry.buffer);
        entry = {};
    }
    // Position sits at offset 0 in every format, and colour or texture coordinates at offset 12,
    // after the three position floats; the stride is the format's vertex size (12, 16 or 20
    // bytes).
    if (!entry.vertexArray) {
        entry.owner = buffer.weak_from_this();
        gl_->glGenVertexArrays(1, &entry.vertexArray);
        gl_->glGenBuffers(1, &entry.buffer);
        gl_->glBindVertexArray(entry.vertexArray);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        const GLsizei stride = VertexSize(buffer.Format());
        gl_->glEnableVertexAttribArray(0);
        gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        if (buffer.Format() == VertexFormat::PositionColor) {
            gl_->glEnableVertexAttribArray(1);
            // The four colour bytes are normalised to 0..1, and the shader reads them as B, G, R,
            // A.
            gl_->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        }
        if (buffer.Format() == VertexFormat::PositionTex) {
            gl_->glEnableVertexAttribArray(2);
            gl_->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
        }
    }
    gl_->glBindVertexArray(entry.vertexArray);
    // A new entry has version 0 while a buffer starts at 1, so the first use always uploads; after
    // that only a Touch since the last upload makes the versions differ and sends the data again.
    if (entry.version != buffer.Version()) {
        gl_->glBindBuffer(GL_ARRAY_BUFFER, entry.buffer);
        gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buffer.ByteSize()), buffer.Data(), GL_STATIC_DRAW);
        entry.version = buffer.Version();
    }
    return entry.vertexArray;
}

GLuint GlDevice::TextureOf(const Texture& texture)
{
    // Same address keying and reuse check as VertexArrayOf.
    TextureEntry& entry = textures_[&texture];
    if (entry.texture && entry.owner.lock().get() != &texture) {
        gl_->glDeleteTextures(1, &entry.texture);
        entry = {};
    }
    if (!entry.texture) {
        entry.owner = texture.weak_from_this();
        gl_->glGenTextures(1, &entry.texture);
    }
    gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
    // Same version rule as for buffers: first use, and each Touch since, uploads the pixels again.
    if (entry.version != texture.Version()) {
        // Rows are tightly packed at width * 4 bytes; an alignment of 1 means OpenGL assumes no
        // row padding.
        gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, texture.Data());
        gl_->glGenerateMipmap(GL_TEXTURE_2D);
        // Without a minification filter a texture with mipmaps would still sample as
        // incomplete (black) on some drivers; set every time it is uploaded.
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping makes coordinates outside 0..1 repeat the border texels instead of wrapping.
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        entry.version = texture.Version();
    }
    return entry.texture;
}

void GlDevice::Clear(std::uint32_t argb)
{
    if (!gl_)
        return;
    const auto c = Unpack(argb);
    gl_->glClearColor(c[0], c[1], c[2], c[3]);
    // Depth writes must be enabled for glClear to reset the depth buffer to 1.0, the far end of
    // the range.
    gl_->glClearDepth(1.0);
    gl_->glDepthMask(GL_TRUE);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlDevice::Draw(Primitive primitive, const VertexBuffer& buffer, int start, int count)
{
    // Nothing is drawn without functions and a program, or for a non-positive count or a negative
    // start.
    if (!gl_ || !program_ || count <= 0 || start < 0)
        return;
    // VerticesOf gives the vertex count that glDrawArrays is handed; a range past the end of the
    // buffer is skipped entirely.
    const int vertices = VerticesOf(primitive, count);
    if (start + vertices > buffer.VertexCount())
        return;
    const RenderState& s = State();
    // In row-vector order world applies first, then view, then projection.
    const Matrix wvp = s.world * s.view * s.projection;
    // Uniform locations are looked up by name on every draw.
    auto location = [this](const char* name) { return gl_->glGetUniformLocation(program_, name); };
    // The rows of the row-vector matrix are the columns OpenGL reads: no transpose.
    gl_->glUniformMatrix4fv(location("worldViewProjection"), 1, GL_FALSE, &wvp.m[0][0]);
    gl_->glUniform1i(location("lighting"), s.lighting ? 1 : 0);
    // Vertex colour is used only when the buffer carries colours and the state picks vertex colour
    // as the ambient source; otherwise the material colours are used.
    const bool vertexColor = buffer.Format() == VertexFormat::PositionColor && s.ambientSource == ColorSource::VertexColor;
    gl_->glUniform1i(location("useVertexColor"), vertexColor ? 1 : 0);
    const Material& m = s.material;
    gl_->glUniform4f(location("materialDiffuse"), m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
    gl_->glUniform4f(location("materialAmbient"), m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
    gl_->glUniform4f(location("materialEmissive"), m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
    const auto ambient = Unpack(s.ambient);
    gl_->glUniform4f(location("ambientLight"), ambient[0], ambient[1], ambient[2], ambient[3]);
    // A texture is sampled only for PositionTex buffers; otherwise unit 0 is unbound and
    // hasTexture is false.
    const bool textured = s.texture && buffer.Format() == VertexFormat::PositionTex;
    gl_->glUniform1i(location("hasTexture"), textured ? 1 : 0);
    gl_->glActiveTexture(GL_TEXTURE0);
    if (textured)
        TextureOf(*s.texture);
    else
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
    // Binds the buffer's vertex array, creating or uploading it first when needed, right before
    // the draw.
    VertexArrayOf(buffer);
    gl_->glDrawArrays(ModeOf(primitive), start, vertices);
}

} // namespace platform::render
