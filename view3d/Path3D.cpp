/*
 * Turns a filtered flight log into a coloured ribbon in the view's local frame. Attach clears the
 * old state and calls Build. If no one has fixed the shared GeoReference yet, Build fixes it from
 * the log's latitude and longitude range. It then converts each record that has a position into
 * local metres, drops points closer than 1 m to the last kept one, and writes two vertices per
 * point, one to each side of the track. Render3D draws the part between shownLower and shownUpper.
 * GetPositionAt gives a position along the kept points and the direction of the track there.
 */
#include "view3d/Path3D.h"

#include "core/Color.h"
#include "core/Interpolator.h"
#include "core/RecordSet.h"
#include "view3d/geo/GeodeticToECEF.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace view3d {

namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// v / |v|, or nothing for a vector of length 0 (or NaN), which has no direction.
std::optional<Vector3> Normalised(const Vector3& v)
{
    const double length = Length(v);
    if (!(length > 0.0) || !std::isfinite(length))
        return std::nullopt;
    return Vector3{v.x / length, v.y / length, v.z / length};
}

} // namespace

std::uint32_t Path3D::ColorOf(double value, double lo, double hi)
{
    // Equal quantiles (a constant variable) leave no spread to divide by: a value at them takes
    // the middle of the scale, and one beyond them the end it lies beyond, as with a spread.
    double f;
    if (hi > lo)
        f = std::clamp((value - lo) / (hi - lo), 0.0, 1.0);
    else
        f = value < lo ? 0.0 : value > hi ? 1.0 : 0.5;
    // f = 0 gives hue 265, f = 1 gives -70, which wraps to 290, and f = 0.5 gives 97.5.
    double hue = 335.0 * (1.0 - f) - 70.0;
    while (hue < 0.0)
        hue += 360.0;
    hue = std::fmod(hue, 360.0);
    return HsvToArgb(hue, 1.0, 1.0, 255);
}

void Path3D::Attach(const logger::RecordSet* set, std::shared_ptr<GeoReference> geoReference, int color, int pitch,
                    int altitude, double lower, double upper)
{
    Clear();
    recordSet = set;
    reference = std::move(geoReference);
    colorVariable = color;
    pitchMode = pitch;
    altitudeVariable = altitude;
    lowerFraction = lower;
    upperFraction = upper;
    Build();
}

void Path3D::Clear()
{
    vertices.reset();
    reference.reset();
    recordSet = nullptr;
    vertexCount = 0;
    pitchMode = 0;
    altitudeVariable = -1;
    latitudeIndex = longitudeIndex = -1;
    accelIndex[0] = accelIndex[1] = accelIndex[2] = -1;
    points.clear();
}

