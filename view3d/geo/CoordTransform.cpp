/*
 * Creates one OGR transformation, hands it to a shared owner that frees it through DestroyCT, and
 * transforms single points, falling back to symmetric neighbour pairs when the point itself fails.
 */
#include "view3d/geo/CoordTransform.h"

#include "view3d/geo/GdalError.h"

#include <ogr_spatialref.h>

namespace gdal {

std::shared_ptr<CoordTransform> CoordTransform::Create(const OGRSpatialReference& source,
                                                       const OGRSpatialReference& target, double step)
{
    OGRCoordinateTransformation* raw = OGRCreateCoordinateTransformation(&source, &target);
    if (!raw)
        return {};
    // OGR transformations are freed with DestroyCT, not delete, so the shared owner carries that
    // deleter.
    std::shared_ptr<OGRCoordinateTransformation> owned(raw, [](OGRCoordinateTransformation* t) {
        OGRCoordinateTransformation::DestroyCT(t);
    });
    return std::make_shared<CoordTransform>(std::move(owned), step);
}

CoordTransform::CoordTransform(std::shared_ptr<OGRCoordinateTransformation> transformation, double step)
    : transformation_(std::move(transformation))
    , step_(step)
{
}

bool CoordTransform::TransformPair(double x1, double y1, double x2, double y2, std::pair<double, double>& mid) const
{
    double xs[2] = {x1, x2};
    double ys[2] = {y1, y2};
    int ok[2] = {0, 0};
    // Both points go through one call, and the pair counts only when each of them succeeds.
    if (!transformation_->Transform(2, xs, ys, nullptr, ok) || !ok[0] || !ok[1])
        return false;
    mid = {(xs[0] + xs[1]) / 2.0, (ys[0] + ys[1]) / 2.0};
    return true;
}

std::pair<double, double> CoordTransform::Transform(double x, double y) const
{
    double tx = x, ty = y;
    int ok = 0;
    if (transformation_->Transform(1, &tx, &ty, nullptr, &ok) && ok)
        return {tx, ty};
    std::pair<double, double> mid;
    // A step of 0 or below would never end the search.
    if (step_ > 0.0)
        for (double s = step_; s < 100.0; s += step_) {
            // With the step of 0.5 used by DataSet, this tries s = 0.5, 1.0, … 99.5 (199
            // distances), horizontal pair first. For x = 10 the first pair is 10.5 and 9.5, and
            // the midpoint of their two images is returned.
            if (TransformPair(x + s, y, x - s, y, mid) || TransformPair(x, y + s, x, y - s, mid))
                return mid;
        }
    // Also reached at once when the step is 0 or negative.
    throw Error("GDAL geoToWGS84 failed");
}

} // namespace gdal
