/*
 * Sizes vertex and texel storage, converts between 0xAARRGGBB values and the byte orders kept in
 * memory, and writes single vertices into raw buffer bytes.
 */
#include "platform/render/Resources.h"

#include <QImage>

#include <cstring>

namespace platform::render {

int VertexSize(VertexFormat format)
{
    switch (format) {
    case VertexFormat::Position: return 12;
    case VertexFormat::PositionColor: return 16;
    case VertexFormat::PositionTex: return 20;
    }
    // Zero for a value outside the enumeration.
    return 0;
}

VertexBuffer::VertexBuffer(VertexFormat format, int vertexCount)
    : format_(format)
    , vertexCount_(vertexCount)
    , bytes_(static_cast<std::size_t>(vertexCount) * static_cast<std::size_t>(VertexSize(format)))
{
}

Texture::Texture(int width, int height)
    : width_(width)
    , height_(height)
    , rgba_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
{
}

std::shared_ptr<Texture> Texture::FromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    auto texture = std::make_shared<Texture>(rgba.width(), rgba.height());
    // Copied one scanline at a time rather than assuming the image rows lie end to end.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(texture->Data() + std::size_t(y) * std::size_t(rgba.width()) * 4u, rgba.constScanLine(y),
                    std::size_t(rgba.width()) * 4u);
    return texture;
}

std::uint32_t Texture::Texel(int x, int y) const
{
    const std::uint8_t* p = rgba_.data() + (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4u;
    // Bytes R, G, B, A are repacked as 0xAARRGGBB: bytes 0x11, 0x22, 0x33, 0x44 give 0x44112233.
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

void Texture::SetTexel(int x, int y, std::uint32_t argb)
{
    std::uint8_t* p = rgba_.data() + (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4u;
    // The inverse of Texel: stores the R, G, B, A bytes of the packed value.
    p[0] = std::uint8_t(argb >> 16);
    p[1] = std::uint8_t(argb >> 8);
    p[2] = std::uint8_t(argb);
    p[3] = std::uint8_t(argb >> 24);
}

void WritePositionColor(std::uint8_t* at, float x, float y, float z, std::uint32_t argb)
{
    const float xyz[3] = {x, y, z};
    std::memcpy(at, xyz, 12);
    // Little-endian 0xAARRGGBB lies in memory as B, G, R, A, the order the shader reads.
    const std::uint8_t bgra[4] = {std::uint8_t(argb), std::uint8_t(argb >> 8), std::uint8_t(argb >> 16),
                                  std::uint8_t(argb >> 24)};
    std::memcpy(at + 12, bgra, 4);
}

void WritePositionTex(std::uint8_t* at, float x, float y, float z, float u, float v)
{
    // Five floats, the position then u and v, fill the 20-byte PositionTex layout.
    const float values[5] = {x, y, z, u, v};
    std::memcpy(at, values, 20);
}

} // namespace platform::render
