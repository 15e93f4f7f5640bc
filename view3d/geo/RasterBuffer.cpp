#include "view3d/geo/RasterBuffer.h"

#include "view3d/geo/GdalError.h"

#include <algorithm>
#include <cmath>
#include <new>

template <typename T>
void RasterBuffer<T>::Allocate(int w, int h, int perPixel)
{
    if (w < 0 || h < 0 || perPixel < 1)
        throw gdal::Error("GDAL, load, incorrect raster size");
    const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(perPixel);
    if (count * sizeof(T) > maxBytes)
        throw gdal::Error("GDAL, load, raster too large");
    try {
        samples.assign(std::size_t(count), T{});
    } catch (const std::bad_alloc&) {
        samples.clear();
        throw gdal::Error("GDAL, load, out of memory");
    }
    width = w;
    height = h;
}

float SampleBilinear(const RasterBuffer<float>& buffer, double x, double y)
{
    const int w = buffer.width;
    const int h = buffer.height;
    if (w <= 0 || h <= 0 || std::isnan(x) || std::isnan(y))
        return 0.0f;
    x = std::clamp(x, 0.0, double(w - 1));
    y = std::clamp(y, 0.0, double(h - 1));
    const int x0 = int(x);
    const int y0 = int(y);
    // Only the neighbour's index is clamped: its weight stays x - x0 (y - y0), so a sample at
    // the far edge is that edge's height and not 0.
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    auto v = [&](int i, int j) { return double(buffer.samples[std::size_t(j) * std::size_t(w) + std::size_t(i)]); };
    const double lower = v(x0, y0) * (1.0 - fx) + v(x1, y0) * fx;
    const double upper = v(x0, y1) * (1.0 - fx) + v(x1, y1) * fx;
    return float(lower * (1.0 - fy) + upper * fy);
}

template struct RasterBuffer<float>;
template struct RasterBuffer<std::uint8_t>;
