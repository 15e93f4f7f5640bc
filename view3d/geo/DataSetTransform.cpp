/*
 * Builds both directions of transformation between two rasters' references and refuses the pair
 * when either direction cannot be made.
 */
#include "view3d/geo/DataSetTransform.h"

#include "view3d/geo/DataSet.h"
#include "view3d/geo/GdalError.h"

namespace gdal {

DataSetTransform::DataSetTransform(std::shared_ptr<DataSet> first, std::shared_ptr<DataSet> second)
    : first_(std::move(first))
    , second_(std::move(second))
    , firstReference_(first_->Reference())
    , secondReference_(second_->Reference())
{
    // Only these copies change, not the rasters' own references, so both transformations take and
    // give x as easting and y as northing.
    UseTraditionalAxisOrder(firstReference_);
    UseTraditionalAxisOrder(secondReference_);
    firstToSecond_ = CoordTransform::Create(firstReference_, secondReference_, 0.5);
    secondToFirst_ = CoordTransform::Create(secondReference_, firstReference_, 0.5);
    if (!firstToSecond_ || !secondToFirst_)
        throw Error("GDAL no transformation between rasters");
}

} // namespace gdal
