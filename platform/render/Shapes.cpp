/*
 * Builds geometry and textures for the views. A sphere comes out as a plain triangle list. Meshes
 * are parsed from a small text format of positions, texture coordinates, materials and triangular
 * faces. A text label becomes a texture that QPainter draws.
 */
#include "platform/render/Shapes.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QPainter>

#include <cmath>
#include <map>
#include <numbers>

namespace platform::render {

std::shared_ptr<VertexBuffer> MakeSphere(float radius, int slices, int stacks)
{
    // Two triangles, six vertices, per slice and stack: 16 slices by 8 stacks give 768 vertices.
    auto buffer = std::make_shared<VertexBuffer>(VertexFormat::Position, slices * stacks * 6);
    auto point = [&](int slice, int stack) {
        // theta runs from 0 at the +y pole to pi at the -y pole and phi goes around the y axis;
        // slice == slices lands on phi = 2pi, the same points as slice 0, closing the seam.
        const double theta = std::numbers::pi * stack / stacks;
        const double phi = 2.0 * std::numbers::pi * slice / slices;
        return Vec3f{float(radius * std::sin(theta) * std::cos(phi)), float(radius * std::cos(theta)),
                     float(radius * std::sin(theta) * std::sin(phi))};
    };
    float* out = reinterpret_cast<float*>(buffer->Data());
    auto put = [&out](const Vec3f& p) {
        *out++ = p.x;
        *out++ = p.y;
        *out++ = p.z;
    };
    for (int stack = 0; stack < stacks; ++stack)
        for (int slice = 0; slice < slices; ++slice) {
            const Vec3f a = point(slice, stack), b = point(slice + 1, stack);
            const Vec3f c = point(slice, stack + 1), d = point(slice + 1, stack + 1);
            // Each cell, a-b above c-d, is split into the triangles a, c, b and b, c, d.
            put(a); put(c); put(b);
            put(b); put(c); put(d);
        }
    return buffer;
}

Mesh ParseMesh(const QByteArray& text)
{
    struct Corner {
        int vertex;
        int uv;
    };
    std::vector<Vec3f> positions;
    std::vector<std::pair<float, float>> uvs;
    // materials holds every newmtl seen; order records materials in the order usemtl first names
    // them, and corners collects each material's face corners.
    std::map<std::string, Mesh::Subset> materials;
    std::string current;
    std::vector<std::string> order;
    std::map<std::string, std::vector<Corner>> corners;
    std::string defining;

    auto number = [](const QByteArray& token, bool& ok) { return token.toFloat(&ok); };
    for (const QByteArray& rawLine : text.split('\n')) {
        // simplified collapses runs of whitespace, a trailing carriage return included, so tokens
        // split on single spaces.
        const QList<QByteArray> t = rawLine.simplified().split(' ');
        if (t.isEmpty() || t[0].isEmpty() || t[0].startsWith('#'))
            continue;
        // ok checks the first number and all the others; both must hold or the whole parse fails.
        bool ok = true, all = true;
        if (t[0] == "v" && t.size() == 4) {
            positions.push_back({number(t[1], ok), number(t[2], all), number(t[3], all)});
            all = all && ok;
        } else if (t[0] == "vt" && t.size() == 3) {
            uvs.emplace_back(number(t[1], ok), number(t[2], all));
            all = all && ok;
        } else if (t[0] == "newmtl" && t.size() == 2) {
            defining = t[1].toStdString();
            materials[defining] = {};
        } else if (t[0] == "Kd" && t.size() == 5 && !defining.empty()) {
            Color4 c{number(t[1], ok), number(t[2], all), number(t[3], all), number(t[4], all)};
            all = all && ok;
            materials[defining].material.diffuse = c;
        } else if (t[0] == "map_Kd" && t.size() == 2 && !defining.empty()) {
            materials[defining].textureFile = t[1].toStdString();
        } else if (t[0] == "usemtl" && t.size() == 2) {
            current = t[1].toStdString();
            // A usemtl naming a material not yet defined makes the result empty.
            if (!materials.count(current))
                return {};
            if (!corners.count(current))
                order.push_back(current);
            // Creates the corner list even if no face follows, so the material still gets a
            // subset, with no vertices.
            corners[current];
        } else if (t[0] == "f" && t.size() == 4 && !current.empty()) {
            // Only v/vt corners are accepted, with 1-based indices into lines already read: "f 1/1
            // 2/2 3/3" adds corners (0,0), (1,1), (2,2).
            for (int k = 1; k <= 3; ++k) {
                const QList<QByteArray> parts = t[k].split('/');
                bool okV = false, okT = false;
                const int v = parts.value(0).toInt(&okV) - 1;
                const int uv = parts.value(1).toInt(&okT) - 1;
                if (!okV || !okT || v < 0 || uv < 0 || v >= int(positions.size()) || uv >= int(uvs.size()))
                    return {};
                corners[current].push_back({v, uv});
            }
        } else {
            // Any other keyword, a wrong token count, a Kd or map_Kd before newmtl, or a face
            // before usemtl rejects the whole text.
            return {};
        }
        if (!all)
            return {};
    }
    Mesh mesh;
    // One PositionTex buffer per used material, three vertices per face, in order of first use.
    for (const std::string& name : order) {
        Mesh::Subset subset = materials[name];
        const std::vector<Corner>& list = corners[name];
        subset.triangles = std::make_shared<VertexBuffer>(VertexFormat::PositionTex, int(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Vec3f& p = positions[std::size_t(list[i].vertex)];
            const auto& uv = uvs[std::size_t(list[i].uv)];
            WritePositionTex(subset.triangles->Data() + 20 * i, p.x, p.y, p.z, uv.first, uv.second);
        }
        mesh.subsets.push_back(std::move(subset));
    }
    return mesh;
}

std::shared_ptr<Texture> MakeTextTexture(const QString& text, const QFont& font, std::uint32_t argb)
{
    const QFontMetrics metrics(font);
    // Two extra pixels of width, and at least 1 by 1, so empty text still gives a valid image.
    const QSize size(std::max(1, metrics.horizontalAdvance(text) + 2), std::max(1, metrics.height()));
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(argb));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
    // Painting ends before the image is copied into the texture.
    painter.end();
    return Texture::FromImage(image);
}

} // namespace platform::render
