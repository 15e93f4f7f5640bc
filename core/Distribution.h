#pragma once

#include <array>
#include <vector>

namespace logger {

// The distribution of one variable's values: every sample (as a float, to keep millions
// of them small) and a cumulative 2048-bin count rebuilt lazily when samples were added.
class Distribution {
public:
    static constexpr int binCount = 2048;
    static constexpr int histogramSize = 253;  // 252 slices plus the leading 0

    // Takes a finite value; NaN and infinities are no samples and are passed over.
    void Add(double value);

    // The lower edge of the bin in which the fraction q of the samples is reached; 0 when
    // there are no samples, the value itself when all are equal. q is taken within [0, 1].
    double Quantile(double q) const;

    // Sample counts of 252 equal slices between the bins of the quantiles qLow and qHigh
    // (taken within [0, 1]); out[0] is 0. All zeros when there are no samples or all are
    // equal. qHigh below qLow gives the same slices counted backwards, as negative counts.
    void GetHistogram(std::array<double, histogramSize>& out, double qLow, double qHigh) const;

    void Reserve(std::size_t count) { samples_.reserve(count); }
    const std::vector<float>& Samples() const { return samples_; }
    double Min() const { return min_; }
    double Max() const { return max_; }

private:
    void Rebuild() const;
    // The bin of a sample, within 0 ... 2047.
    int BinOf(double sample) const;
    // The lower edge of bin k.
    double ValueOfBin(int k) const;
    // The first bin whose cumulative count reaches the fraction q of the samples.
    int FirstBinReaching(double q) const;

    std::vector<float> samples_;
    double min_ = 0.0;
    double max_ = 0.0;
    mutable std::vector<int> bins_ = std::vector<int>(binCount, 0);
    mutable bool dirty_ = false;
};

}  // namespace logger
