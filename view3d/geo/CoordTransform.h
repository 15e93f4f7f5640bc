#pragma once

#include <memory>
#include <utility>

class OGRCoordinateTransformation;
class OGRSpatialReference;

namespace gdal {

// One coordinate transformation with a fallback for points that do not transform: the
// midpoint of a symmetric pair of neighbours at growing distances (step, 2 step, ... below
// 100, in the source's units) stands in for the point.
class CoordTransform {
public:
    // Empty when GDAL can make no transformation between the two.
    static std::shared_ptr<CoordTransform> Create(const OGRSpatialReference& source,
                                                  const OGRSpatialReference& target, double step);

    // The transformed point; gdal::Error "GDAL geoToWGS84 failed" when neither it nor any
    // neighbour pair transforms.
    std::pair<double, double> Transform(double x, double y) const;

    CoordTransform(std::shared_ptr<OGRCoordinateTransformation> transformation, double step);

private:
    bool TransformPair(double x1, double y1, double x2, double y2, std::pair<double, double>& mid) const;

    std::shared_ptr<OGRCoordinateTransformation> transformation_;
    double step_;
};

} // namespace gdal
