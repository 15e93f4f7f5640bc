#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The samples of a raster in memory, row after row, each row left to right.
template <typename T>
struct RasterBuffer {
    int width = 0;
    int height = 0;
    std::vector<T> samples;

    // The largest buffer the terrain allocates; a larger raster is refused with a message
    // instead of exhausting memory (or, with 32-bit sizes, silently wrapping).
    static constexpr std::uint64_t maxBytes = std::uint64_t(2) << 30;

    // width x height samples of `perPixel` T each, zeroed. gdal::Error when the size is
    // negative, over maxBytes, or cannot be allocated.
    void Allocate(int w, int h, int perPixel = 1);
    std::size_t RowStride(int perPixel = 1) const { return std::size_t(width) * std::size_t(perPixel); }
    std::size_t ByteSize() const { return samples.size() * sizeof(T); }
};

// The height at continuous pixel position (x, y) of a one-float-per-pixel buffer: bilinear
// between the four neighbours, the position clamped into the raster; at the last column
// or row the missing neighbour is that column or row itself. 0 for an empty buffer.
float SampleBilinear(const RasterBuffer<float>& buffer, double x, double y);

// Gives every cell holding noData, and every NaN cell whatever noData is, the value of the
// nearest cell that holds a number other than noData (Euclidean distance in pixels; of
// equally near cells any one). False, with nothing changed, when no cell holds one.
// gdal::Error when the memory for the search cannot be had.
bool FillNoDataFromNearest(RasterBuffer<float>& buffer, std::optional<float> noData);

extern template struct RasterBuffer<float>;
extern template struct RasterBuffer<std::uint8_t>;
