#pragma once

// Small GeoTIFFs (or rasters of another GDAL driver) written with GDAL for the tests of the
// geo-raster layer and the terrain.

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace view3dtest {

struct GeoTiffContents {
    const char* driver = "GTiff";
    int width = 4;
    int height = 4;
    GDALDataType type = GDT_Byte;
    std::vector<GDALColorInterp> bands{GCI_GrayIndex};
    // x0, dx, rx, y0, ry, dy as GDAL's geo transform; none when empty.
    std::vector<double> geoTransform{20.0, 0.001, 0.0, 50.0, 0.0, -0.001};
    int epsg = 4326;   // 0: no CRS at all
    std::vector<GDALColorEntry> palette;   // for a palette band
    std::optional<double> noData;          // of every band
    // value of band b (0-based) at pixel (x, y)
    std::function<double(int band, int x, int y)> value = [](int, int, int) { return 0.0; };
};

inline void WriteGeoTiff(const std::string& path, const GeoTiffContents& tiff)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(tiff.driver);
    GDALDataset* dataset =
        driver->Create(path.c_str(), tiff.width, tiff.height, int(tiff.bands.size()), tiff.type, nullptr);
    if (tiff.geoTransform.size() == 6) {
        double gt[6];
        std::copy(tiff.geoTransform.begin(), tiff.geoTransform.end(), gt);
        dataset->SetGeoTransform(gt);
    }
    if (tiff.epsg) {
        OGRSpatialReference reference;
        reference.importFromEPSG(tiff.epsg);
        dataset->SetSpatialRef(&reference);
    }
    for (std::size_t b = 0; b < tiff.bands.size(); ++b) {
        GDALRasterBand* band = dataset->GetRasterBand(int(b) + 1);
        if (tiff.bands[b] != GCI_Undefined)
            band->SetColorInterpretation(tiff.bands[b]);
        if (tiff.noData)
            band->SetNoDataValue(*tiff.noData);
        if (tiff.bands[b] == GCI_PaletteIndex) {
            GDALColorTable table;
            for (std::size_t i = 0; i < tiff.palette.size(); ++i)
                table.SetColorEntry(int(i), &tiff.palette[i]);
            band->SetColorTable(&table);
        }
        std::vector<double> row(std::size_t(tiff.width));
        for (int y = 0; y < tiff.height; ++y) {
            for (int x = 0; x < tiff.width; ++x)
                row[std::size_t(x)] = tiff.value(int(b), x, y);
            if (band->RasterIO(GF_Write, 0, y, tiff.width, 1, row.data(), tiff.width, 1, GDT_Float64, 0, 0) != CE_None)
                throw std::runtime_error("writing a test raster failed");
        }
    }
    GDALClose(dataset);
}

} // namespace view3dtest