void Path3D::Build()
{
    if (!recordSet || !reference)
        return;
    const logger::RecordSet& set = *recordSet;
    latitudeIndex = set.GetVariableIndex(latitudeName);
    longitudeIndex = set.GetVariableIndex(longitudeName);
    accelIndex[0] = set.GetVariableIndex("AcelX");
    accelIndex[1] = set.GetVariableIndex("AcelY");
    accelIndex[2] = set.GetVariableIndex("AcelZ");
    const std::vector<logger::Record>& records = set.Filtered();
    if (records.empty() || latitudeIndex == -1 || longitudeIndex == -1)
        return;

    if (!reference->set) {
        const auto latitude = set.GetScalarStats(latitudeIndex);
        const auto longitude = set.GetScalarStats(longitudeIndex);
        double height = 0.0;
        if (altitudeVariable != -1) {
            const auto altitude = set.GetScalarStats(altitudeVariable);
            if (altitude->count > 0)
                height = altitude->min;
        }
        if (latitude->count == 0 || longitude->count == 0)
            return;
        // The origin is the centre of the latitude and longitude box, at the lowest logged
        // altitude (0 without an altitude variable).
        reference->SetOrigin(GeodeticToECEF((longitude->min + longitude->max) / 2.0,
                                            (latitude->min + latitude->max) / 2.0, height));
    }

    points.clear();
    const int timeIndex = set.GetTimeIndex();
    // A record with no time value uses its index as its time.
    auto timeOf = [&](std::size_t i) {
        double t = double(i);
        records[i].GetValue(timeIndex, t);
        return t;
    };
    std::optional<logger::Interpolator> resampler;
    // With a time column, the altitude comes from the interpolator stepped forward through time. A
    // non-finite mean leaves the point at height 0.
    if (altitudeVariable != -1 && timeIndex != -1) {
        resampler.emplace(set, altitudeVariable, 0.0, 0.0, 0u);
        resampler->Seek(timeOf(0));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        double latitude = 0.0, longitude = 0.0;
        if (!records[i].GetValue(latitudeIndex, latitude) || !records[i].GetValue(longitudeIndex, longitude))
            continue;
        const double t = timeOf(i);
        double h = 0.0;
        if (resampler) {
            const double mean = resampler->Step(t).mean;
            if (std::isfinite(mean))
                h = mean;
        } else if (altitudeVariable != -1) {
            records[i].GetValue(altitudeVariable, h);
        }
        const Vector3 local = reference->Local(GeodeticToECEF(longitude, latitude, h));
        // Points less than 1 m from the last kept point are dropped, so an aircraft standing still
        // adds no vertices.
        if (!points.empty() && Length(Sub(local, points.back().position)) < 1.0)
            continue;
        points.push_back({local, int(i), t});
    }
    // The ribbon needs at least two points, since the first point's direction comes from the
    // segment to the second.
    if (points.size() < 2)
        return;

    double lo = 0.0, hi = 0.0;
    if (colorVariable != -1) {
        const auto stats = set.GetScalarStats(colorVariable);
        lo = stats->distribution.Quantile(lowerFraction);
        hi = stats->distribution.Quantile(upperFraction);
    }
    auto buffer = std::make_shared<platform::render::VertexBuffer>(platform::render::VertexFormat::PositionColor,
                                                                   int(points.size() * 2));
    std::uint32_t color = grey;
    // Where the side has no direction (a vertical segment lying flat, a zero accelerometer
    // vector) the previous side stands in, so no NaN vertex reaches the ribbon.
    Vector3 side{1.0, 0.0, 0.0};
    Vector3 direction{0.0, 0.0, 1.0};
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Vector3& p = points[k].position;
        // The first point borrows the first segment's direction; a point on a zero-length segment
        // keeps the previous direction.
        const Vector3 segment = k == 0 ? Sub(points[1].position, points[0].position) : Sub(p, points[k - 1].position);
        if (auto d = Normalised(segment))
            direction = *d;
        Vector3 up{0.0, 1.0, 0.0};
        // Mode 1 takes the track's horizontal perpendicular as up, so the side comes out vertical
        // and the ribbon stands upright: for direction +z, up is +x and side is +y. Mode 2 uses
        // the accelerometer vector when all three axes have values.
        if (pitchMode == 1) {
            up = {direction.z, 0.0, -direction.x};
        } else if (pitchMode == 2) {
            const logger::Record& record = records[std::size_t(points[k].record)];
            Vector3 a;
            if (record.GetValue(accelIndex[0], a.x) && record.GetValue(accelIndex[1], a.y) &&
                record.GetValue(accelIndex[2], a.z))
                up = a;
        }
        if (auto s = Normalised(Cross(direction, up)))
            side = *s;
        // A record with no colour value keeps the previous point's colour, or grey before the
        // first coloured point.
        double value = 0.0;
        if (colorVariable != -1 && records[std::size_t(points[k].record)].GetValue(colorVariable, value))
            color = ColorOf(value, lo, hi);
        // Each point takes 32 bytes: the vertex at p - halfWidth·side, then 16 bytes later the one
        // at p + halfWidth·side.
        std::uint8_t* at = buffer->Data() + k * 32;
        platform::render::WritePositionColor(at, float(p.x - halfWidth * side.x), float(p.y - halfWidth * side.y),
                                             float(p.z - halfWidth * side.z), color);
        platform::render::WritePositionColor(at + 16, float(p.x + halfWidth * side.x),
                                             float(p.y + halfWidth * side.y), float(p.z + halfWidth * side.z), color);
    }
    buffer->Touch();
    vertices = std::move(buffer);
    vertexCount = int(points.size() * 2);
}

void Path3D::Render3D()
{
    if (!vertices || !device)
        return;
    device->SetTexture(nullptr);
    device->SetAmbientSource(platform::render::ColorSource::VertexColor);
    device->SetLighting(false);
    const int n = vertexCount;
    if (n < 3)
        return;
    const double lower = std::clamp(shownLower, 0.0, 1.0);
    const double upper = std::clamp(shownUpper, 0.0, 1.0);
    // Two vertices per point give n - 2 strip triangles, and the shown fractions pick a range of
    // them. With n = 102, fractions 0.25 and 0.75 give a = 25 and b = 75, so 50 primitives are
    // drawn starting at vertex 25.
    const int a = int(lower * (n - 2));
    const int b = int(upper * (n - 2));
    if (a < b)
        device->Draw(platform::render::Primitive::TriangleStrip, *vertices, a, b - a);
}

bool Path3D::GetPositionAt(double fraction, Vector3& position, Vector3& direction) const
{
    if (points.empty())
        return false;
    const int m = int(points.size());
    // A NaN fraction (from a slider without width) must not reach the index arithmetic.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // With 11 points and fraction 0.5, k = 5.
    const int k = std::clamp(int(f * (m - 1)), 0, m - 1);
    position = points[std::size_t(k)].position;
    Vector3 sum;
    // The direction sums the unit vectors of up to five segments around k (points k-2 to k+3),
    // fewer near the ends. Zero-length segments are skipped.
    for (int j = k - 2; j <= k + 2; ++j) {
        if (j < 0 || j + 1 >= m)
            continue;
        if (auto unit = Normalised(Sub(points[std::size_t(j + 1)].position, points[std::size_t(j)].position))) {
            sum.x += unit->x;
            sum.y += unit->y;
            sum.z += unit->z;
        }
    }
    // A single point (or segments that cancel) has no direction: the aircraft faces +z.
    direction = Normalised(sum).value_or(Vector3{0.0, 0.0, 1.0});
    return true;
}

} // namespace view3d
