/*
 * Builds textured ground from a colour map and an elevation map. SetRasters reads the whole colour
 * map as RGB, cuts it into tiles of at most 2048 pixels with one texture each, loads the elevation
 * map as floats with voids filled, then has each tile build a grid mesh whose vertices are
 * colour-map pixels placed at their elevation, converted to earth-centred coordinates and into the
 * shared local frame. All of this happens on a temporary Terrain and a copy of the frame, which
 * replace the current state only at the end. Render3D draws each tile as unlit textured strips.
 */
#include "view3d/Terrain.h"

#include "core/CLocale.h"
#include "core/EventsLog.h"
#include "view3d/geo/DataSet.h"
#include "view3d/geo/DataSetTransform.h"
#include "view3d/geo/GdalError.h"
#include "view3d/geo/GeodeticToECEF.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace view3d {

using namespace platform::render;

namespace {

double Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Earth-centred point, at height 0, of a pixel position of any raster.
Vector3 EcefOfPixel(const gdal::DataSet& raster, double px, double py)
{
    const auto [gx, gy] = raster.PixelToGeo(px, py);
    const auto [lon, lat] = raster.ToWGS84().Transform(gx, gy);
    return GeodeticToECEF(lon, lat, 0.0);
}

// The earth-centred point of a colour-map pixel with its height from the elevation map.
Vector3 GroundPoint(const Terrain& terrain, const RasterBuffer<float>& heights, double px, double py)
{
    const gdal::DataSet& color = *terrain.Color();
    const auto [gx, gy] = color.PixelToGeo(px, py);
    // The colour map's geographic position goes through the raster transform into the elevation
    // map's coordinates, then to its pixel position for sampling.
    const auto [ex, ey] = terrain.RasterTransform().FirstToSecond().Transform(gx, gy);
    const auto [u, v] = terrain.Elevation()->GeoToPixel(ex, ey);
    const double height = SampleBilinear(heights, u - 0.5, v - 0.5);
    const auto [lon, lat] = color.ToWGS84().Transform(gx, gy);
    return GeodeticToECEF(lon, lat, height);
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::wstring Number(double seconds)
{
    // Formatted through the C-locale helper, then widened byte by byte, which holds for the plain
    // ASCII of a number.
    const std::string text = clocale::Format("%g", seconds);
    return std::wstring(text.begin(), text.end());
}

} // namespace

void TerrainSector::BuildGeometry(const Terrain& terrain, const RasterBuffer<float>& heights, GeoReference& reference)
{
    auto count = [](double extent, double step) {
        // Vertices along an axis: one per elevation sample the tile spans, kept between 3 and 96;
        // a zero or negative step or a non-finite result gives 96. Example: 2048 pixels at 10
        // colour pixels per sample gives 205, cut to 96; 20 pixels gives 2, raised to 3.
        const double n = step > 0.0 ? std::ceil(extent / step) : 96.0;
        return std::isfinite(n) ? std::clamp(int(std::min(n, 1000.0)), 3, 96) : 96;
    };
    const int cx = count(width, terrain.StepX());
    const int cy = count(height, terrain.StepY());
    const gdal::DataSet& color = *terrain.Color();
    if (!reference.set)
        reference.SetOrigin(GroundPoint(terrain, heights, color.Width() / 2, color.Height() / 2));

    std::vector<Vector3> grid(std::size_t(cx) * std::size_t(cy));
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            // Vertices span the tile's full pixel extent with the last one on its far edge: width
            // 2048 with cx 96 steps 2048/95 pixels.
            const double px = x + double(width) * i / (cx - 1);
            const double py = y + double(height) * j / (cy - 1);
            grid[std::size_t(j) * std::size_t(cx) + std::size_t(i)] =
                reference.Local(GroundPoint(terrain, heights, px, py));
        }
    // Each of the cy - 1 strips holds two vertices per column, row j then row j + 1, so strip r
    // begins at vertex 2 * cx * r.
    auto buffer = std::make_shared<VertexBuffer>(VertexFormat::PositionTex, (cy - 1) * cx * 2);
    std::uint8_t* out = buffer->Data();
    for (int j = 0; j + 1 < cy; ++j)
        for (int i = 0; i < cx; ++i)
            for (int row : {j, j + 1}) {
                const Vector3& p = grid[std::size_t(row) * std::size_t(cx) + std::size_t(i)];
                // Texture coordinates run 0..1 across the tile, matching the tile's own texture.
                WritePositionTex(out, float(p.x), float(p.y), float(p.z), float(i) / float(cx - 1),
                                 float(row) / float(cy - 1));
                // 20 bytes per vertex: three position floats and two texture floats.
                out += 20;
            }
    vertices = std::move(buffer);
    nx = cx;
    ny = cy;
}

void TerrainSector::Draw(Device& device) const
{
    if (!vertices)
        return;
    device.SetTexture(texture);
    for (int r = 0; r + 1 < ny; ++r)
        device.Draw(Primitive::TriangleStrip, *vertices, 2 * nx * r, 2 * nx - 2);
}

std::pair<double, double> Terrain::ComputeSampleSteps(const gdal::DataSet& colorMap, const gdal::DataSet& elevationMap)
{
    auto metres = [](const gdal::DataSet& r) {
        const Vector3 p0 = EcefOfPixel(r, 0, 0);
        const Vector3 p1 = EcefOfPixel(r, r.Width(), 0);
        const Vector3 p2 = EcefOfPixel(r, 0, r.Height());
        // Metres per pixel along x and y, from the earth-centred distances of the top-right and
        // bottom-left corners to the top-left one.
        return std::pair{Distance(p1, p0) / r.Width(), Distance(p2, p0) / r.Height()};
    };
    const auto [ex, ey] = metres(elevationMap);
    const auto [cx, cy] = metres(colorMap);
    // Ratio of elevation pixel size to colour pixel size: 30 m elevation pixels over 3 m colour
    // pixels give 10 colour pixels per sample.
    return {ex / cx, ey / cy};
}

