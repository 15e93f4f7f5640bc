#pragma once

// Vertex buffers and textures of the "managed pool": each keeps its CPU copy, and a device
// uploads it when it first draws with it (again after a lost context or a change), so
// components build their geometry without a current GL context and tests run without GL.

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

namespace platform::render {

enum class VertexFormat {
    Position,        // x, y, z floats: 12 bytes
    PositionColor,   // x, y, z floats, colour as 0xAARRGGBB (B, G, R, A in memory): 16 bytes
    PositionTex,     // x, y, z, u, v floats: 20 bytes
};

int VertexSize(VertexFormat format);

class VertexBuffer : public std::enable_shared_from_this<VertexBuffer> {
public:
    VertexBuffer(VertexFormat format, int vertexCount);

    VertexFormat Format() const { return format_; }
    int VertexCount() const { return vertexCount_; }
    // Writable bytes; call Touch after writing so devices upload the new content.
    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t ByteSize() const { return bytes_.size(); }
    void Touch() { ++version_; }
    std::uint64_t Version() const { return version_; }

private:
    VertexFormat format_;
    int vertexCount_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t version_ = 1;
};

// RGBA, 8 bits per channel, rows top to bottom; filtered with mipmaps.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    Texture(int width, int height);
    // Empty pointer for a null image.
    static std::shared_ptr<Texture> FromImage(const QImage& image);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint8_t* Data() { return rgba_.data(); }
    const std::uint8_t* Data() const { return rgba_.data(); }
    // The texel as 0xAARRGGBB.
    std::uint32_t Texel(int x, int y) const;
    void SetTexel(int x, int y, std::uint32_t argb);
    void Touch() { ++version_; }
    std::uint64_t Version() const { return version_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
    std::uint64_t version_ = 1;
};

// Writes the 16-byte PositionColor vertex.
void WritePositionColor(std::uint8_t* at, float x, float y, float z, std::uint32_t argb);
// Writes the 20-byte PositionTex vertex.
void WritePositionTex(std::uint8_t* at, float x, float y, float z, float u, float v);

} // namespace platform::render
