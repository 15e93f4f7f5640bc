#pragma once

#include "view3d/geo/CoordTransform.h"

#include <gdal.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gdal {

struct BandInfo {
    GDALDataType dataType = GDT_Unknown;
    GDALColorInterp interpretation = GCI_Undefined;
    std::optional<double> noData;
};

// Raster interpretations as GetInterpretation gives them.
enum Interpretation : int {
    Unsupported = 0,
    RgbColor = 1,
    PaletteColor = 2,
    GreyColor = 3,
    HeightMap = 4,
};

// Pixel types of load.
enum PixelType : int { PixelByte = 0, PixelFloat32 = 1, PixelFloat64 = 2 };

// A geo-referenced raster opened read-only: its geo transform both ways, its spatial
// reference and the transformations to and from WGS84 (x = longitude, y = latitude, in
// degrees, whatever GDAL's own axis order), and its bands. Made only by Open; the GDAL
// dataset closes with the last owner. User-interface thread only.
class DataSet {
public:
    // gdal::Error with the layer's text when the file cannot be opened or is not usable
    // ("GDALOpen failed", "GDAL missing geo transform", "GDAL invalid projection", ...),
    // its corners included: beyond 361 degrees of longitude or 91 of latitude for a
    // geographic reference, 1e8 m for any other, or not finite.
    static std::shared_ptr<DataSet> Open(const std::wstring& path);

    std::wstring GetPath() const { return path_; }
    // Continuous pixel position to the raster's reference; (0, 0) is the outer corner.
    std::pair<double, double> PixelToGeo(double px, double py) const;
    std::pair<double, double> GeoToPixel(double x, double y) const;
    const CoordTransform& ToWGS84() const { return *toWgs84_; }
    const CoordTransform& FromWGS84() const { return *fromWgs84_; }
    const OGRSpatialReference& Reference() const { return reference_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<BandInfo>& Bands() const { return bands_; }
    const std::wstring& Description() const { return description_; }

    int GetInterpretation() const;
    // The 1-based index of the first band with that colour interpretation; 0 when none.
    int FindBand(GDALColorInterp interpretation) const;

    // Band 1's no-data value as a PixelFloat32 load gives it (converted as the samples
    // are, so the two compare equal); none when the band reports none.
    std::optional<float> Float32NoData() const;

    // Reads the whole raster into buffer (bufferBytes long), rows lineSpacing bytes apart:
    // interpretation 4 (height map) one sample per pixel; interpretation 1 (colour) three
    // samples red, green, blue per pixel from RGB(A), palette or grey rasters. gdal::Error
    // when the raster does not fit the request or the buffer, or a read fails.
    void load(void* buffer, std::size_t bufferBytes, int width, int height, int pixelType, int interpretation,
              std::int64_t lineSpacing) const;

    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

private:
    DataSet() = default;
    void ReadBand(int band, void* buffer, int width, int height, GDALDataType type, std::int64_t pixelSpacing,
                  std::int64_t lineSpacing) const;

    std::wstring path_;
    std::shared_ptr<void> dataset_;
    double gt_[6] = {};
    double iv_[6] = {};
    OGRSpatialReference reference_;
    OGRSpatialReference wgs84_;
    std::shared_ptr<CoordTransform> toWgs84_;
    std::shared_ptr<CoordTransform> fromWgs84_;
    std::wstring description_;
    int width_ = 0;
    int height_ = 0;
    std::vector<BandInfo> bands_;
};

// GDAL's pixel type of load's pixel types; gdal::Error for another value.
GDALDataType PixelTypeToGDALDataType(int pixelType);
// Bytes per sample; gdal::Error for an unknown type.
int GDALDataTypeSize(GDALDataType type);

// A spatial reference that keeps x = longitude (easting), y = latitude (northing).
void UseTraditionalAxisOrder(OGRSpatialReference& reference);

} // namespace gdal
