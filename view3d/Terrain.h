#pragma once

#include "view3d/DisplayComponent.h"
#include "view3d/GeoReference.h"
#include "view3d/geo/RasterBuffer.h"

#include <memory>
#include <string>
#include <vector>

class EventsLog;

namespace gdal {
class DataSet;
class DataSetTransform;
}

namespace view3d {

class Terrain;

// One tile of the colour map (at most 2048 x 2048 pixels): its texture and a regular grid
// mesh of nx x ny vertices, drawn as ny - 1 strips.
struct TerrainSector {
    std::shared_ptr<platform::render::Texture> texture;
    std::shared_ptr<platform::render::VertexBuffer> vertices;
    int nx = 0;
    int ny = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // gdal::Error when a point cannot be transformed.
    void BuildGeometry(const Terrain& terrain, const RasterBuffer<float>& heights, GeoReference& reference);
    void Draw(platform::render::Device& device) const;
};

// The textured ground under the flight path, from a colour map and an elevation map placed
// in the view's local frame. A load replaces the terrain only when it builds completely:
// on failure the terrain shown before stays and the error is raised.
class Terrain : public DisplayComponent {
public:
    static constexpr int tileSize = 2048;

    // Builds from the two rasters and, on success, takes them, their sectors and (when it
    // was unset) the frame origin; gdal::Error otherwise, with nothing changed.
    void SetRasters(std::shared_ptr<gdal::DataSet> color, std::shared_ptr<gdal::DataSet> elevation,
                    std::shared_ptr<GeoReference> reference);
    void Render3D() override;

    // Colour pixels per elevation pixel along x and y.
    static std::pair<double, double> ComputeSampleSteps(const gdal::DataSet& color, const gdal::DataSet& elevation);
    static std::shared_ptr<platform::render::Texture> CreateTileTexture(const RasterBuffer<std::uint8_t>& buffer,
                                                                        int x, int y, int width, int height);
    // The tile windows of a colour map, row of tiles by row of tiles.
    static std::vector<TerrainSector> Tiles(int width, int height);

    const std::vector<TerrainSector>& Sectors() const { return sectors; }
    const gdal::DataSet* Color() const { return color.get(); }
    const gdal::DataSet* Elevation() const { return elevation.get(); }
    const gdal::DataSetTransform& RasterTransform() const { return *transform; }
    double StepX() const { return stepX; }
    double StepY() const { return stepY; }

    EventsLog* eventsLog = nullptr;

private:
    std::shared_ptr<gdal::DataSet> color;
    std::shared_ptr<gdal::DataSet> elevation;
    std::shared_ptr<GeoReference> reference;
    std::shared_ptr<gdal::DataSetTransform> transform;
    double stepX = 1.0;
    double stepY = 1.0;
    std::vector<TerrainSector> sectors;
};

} // namespace view3d
