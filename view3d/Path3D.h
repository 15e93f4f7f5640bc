#pragma once

#include "core/Rotation.h"
#include "view3d/DisplayComponent.h"
#include "view3d/GeoReference.h"

#include <memory>
#include <vector>

namespace logger {
class RecordSet;
}

namespace view3d {

// The GPS track of a record set as a ribbon of half width 3 m in the view's local frame:
// one point per record (closer than 1 m to the previous: dropped), two vertices per point,
// coloured by a variable between two of its quantiles. Draws the part the range slider
// selects and tells where the aircraft is at a fraction of the path.
class Path3D : public DisplayComponent {
public:
    struct Point {
        Vector3 position;
        int record = 0;     // index into the filtered records
        double time = 0.0;  // "Local time", or the record index where there is none
    };

    // The variable taken as the latitude, and the one taken as the longitude: the variable
    // catalogue describes "GLong" as the latitude and "GLati" as the longitude, and the
    // ribbon follows it (the telemetry decoder fills "GLati" from a GPS frame's first float).
    static constexpr const char* latitudeName = "GLong";
    static constexpr const char* longitudeName = "GLati";

    static constexpr double halfWidth = 3.0;
    static constexpr std::uint32_t grey = 0xFF808080;

    void Attach(const logger::RecordSet* recordSet, std::shared_ptr<GeoReference> reference, int colorVariable,
                int pitchMode, int altitudeVariable, double lowerFraction, double upperFraction);
    void Clear();
    void Build();
    void Render3D() override;

    // The position and unit direction at a fraction of the path; false without points.
    bool GetPositionAt(double fraction, Vector3& position, Vector3& direction) const;

    void SetShownRange(double lower, double upper)
    {
        shownLower = lower;
        shownUpper = upper;
    }
    const std::vector<Point>& Points() const { return points; }
    const std::shared_ptr<platform::render::VertexBuffer>& Vertices() const { return vertices; }
    int VertexCount() const { return vertexCount; }

    // The ribbon's colour of a value between the quantiles lo and hi.
    static std::uint32_t ColorOf(double value, double lo, double hi);

private:
    std::shared_ptr<platform::render::VertexBuffer> vertices;
    int colorVariable = -1;
    int altitudeVariable = -1;
    int pitchMode = 0;
    double lowerFraction = 0.05;
    double upperFraction = 0.95;
    const logger::RecordSet* recordSet = nullptr;
    std::shared_ptr<GeoReference> reference;
    int vertexCount = 0;
    double shownLower = 0.0;
    double shownUpper = 1.0;
    int latitudeIndex = -1;
    int longitudeIndex = -1;
    int accelIndex[3] = {-1, -1, -1};
    std::vector<Point> points;
};

} // namespace view3d
