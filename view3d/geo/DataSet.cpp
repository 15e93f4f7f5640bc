/*
 * Opens a raster read-only through GDAL and keeps what the terrain needs: the affine geo transform
 * and its inverse, the spatial reference with transformations to and from WGS84, the driver's
 * name, and each band's type, colour interpretation and no-data value. Open checks in order that
 * the file opens, that the transform is invertible, that the projection is non-empty and parses,
 * that the corners are plausible, and that both WGS84 transformations exist, throwing gdal::Error
 * at the first failure. GetInterpretation sorts the bands into height map, grey, palette, RGB or
 * unsupported. load fills a caller's buffer with either one height sample per pixel or interleaved
 * red, green and blue, expanding grey levels or palette indices through a temporary buffer.
 */
#include "view3d/geo/DataSet.h"

#include "core/StringConv.h"
#include "view3d/geo/GdalError.h"
#include "view3d/geo/RasterBuffer.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gdal {

namespace {

// Whether the raster's four outer corners are coordinates its reference can hold. Every
// point the terrain transforms lies between them; PROJ does not return from some points far
// outside (an inverse Web Mercator of 1e17 m loops for good), so such a raster must not get
// as far as a transformation.
bool PlausibleCorners(const DataSet& raster, int width, int height)
{
    const OGRSpatialReference& reference = raster.Reference();
    // Longitudes may run from 0 to 360; a global grid whose cell centres lie on the poles
    // and the antimeridian reaches half a cell beyond them, which the degree of slack keeps.
    constexpr double maxLongitude = 361.0;
    constexpr double maxLatitude = 91.0;
    constexpr double maxMetres = 1e8;
    double maxX = 0.0;
    double maxY = 0.0;
    if (reference.IsGeographic()) {
        // GetAngularUnits gives radians per unit, so a degree-based reference yields 1 here and
        // limits of 361 and 91.
        const double degreesPerUnit = reference.GetAngularUnits() * 180.0 / std::numbers::pi;
        maxX = maxLongitude / degreesPerUnit;
        maxY = maxLatitude / degreesPerUnit;
    } else {
        // With metres the limit is 1e8; with feet (0.3048 m per unit) it is about 3.28e8 feet.
        maxX = maxY = maxMetres / reference.GetLinearUnits();
    }
    // Uses pixel-edge coordinates, so the corners are (0,0), (width,0), (0,height) and
    // (width,height).
    for (const double px : {0.0, double(width)})
        for (const double py : {0.0, double(height)}) {
            const auto [x, y] = raster.PixelToGeo(px, py);
            // The negated form also rejects a NaN coordinate.
            if (!(std::abs(x) <= maxX && std::abs(y) <= maxY))
                return false;
        }
    return true;
}

} // namespace

