#pragma once

// Small GeoTIFFs written with GDAL for the tests of the geo-raster layer and the terrain.

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace view3dtest {

struct GeoTiffSpec {
    int width = 4;
    int height = 4;
    GDALDataType type = GDT_Byte;
    std::vector<GDALColorInterp> bands{GCI_GrayIndex};
    // x0, dx, rx, y0, ry, dy as GDAL's geo transform; none when empty.
    std::vector<double> geoTransform{20.0, 0.001, 0.0, 50.0, 0.0, -0.001};
    int epsg = 4326;   // 0: no CRS at all
    std::vector<GDALColorEntry> palette;   // for a palette band
    // value of band b (0-based) at pixel (x, y)
    std::function<double(int band, int x, int y)> value = [](int, int, int) { return 0.0; };
};

inline void WriteGeoTiff(const std::string& path, const GeoTiffSpec& spec)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset =
        driver->Create(path.c_str(), spec.width, spec.height, int(spec.bands.size()), spec.type, nullptr);
    if (spec.geoTransform.size() == 6) {
        double gt[6];
        std::copy(spec.geoTransform.begin(), spec.geoTransform.end(), gt);
        dataset->SetGeoTransform(gt);
    }
    if (spec.epsg) {
        OGRSpatialReference reference;
        reference.importFromEPSG(spec.epsg);
        dataset->SetSpatialRef(&reference);
    }
    for (std::size_t b = 0; b < spec.bands.size(); ++b) {
        GDALRasterBand* band = dataset->GetRasterBand(int(b) + 1);
        band->SetColorInterpretation(spec.bands[b]);
        if (spec.bands[b] == GCI_PaletteIndex) {
            GDALColorTable table;
            for (std::size_t i = 0; i < spec.palette.size(); ++i)
                table.SetColorEntry(int(i), &spec.palette[i]);
            band->SetColorTable(&table);
        }
        std::vector<double> row(std::size_t(spec.width));
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x)
                row[std::size_t(x)] = spec.value(int(b), x, y);
            if (band->RasterIO(GF_Write, 0, y, spec.width, 1, row.data(), spec.width, 1, GDT_Float64, 0, 0) != CE_None)
                throw std::runtime_error("writing a test raster failed");
        }
    }
    GDALClose(dataset);
}

} // namespace view3dtest
