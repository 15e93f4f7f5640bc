#pragma once

#include "view2d/Range.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

namespace view2d {

// The numeric values are those of the ".2dt" files; the fields below stay plain ints because
// a loaded file may carry any number and the loader decides what to make of it.
enum DrawMode : int {
    ModeAverage = 0,
    ModeMin = 1,
    ModeMax = 2,
    ModeMinMax = 3,
    ModePoints = 4,
    ModeSegments = 5,
    ModeSpectrum = 6,
};

enum DomainMode : int { DomainMinMax = 0, DomainUserDefined = 1 };

enum XYSampling : int {
    SamplingNone = 0,
    SamplingXDomain = 1,
    SamplingYDomain = 2,
    SamplingXYDomain = 3,
    SamplingScreenPixel = 4,
    SamplingUserDefined = 5,
};

enum DataRange : int { DataRangeNone = 0, DataRangeAll = 1, DataRangeVisible = 2, DataRangeUserDefined = 3 };

enum SpectrumXScale : int { XScaleLinear = 0, XScaleLog = 1 };

enum TransformMode : int {
    TransformAvailableData = 0,
    TransformFixedFromHead = 1,
    TransformFixedFromTail = 2,
    TransformFixedMultiple = 3,
};

enum AxisScale : int { ScaleNone = 0, ScaleLeft = 1, ScaleRight = 2 };

constexpr bool IsTimePlotMode(int mode) { return mode >= ModeAverage && mode <= ModeMinMax; }
constexpr bool IsXYMode(int mode) { return mode == ModePoints || mode == ModeSegments; }
constexpr bool IsSpectrumMode(int mode) { return mode == ModeSpectrum; }

// One plot panel of a layout (a leaf of the layout tree).
struct DrawDesc {
    int varYIndex = -1;  // slot in the record set; never stored, resolved from varYName
    std::string varYName;
    int varXIndex = -1;  // X variable of an X-Y plot; never stored
    std::string varXName;
    int mode = ModeAverage;
    int varYDomainMode = DomainMinMax;
    boost::optional<Range<double>> yDomainUserDefined;
    int xySampling = SamplingNone;
    double xyUserSampling = 0.0;      // seconds, for SamplingUserDefined
    boost::optional<double> xyAxisRatio;  // empty: stretch
    int dataRange = DataRangeNone;
    Range<double> dataRangeUserDefined{0.0, 0.0};  // seconds of "Local time"
    Range<double> spectrumYRangeDb{-80.0, 0.0};
    int spectrumXScale = XScaleLinear;
    int spectrumTransformMode = TransformAvailableData;
    int spectrumTransformSize = 0;
    std::uint32_t color = 0x00FFFFFF;  // 0x00BBGGRR
    int thickness = 1;                 // pixels
    int scale = ScaleNone;             // side of the value axis

    friend bool operator==(const DrawDesc&, const DrawDesc&) = default;
};

// Labels of the layout editor, UTF-8. They test the indexes, not the names: a name whose
// variable the record set does not have reads "[none]".
std::string XVariableLabel(const DrawDesc& desc);
std::string YVariableLabel(const DrawDesc& desc);
std::string LeafLabel(const DrawDesc& desc);

}  // namespace view2d
