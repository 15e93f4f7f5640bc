#pragma once

#include "view3d/geo/CoordTransform.h"

#include <ogr_spatialref.h>

#include <memory>

namespace gdal {

class DataSet;

// Two rasters and the transformations between their references (the terrain puts the
// colour map first and the elevation map second).
class DataSetTransform {
public:
    // gdal::Error "GDAL no transformation between rasters" when either direction cannot be
    // made: an empty transformation would only fail later, at the first point.
    DataSetTransform(std::shared_ptr<DataSet> first, std::shared_ptr<DataSet> second);

    const CoordTransform& FirstToSecond() const { return *firstToSecond_; }
    const CoordTransform& SecondToFirst() const { return *secondToFirst_; }

private:
    std::shared_ptr<DataSet> first_;
    std::shared_ptr<DataSet> second_;
    OGRSpatialReference firstReference_;
    OGRSpatialReference secondReference_;
    std::shared_ptr<CoordTransform> firstToSecond_;
    std::shared_ptr<CoordTransform> secondToFirst_;
};

} // namespace gdal
