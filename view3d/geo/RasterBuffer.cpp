#include "view3d/geo/RasterBuffer.h"

#include "view3d/geo/GdalError.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

bool FillNoDataFromNearest(RasterBuffer<float>& buffer, std::optional<float> noData)
{
    auto missing = [&](float v) { return std::isnan(v) || v == noData; };
    const std::size_t count = buffer.samples.size();
    const std::size_t holes = std::size_t(std::count_if(buffer.samples.begin(), buffer.samples.end(), missing));
    if (holes == 0)
        return true;
    if (holes == count)
        return false;
    const int w = buffer.width;
    const int h = buffer.height;
    auto index = [w](int x, int y) { return std::size_t(y) * std::size_t(w) + std::size_t(x); };

    // A distance transform in two separable passes. First, per cell, the row of the nearest
    // valid cell of its column (-1 when the column has none): a sweep down, then one up.
    std::vector<std::int32_t> nearestRow;
    std::vector<std::int32_t> sweep;
    std::vector<std::int32_t> sites;
    std::vector<double> bounds;
    try {
        nearestRow.assign(count, -1);
        sweep.assign(std::size_t(w), -1);
        sites.assign(std::size_t(w), 0);
        bounds.assign(std::size_t(w) + 1, 0.0);
    } catch (const std::bad_alloc&) {
        throw gdal::Error("GDAL, load, out of memory");
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!missing(buffer.samples[index(x, y)]))
                sweep[std::size_t(x)] = y;
            nearestRow[index(x, y)] = sweep[std::size_t(x)];
        }
    std::fill(sweep.begin(), sweep.end(), -1);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            std::int32_t& above = nearestRow[index(x, y)];
            if (above == y) {
                sweep[std::size_t(x)] = y;
                continue;
            }
            const std::int32_t below = sweep[std::size_t(x)];
            if (below != -1 && (above == -1 || below - y < y - above))
                above = below;
        }

    // Then, row by row, the lower envelope of the parabolas (x - q)^2 + dy(q)^2 over the
    // columns q that have a valid cell: the column whose cell is nearest to each x.
    // Only cells that hold noData are written, and a source is always a valid cell.
    const double infinity = std::numeric_limits<double>::infinity();
    for (int y = 0; y < h; ++y) {
        auto parabola = [&](int q) {
            const double dy = double(y - nearestRow[index(q, y)]);
            return dy * dy + double(q) * double(q);
        };
        int k = -1;
        for (int q = 0; q < w; ++q) {
            if (nearestRow[index(q, y)] < 0)
                continue;
            if (k < 0) {
                k = 0;
                sites[0] = q;
                bounds[0] = -infinity;
                bounds[1] = infinity;
                continue;
            }
            double s = 0.0;
            while (true) {
                const int p = sites[std::size_t(k)];
                s = (parabola(q) - parabola(p)) / (2.0 * double(q - p));
                if (s > bounds[std::size_t(k)])
                    break;
                --k;   // bounds[0] is -infinity, so k stays at 0 or above
            }
            ++k;
            sites[std::size_t(k)] = q;
            bounds[std::size_t(k)] = s;
            bounds[std::size_t(k) + 1] = infinity;
        }
        k = 0;
        for (int x = 0; x < w; ++x) {
            while (bounds[std::size_t(k) + 1] < double(x))
                ++k;
            float& cell = buffer.samples[index(x, y)];
            if (missing(cell)) {
                const int q = sites[std::size_t(k)];
                cell = buffer.samples[index(q, nearestRow[index(q, y)])];
            }
        }
    }
    return true;
}

template struct RasterBuffer<float>;
template struct RasterBuffer<std::uint8_t>;