void UseTraditionalAxisOrder(OGRSpatialReference& reference)
{
    // GDAL 3 gives EPSG:4326 in latitude, longitude order; every caller here reads x as the
    // longitude.
    reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

GDALDataType PixelTypeToGDALDataType(int pixelType)
{
    // Only these three pixel types are accepted; any other throws.
    switch (pixelType) {
    case PixelByte: return GDT_Byte;
    case PixelFloat32: return GDT_Float32;
    case PixelFloat64: return GDT_Float64;
    default: throw Error("GDAL, pixelTypeToGDALDataType, unsupported pixel type");
    }
}

// Bytes per sample. A complex type counts both parts, so CInt16 is 4 and CFloat64 is 16.
int GDALDataTypeSize(GDALDataType type)
{
    switch (type) {
    case GDT_Unknown: return 0;
    case GDT_Byte: return 1;
    case GDT_UInt16:
    case GDT_Int16: return 2;
    case GDT_UInt32:
    case GDT_Int32:
    case GDT_Float32:
    case GDT_CInt16: return 4;
    case GDT_Float64:
    case GDT_CInt32:
    case GDT_CFloat32: return 8;
    case GDT_CFloat64: return 16;
    default: throw Error("GDAL, GDALDataTypeSize, unknown data type");
    }
}

std::shared_ptr<DataSet> DataSet::Open(const std::wstring& path)
{
    std::shared_ptr<DataSet> self(new DataSet);
    self->path_ = path;
    GDALDatasetH handle = GDALOpen(WStringToString(path).c_str(), GA_ReadOnly);
    if (!handle)
        throw Error("GDALOpen failed");
    // From here on the handle is closed by GDALClose when the last owner goes, including when a
    // later check throws and self is dropped.
    self->dataset_ = std::shared_ptr<void>(handle, [](void* h) { GDALClose(h); });
    auto* dataset = static_cast<GDALDataset*>(handle);

    double* gt = self->gt_;
    if (dataset->GetGeoTransform(gt) != CE_None)
        throw Error("GDAL missing geo transform");
    // This is the determinant of the 2×2 linear part. When it is zero the pixel grid collapses and
    // no inverse exists.
    const double det = gt[1] * gt[5] - gt[2] * gt[4];
    if (det == 0.0)
        throw Error("GDAL unknown reverse geo transform");
    double* iv = self->iv_;
    // iv is the inverse affine map, laid out like gt. For gt = {100, 2, 0, 50, 0, -2}, det = -4
    // and iv = {-50, 0.5, 0, 25, 0, -0.5}, so geo (104, 46) maps back to pixel (2, 2).
    iv[0] = (gt[2] * gt[3] - gt[0] * gt[5]) / det;
    iv[1] = gt[5] / det;
    iv[2] = -gt[2] / det;
    iv[3] = (gt[0] * gt[4] - gt[1] * gt[3]) / det;
    iv[4] = -gt[4] / det;
    iv[5] = gt[1] / det;

    const char* wkt = dataset->GetProjectionRef();
    if (!wkt)
        throw Error("GDAL missing projection");
    // A GeoTIFF without a CRS gives "", which importFromWkt refuses.
    if (*wkt == '\0' || self->reference_.importFromWkt(wkt) != OGRERR_NONE)
        throw Error("GDAL invalid projection");
    UseTraditionalAxisOrder(self->reference_);
    // This runs after the reference is parsed, because the limits read its units. It also runs
    // before any transformation is created, because PROJ may never return on such corners.
    if (!PlausibleCorners(*self, dataset->GetRasterXSize(), dataset->GetRasterYSize()))
        throw Error("GDAL implausible geo transform: the raster's corners lie outside its reference system");
    if (self->wgs84_.SetWellKnownGeogCS("WGS84") != OGRERR_NONE)
        throw Error("GDAL WGS84 reference failed");
    UseTraditionalAxisOrder(self->wgs84_);

    // The fallback step of 0.5 is in the source reference's units.
    self->toWgs84_ = CoordTransform::Create(self->reference_, self->wgs84_, 0.5);
    if (!self->toWgs84_)
        throw Error("GDAL no transformation to WGS84");
    self->fromWgs84_ = CoordTransform::Create(self->wgs84_, self->reference_, 0.5);
    if (!self->fromWgs84_)
        throw Error("GDAL no transformation from WGS84");

    if (GDALDriver* driver = dataset->GetDriver()) {
        const char* longName = driver->GetMetadataItem(GDAL_DMD_LONGNAME);
        // Driver short and long names are joined with nothing between them.
        self->description_ = StringToWString(std::string(driver->GetDescription()) + (longName ? longName : ""));
    }
    self->width_ = dataset->GetRasterXSize();
    self->height_ = dataset->GetRasterYSize();
    // GDAL numbers bands from 1.
    for (int b = 1; b <= dataset->GetRasterCount(); ++b) {
        GDALRasterBand* band = dataset->GetRasterBand(b);
        if (!band)
            throw Error("GDAL get raster band failed");
        BandInfo info;
        info.dataType = band->GetRasterDataType();
        info.interpretation = band->GetColorInterpretation();
        int hasNoData = 0;
        const double noData = band->GetNoDataValue(&hasNoData);
        // noData stays empty for a band that declares none.
        if (hasNoData)
            info.noData = noData;
        self->bands_.push_back(info);
    }
    return self;
}

std::pair<double, double> DataSet::PixelToGeo(double px, double py) const
{
    return {gt_[0] + px * gt_[1] + py * gt_[2], gt_[3] + px * gt_[4] + py * gt_[5]};
}

std::pair<double, double> DataSet::GeoToPixel(double x, double y) const
{
    return {iv_[0] + x * iv_[1] + y * iv_[2], iv_[3] + x * iv_[4] + y * iv_[5]};
}

int DataSet::GetInterpretation() const
{
    if (bands_.empty())
        return Unsupported;
    if (bands_.size() == 1) {
        const BandInfo& band = bands_[0];
        // In GDAL's type order this range covers the 16- and 32-bit integer types and both float
        // types, but not Byte.
        const bool elevations = band.dataType >= GDT_UInt16 && band.dataType <= GDT_Float64;
        if (band.interpretation == GCI_GrayIndex) {
            // A grey byte band is read as an image, not as elevations.
            if (band.dataType == GDT_Byte)
                return GreyColor;
            return elevations ? HeightMap : Unsupported;
        }
        // SRTM .hgt, Erdas .img and many other DEM formats leave their single band undefined.
        if (band.interpretation == GCI_Undefined)
            return elevations ? HeightMap : Unsupported;
        return band.interpretation == GCI_PaletteIndex ? PaletteColor : Unsupported;
    }
    // Every band's interpretation must be among the allowed ones.
    auto all = [this](std::initializer_list<GDALColorInterp> allowed) {
        return std::all_of(bands_.begin(), bands_.end(), [&](const BandInfo& b) {
            return std::find(allowed.begin(), allowed.end(), b.interpretation) != allowed.end();
        });
    };
    if (bands_.size() == 3 && all({GCI_RedBand, GCI_GreenBand, GCI_BlueBand}))
        return RgbColor;
    // An alpha band is accepted, but load reads only red, green and blue.
    if (bands_.size() == 4 && all({GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand}))
        return RgbColor;
    return Unsupported;
}

// Returns GDAL's 1-based band number, or 0 when no band has that interpretation.
int DataSet::FindBand(GDALColorInterp interpretation) const
{
    for (std::size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].interpretation == interpretation)
            return int(i) + 1;
    return 0;
}