std::shared_ptr<Texture> Terrain::CreateTileTexture(const RasterBuffer<std::uint8_t>& buffer, int x, int y, int width,
                                                    int height)
{
    // A window outside the buffer gives an empty pointer, and SetRasters then leaves that tile
    // out.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > buffer.width || y + height > buffer.height)
        return {};
    auto texture = std::make_shared<Texture>(width, height);
    for (int i = 0; i < height; ++i) {
        // Source rows hold 3 bytes per pixel across the whole map, texture rows 4 bytes across the
        // tile; alpha is set opaque.
        const std::uint8_t* in = buffer.samples.data() + (std::size_t(y + i) * std::size_t(buffer.width) + std::size_t(x)) * 3u;
        std::uint8_t* out = texture->Data() + std::size_t(i) * std::size_t(width) * 4u;
        for (int j = 0; j < width; ++j) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0xFF;
            in += 3;
            out += 4;
        }
    }
    return texture;
}

std::vector<TerrainSector> Terrain::Tiles(int width, int height)
{
    std::vector<TerrainSector> tiles;
    for (int oy = 0; oy < height; oy += tileSize)
        for (int ox = 0; ox < width; ox += tileSize) {
            TerrainSector sector;
            sector.x = ox;
            sector.y = oy;
            // Edge tiles are cut to the map: width 5000 gives tiles 2048, 2048 and 904 wide.
            sector.width = std::min(width, ox + tileSize) - ox;
            sector.height = std::min(height, oy + tileSize) - oy;
            tiles.push_back(sector);
        }
    return tiles;
}

void Terrain::SetRasters(std::shared_ptr<gdal::DataSet> newColor, std::shared_ptr<gdal::DataSet> newElevation,
                         std::shared_ptr<GeoReference> sharedReference)
{
    if (!newColor || !newElevation || !sharedReference)
        throw gdal::Error("GDAL, load, no raster");
    // Everything is built aside and taken over at the end, so a failure leaves the terrain
    // (and the frame origin) as they were.
    Terrain built;
    built.color = newColor;
    built.elevation = newElevation;
    built.transform = std::make_shared<gdal::DataSetTransform>(newColor, newElevation);
    // Steps must be set before BuildGeometry, which reads them through this temporary terrain.
    std::tie(built.stepX, built.stepY) = ComputeSampleSteps(*newColor, *newElevation);
    // Working on a copy leaves the shared frame untouched unless every step succeeds.
    GeoReference frame = *sharedReference;

    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    std::wstring text;
    {
        RasterBuffer<std::uint8_t> colors;
        colors.Allocate(newColor->Width(), newColor->Height(), 3);
        // Row stride in bytes, three per pixel.
        newColor->load(colors.samples.data(), colors.ByteSize(), colors.width, colors.height, gdal::PixelByte,
                       gdal::RgbColor, std::int64_t(colors.width) * 3);
        const auto t1 = clock::now();
        text += L"Loading color map " + newColor->GetPath() + L" " + Number(Seconds(t1 - t0));
        for (TerrainSector& tile : Tiles(colors.width, colors.height)) {
            tile.texture = CreateTileTexture(colors, tile.x, tile.y, tile.width, tile.height);
            if (tile.texture)
                built.sectors.push_back(std::move(tile));
        }
        const auto t2 = clock::now();
        text += L" Creating " + std::to_wstring(built.sectors.size()) + L" texture(s) " + Number(Seconds(t2 - t1));
    }
    const auto t2 = clock::now();
    RasterBuffer<float> heights;
    heights.Allocate(newElevation->Width(), newElevation->Height());
    newElevation->load(heights.samples.data(), heights.ByteSize(), heights.width, heights.height, gdal::PixelFloat32,
                       gdal::HeightMap, std::int64_t(heights.width) * 4);
    // A void would become a pit (or, at -3.4e38, a wall that swallows the view; a NaN, a
    // hole in the mesh): it takes the height of the nearest cell that has one.
    if (!FillNoDataFromNearest(heights, newElevation->Float32NoData()))
        throw gdal::Error("Height map without any height: every cell holds its no-data value");
    const auto t3 = clock::now();
    text += L" Loading height map " + newElevation->GetPath() + Number(Seconds(t3 - t2));
    for (TerrainSector& sector : built.sectors)
        sector.BuildGeometry(built, heights, frame);
    const auto t4 = clock::now();
    text += L" Creating 3D geometry " + Number(Seconds(t4 - t3));

    color = std::move(built.color);
    elevation = std::move(built.elevation);
    transform = std::move(built.transform);
    stepX = built.stepX;
    stepY = built.stepY;
    sectors = std::move(built.sectors);
    reference = std::move(sharedReference);
    *reference = frame;
    if (eventsLog)
        eventsLog->AddInfo(L"Terrain 3D", text);
    Invalidate();
}

void Terrain::Render3D()
{
    if (!color || !device)
        return;
    device->SetAmbientSource(ColorSource::Material);
    device->SetLighting(false);
    // Lighting is off, so tiles show their texture colours unshaded.
    for (const TerrainSector& sector : sectors)
        sector.Draw(*device);
}

} // namespace view3d
