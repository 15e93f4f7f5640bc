/*
 * Computes the power spectrum of one variable over a chosen time range, in one of four transform
 * modes, and resamples such a spectrum for drawing. ComputeSpectrum collects the variable's
 * values, derives the Nyquist frequency from their mean spacing, fills a transform taken from the
 * cache and reads its power back. SpectrumSampler walks a spectrum as a piecewise-linear curve in
 * the bin index, and its queries must come with non-decreasing x.
 */
#include "view2d/Spectrum.h"

#include "core/Interpolator.h"
#include "core/RecordSet.h"
#include "view2d/DrawDesc.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace view2d {

namespace {

// Copies count values from first into the transform and pads it with the last one copied.
void Fill(fftw3::TransformR2C1D& transform, const double* first, std::size_t count)
{
    // Padding with the last value instead of zero keeps a short block from ending in a step.
    double* real = transform.real();
    const std::size_t n = static_cast<std::size_t>(transform.size());
    std::copy_n(first, count, real);
    std::fill(real + count, real + n, count > 0 ? first[count - 1] : 0.0);
}

std::vector<double> Power(fftw3::TransformR2C1D& transform)
{
    // Only the first count entries of real() hold power after the call, so only those are
    // returned.
    const int count = transform.ExecutePower();
    return std::vector<double>(transform.real(), transform.real() + count);
}

} // namespace

Spectrum ComputeSpectrum(const logger::RecordSet& set, const ViewState& state, const DrawDesc& desc,
                         fftw3::TransformCache& cache)
{
    Range<double> range = state.timeWindow;
    // The time window is the default; DataRangeAll takes the whole data span, and
    // DataRangeUserDefined takes the layout's own range.
    if (desc.dataRange == DataRangeAll)
        range = state.dataSpan;
    else if (desc.dataRange == DataRangeUserDefined)
        range = desc.dataRangeUserDefined;

    std::vector<double> values;
    std::pair<double, double> times{0.0, 0.0};
    logger::Interpolator(set, desc.varYIndex, range.start, range.start, 0)
        .CollectValues(range.start, range.stop, values, times);
    const std::size_t c = values.size();
    // One value has no spacing and so no frequency scale.
    if (c < 2)
        return {};
    // Example: 11 values from t = 0 to t = 1 give a mean step of 0.1 and a Nyquist frequency of 5.
    const double meanStep = (times.second - times.first) / static_cast<double>(c - 1);
    if (!(meanStep > 0) || !std::isfinite(meanStep))
        return {};

    Spectrum result;
    result.nyquist = 1.0 / (2.0 * meanStep);
    const int mode = desc.spectrumTransformMode;
    const std::size_t n = static_cast<std::size_t>(std::max(desc.spectrumTransformSize, 0));
    if (mode == TransformAvailableData) {
        // The transform size is capped at INT_MAX because the cache takes an int.
        auto transform = cache.Get(static_cast<int>(std::min<std::size_t>(c, INT_MAX)));
        Fill(*transform, values.data(), static_cast<std::size_t>(transform->size()));
        result.power = Power(*transform);
        result.size = static_cast<std::size_t>(transform->size());
        return result;
    }
    // A size read from a file may be anything; below 2 there is no spectrum, and mode 3
    // would never advance with 0.
    if (n < 2 || mode < TransformFixedFromHead || mode > TransformFixedMultiple)
        return {};
    auto transform = cache.Get(static_cast<int>(n));
    result.size = n;
    if (mode == TransformFixedFromHead) {
        Fill(*transform, values.data(), std::min(c, n));
    } else if (mode == TransformFixedFromTail) {
        // Fewer than n values means the tail starts at 0 and is padded like the head.
        const std::size_t start = c > n ? c - n : 0;
        Fill(*transform, values.data() + start, std::min(c - start, n));
    } else {
        std::size_t blocks = 0;
        // Example: c = 10 and n = 4 give blocks at 0, 4 and 8, where the last copies 2 values and
        // pads 2, so the sum is divided by 3.
        for (std::size_t start = 0; start < c; start += n) {
            Fill(*transform, values.data() + start, std::min(c - start, n));
            const std::vector<double> power = Power(*transform);
            if (result.power.empty())
                result.power.assign(power.size(), 0.0);
            for (std::size_t k = 0; k < power.size(); ++k)
                result.power[k] += power[k];
            ++blocks;
        }
        for (double& p : result.power)
            p /= static_cast<double>(blocks);
        return result;
    }
    result.power = Power(*transform);
    return result;
}

// values must not be empty, since front() is read.
SpectrumSampler::SpectrumSampler(const std::vector<double>& values)
    : values_(values), prevValue_(values.front())
{
}

SpectrumSampler::Sample SpectrumSampler::Query(double x)
{
    // The walk is clamped to the last bin, and it never goes back before position_.
    const double last = static_cast<double>(values_.size() - 1);
    const double start = position_;
    const double end = std::max(start, std::min(x, last));
    // The curve at the start, between the previous point and the next unread one.
    double value = prevValue_;
    if (next_ < values_.size() && static_cast<double>(next_) > prevX_)
        value = prevValue_ + (values_[next_] - prevValue_) * (start - prevX_) / (static_cast<double>(next_) - prevX_);

    double pos = start;
    double area = 0.0;
    bool any = false;
    double lo = value, hi = value;
    const auto close = [&](double at, double v) {
        area += (at - pos) * (value + v) / 2.0;
        // lo and hi cover only the points closed here, which are each bin passed and the end, so
        // they stay at the start value when nothing is closed.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
        pos = at;
        value = v;
    };
    while (next_ < values_.size() && static_cast<double>(next_) <= end) {
        close(static_cast<double>(next_), values_[next_]);
        prevX_ = static_cast<double>(next_);
        prevValue_ = values_[next_];
        ++next_;
    }
    // Example: values {0, 2, 4} with prevX_ 0, next_ 1, position_ 0.5 and a query at 1.5 give a
    // start value of 1, then areas 0.75 and 1.25 over a length of 1. That yields lo 2, hi 3 and
    // mean 2.
    if (end > pos && next_ < values_.size()) {
        const double v =
            prevValue_ + (values_[next_] - prevValue_) * (end - prevX_) / (static_cast<double>(next_) - prevX_);
        close(end, v);
    }
    position_ = std::max(position_, x);
    const double length = pos - start;
    // A zero-length step has no area to average, so its mean is lo.
    return {lo, hi, length > 0 ? area / length : lo};
}

} // namespace view2d