std::optional<float> DataSet::Float32NoData() const
{
    if (bands_.empty() || !bands_[0].noData)
        return std::nullopt;
    float value = 0.0f;
    // The double no-data value is converted as GDAL would store it in a Float32 read, so it
    // compares equal to samples loaded as float.
    GDALCopyWords(&*bands_[0].noData, GDT_Float64, 0, &value, GDT_Float32, 0, 1);
    return value;
}

void DataSet::ReadBand(int band, void* buffer, int width, int height, GDALDataType type, std::int64_t pixelSpacing,
                       std::int64_t lineSpacing) const
{
    GDALRasterBand* rasterBand = static_cast<GDALDataset*>(dataset_.get())->GetRasterBand(band);
    if (!rasterBand)
        throw Error("GDAL, raster band not found");
    // Reads the top-left width × height window at full resolution. Both spacings are in bytes,
    // which lets the caller interleave channels or pad rows.
    if (rasterBand->RasterIO(GF_Read, 0, 0, width, height, buffer, width, height, type, GSpacing(pixelSpacing),
                             GSpacing(lineSpacing), nullptr) != CE_None)
        throw Error("GDAL, load, RasterIO failed");
}

void DataSet::load(void* buffer, std::size_t bufferBytes, int width, int height, int pixelType, int interpretation,
                   std::int64_t lineSpacing) const
{
    const GDALDataType type = PixelTypeToGDALDataType(pixelType);
    const std::int64_t size = GDALDataTypeSize(type);
    // Example buffer check: RGB bytes with width 4 and height 3 need lineSpacing ≥ 12 and at least
    // 12·2 + 12 = 36 bytes when lineSpacing is 12.
    const int samplesPerPixel = interpretation == HeightMap ? 1 : 3;
    // RasterIO writes wherever the spacings point: the buffer must hold every row.
    if (width <= 0 || height <= 0 || width > width_ || height > height_ ||
        lineSpacing < std::int64_t(width) * samplesPerPixel * size ||
        std::uint64_t(lineSpacing) * std::uint64_t(height - 1) + std::uint64_t(width) * samplesPerPixel * size >
            bufferBytes)
        throw Error("GDAL, load, incorrect raster size");
    auto* bytes = static_cast<std::uint8_t*>(buffer);

    if (interpretation == HeightMap) {
        if (bands_.size() != 1)
            throw Error("GDAL, load, incorrect raster size for HEIGHTMAP interpretation");
        // A height map is one band read straight into the buffer, one sample apart.
        ReadBand(1, buffer, width, height, type, size, lineSpacing);
        return;
    }
    if (interpretation != RgbColor)
        throw Error("GDAL, load, unsupported interpretation");

    // Each colour band is found by interpretation and written at byte offset k·size with a pixel
    // spacing of 3·size, so red, green and blue end up interleaved in each pixel.
    if (bands_.size() >= 2) {
        const GDALColorInterp channels[3] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
        for (int k = 0; k < 3; ++k) {
            const int band = FindBand(channels[k]);
            ReadBand(band, bytes + k * size, width, height, type, 3 * size, lineSpacing);
        }
        return;
    }
    const int own = GetInterpretation();
    // A single band expands only to byte output, and only when it is grey or palette.
    if (bands_.size() != 1 || (own != PaletteColor && own != GreyColor) || type != GDT_Byte)
        throw Error("GDAL, load, unsupported interpretation");

    // Indices (or grey levels) go into a buffer of their own, then expand to red, green, blue.
    const GDALDataType bandType = bands_[0].dataType;
    const int bandSize = GDALDataTypeSize(bandType);
    RasterBuffer<std::uint8_t> indices;
    indices.Allocate(width, height, bandSize);
    // The band is read in its own type into tightly packed rows, whatever the caller's
    // lineSpacing.
    ReadBand(1, indices.samples.data(), width, height, bandType, bandSize, std::int64_t(width) * bandSize);

    GDALColorTable* table = nullptr;
    if (own == PaletteColor) {
        table = static_cast<GDALDataset*>(dataset_.get())->GetRasterBand(1)->GetColorTable();
        if (!table)
            throw Error("GDAL: cannot get color entry");
    }
    // The mask keeps the low 8·bandSize bits, for example 0xFFFF for a 2-byte band.
    const std::uint64_t mask = bandSize >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bandSize)) - 1;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const std::uint8_t* at = indices.samples.data() + (std::size_t(row) * std::size_t(width) + std::size_t(col)) * std::size_t(bandSize);
            std::uint64_t index = 0;
            // Builds the index with the lowest-addressed byte as the lowest byte. For example,
            // bytes 0x2C 0x01 give 300.
            for (int b = 0; b < std::min(bandSize, 8); ++b)
                index |= std::uint64_t(at[b]) << (8 * b);
            index &= mask;
            // The output pixel sits at row·lineSpacing + col·3 bytes.
            std::uint8_t* out = bytes + std::size_t(row) * std::size_t(lineSpacing) + std::size_t(col) * 3u;
            if (!table) {
                // A grey level is copied unchanged to all three channels.
                out[0] = out[1] = out[2] = std::uint8_t(index);
                continue;
            }
            GDALColorEntry entry;
            // An index beyond int range, or one with no entry in the table, throws.
            if (index > std::uint64_t(INT32_MAX) || !table->GetColorEntryAsRGB(int(index), &entry))
                throw Error("GDAL: cannot get color entry");
            // Table components are clamped to 0–255 before narrowing to bytes.
            out[0] = std::uint8_t(std::clamp<int>(entry.c1, 0, 255));
            out[1] = std::uint8_t(std::clamp<int>(entry.c2, 0, 255));
            out[2] = std::uint8_t(std::clamp<int>(entry.c3, 0, 255));
        }
}

} // namespace gdal
