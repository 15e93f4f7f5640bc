#include "core/Distribution.h"

#include <algorithm>
#include <cmath>

namespace logger {

namespace {

constexpr int lastBin = Distribution::binCount - 1;

double ClampFraction(double q)
{
    // Also maps NaN to 0.
    if (!(q > 0.0))
        return 0.0;
    return std::min(q, 1.0);
}

}  // namespace

void Distribution::Add(double value)
{
    // NaN has no bin, and an infinite end leaves every other sample without a position.
    if (!std::isfinite(value))
        return;
    if (samples_.empty()) {
        min_ = value;
        max_ = value;
    } else {
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }
    samples_.push_back(static_cast<float>(value));
    dirty_ = true;
}

void Distribution::Rebuild() const
{
    if (!dirty_)
        return;
    std::fill(bins_.begin(), bins_.end(), 0);
    dirty_ = false;
    if (samples_.empty() || max_ == min_)
        return;
    for (const float s : samples_)
        bins_[BinOf(s)] += 1;
    for (int k = 1; k < binCount; ++k)
        bins_[k] += bins_[k - 1];
}

int Distribution::BinOf(double sample) const
{
    const double range = max_ - min_;
    double k;
    if (std::isfinite(range)) {
        k = std::trunc((sample - min_) * lastBin / range);
    } else {
        // Ends so far apart that their distance is no double: the same position taken in
        // halves. A float sample of a huge double is infinite and lands in an end bin.
        k = std::trunc((sample / 2 - min_ / 2) / (max_ / 2 - min_ / 2) * lastBin);
    }
    // A sample narrowed to float may lie a little outside [min, max].
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(lastBin)));
}

double Distribution::ValueOfBin(int k) const
{
    const double fraction = static_cast<double>(k) / lastBin;
    const double range = max_ - min_;
    if (std::isfinite(range))
        return min_ + fraction * range;
    if (k == 0)
        return min_;
    if (k == lastBin)
        return max_;
    const double half = max_ / 2 - min_ / 2;
    return min_ + fraction * half + fraction * half;
}

int Distribution::FirstBinReaching(double q) const
{
    const auto target = static_cast<int>(std::trunc(static_cast<double>(samples_.size()) * ClampFraction(q)));
    const auto found = std::lower_bound(bins_.begin(), bins_.end(), target);
    return std::min(static_cast<int>(found - bins_.begin()), lastBin);
}

double Distribution::Quantile(double q) const
{
    if (samples_.empty())
        return 0.0;
    // Without a spread the bins stay empty, but every fraction of the samples is that value.
    if (max_ == min_)
        return min_;
    Rebuild();
    return ValueOfBin(FirstBinReaching(q));
}

void Distribution::GetHistogram(std::array<double, histogramSize>& out, double qLow, double qHigh) const
{
    out.fill(0.0);
    // Without a spread every bin stays empty and no quantile bin exists to start from.
    if (samples_.empty() || max_ == min_)
        return;
    Rebuild();
    const int lo = FirstBinReaching(qLow);
    const int span = FirstBinReaching(qHigh) - lo;
    constexpr int slices = histogramSize - 1;
    int previous = lo;
    for (int i = 1; i <= slices; ++i) {
        const int b = lo + static_cast<int>(std::floor(static_cast<double>(i) * span / slices));
        out[i] = bins_[b] - bins_[previous];
        previous = b;
    }
}

}  // namespace logger
