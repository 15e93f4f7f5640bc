#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace logger {

class RecordSet;

// Resamples one variable of a record set onto consecutive time bins: per bin the minimum,
// maximum and time-weighted mean of the samples taken as a polyline, interpolated
// linearly at both bin edges. Reads the filtered records; the set must outlive the
// interpolator and must not change while it is used. Steps must come with increasing x.
// Interpolators on several threads may read one set at once when its time index has been
// looked up before (GetTimeIndex gave an index).
class Interpolator {
public:
    struct Bin {
        double min;
        double max;
        double mean;
    };

    // binCount bins of equal width over [t0, t1]; with binCount 0 the caller steps it
    // through Seek and Step.
    Interpolator(const RecordSet& set, int variable, double t0, double t1, unsigned binCount);

    // Restarts at time x: the next Step covers (x, ...].
    void Seek(double x);
    // The bin (end of the previous step, x].
    Bin Step(double x);
    // The time of the first sample after x, or NaN when there is none.
    double NextSampleTime(double x) const;
    // Appends the valid values of [a, b] in time order; times becomes (first, last) of them,
    // and is left as it was when there is none. Does not move the interpolator.
    void CollectValues(double a, double b, std::vector<double>& values, std::pair<double, double>& times) const;
    // Maps every bin's values from [u, v] onto [p, q]; returns the number of bins.
    std::size_t Rescale(double p, double q, double u, double v);

    const std::vector<Bin>& Bins() const { return bins_; }

private:
    int variable_;
    const RecordSet* set_;
    int timeIndex_;
    std::vector<Bin> bins_;
    std::size_t cursor_ = 0;
    double lastX_ = 0.0;
    bool hasPrev_ = false;
    double prevTime_;
    double prevValue_;
};

}  // namespace logger
