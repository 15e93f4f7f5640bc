#pragma once

#include <vector>

namespace logger {
class RecordSet;
}
namespace fftw3 {
class TransformCache;
}

namespace view2d {

struct DrawDesc;
class ViewState;

struct Spectrum {
    std::vector<double> power;  // n/2 + 1 values of |X_k|^2 / n^2, or empty
    double nyquist = 0.0;       // Hz
    std::size_t size = 0;       // n, the transform size: bin k lies at k * 2 * nyquist / n
};

// The power spectrum of the description's Y variable over its data range (all data, the
// user's range, else the visible window), sized and combined by its transform mode.
// Fewer than two values, values without a time step, a transform mode outside 0 to 3 or a
// fixed size below 2 give an empty spectrum.
Spectrum ComputeSpectrum(const logger::RecordSet& set, const ViewState& state, const DrawDesc& desc,
                         fftw3::TransformCache& cache);

// Resamples values at integer positions 0 ... n-1, taken as a piecewise-linear curve, onto
// increasing query positions: each query covers [previous position, x].
class SpectrumSampler {
public:
    struct Sample {
        double min;
        double max;
        double mean;
    };

    // values must not be empty and must outlive the sampler.
    explicit SpectrumSampler(const std::vector<double>& values);
    Sample Query(double x);

private:
    const std::vector<double>& values_;
    double position_ = 0.0;
    std::size_t next_ = 0;
    double prevX_ = 0.0;
    double prevValue_;
};

} // namespace view2d
