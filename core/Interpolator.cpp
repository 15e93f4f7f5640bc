#include "core/Interpolator.h"

#include <algorithm>
#include <cmath>

#include "core/RecordSet.h"

namespace logger {

namespace {

// A record is a sample of the polyline only when it has both a value and a time; a
// record without a time cannot be placed on it.
inline bool Sample(const Record& record, int timeIndex, int variable, double& time, double& value)
{
    return record.GetValue(variable, value) && record.GetValue(timeIndex, time);
}

}  // namespace

Interpolator::Interpolator(const RecordSet& set, int variable, double t0, double t1, unsigned binCount)
    : variable_(variable), set_(&set), timeIndex_(set.GetTimeIndex()),
      prevTime_(MissingValue), prevValue_(MissingValue)
{
    Seek(t0);
    bins_.reserve(binCount);
    for (unsigned i = 0; i < binCount; ++i)
        bins_.push_back(Step(t0 + (i + 1) * (t1 - t0) / binCount));
}

void Interpolator::Seek(double x)
{
    const std::vector<Record>& records = set_->Filtered();
    lastX_ = x;
    cursor_ = set_->LowerBound(records.size(), x);
    hasPrev_ = false;
    prevTime_ = MissingValue;
    prevValue_ = MissingValue;
    double h, g;
    for (std::size_t i = cursor_; i-- > 0;) {
        if (Sample(records[i], timeIndex_, variable_, h, g) && h < x) {
            prevTime_ = h;
            prevValue_ = g;
            hasPrev_ = true;
            return;
        }
    }
}

Interpolator::Bin Interpolator::Step(double x)
{
    const std::vector<Record>& records = set_->Filtered();
    const double b = lastX_;
    Bin bin = hasPrev_ ? Bin{prevValue_, prevValue_, prevValue_} : Bin{0.0, 0.0, 0.0};
    if (cursor_ >= records.size()) {
        lastX_ = x;
        return bin;
    }

    // The polyline runs from the left point (e, d) to each sample in turn; its right end
    // c stops at x. area is twice the integral of the polyline over (b, c].
    double e = b - (x - b);
    double d = MissingValue;
    double c = b;
    double area = 0.0;
    int segments = 0;
    for (; cursor_ < records.size(); ++cursor_) {
        double h, g;
        if (!Sample(records[cursor_], timeIndex_, variable_, h, g))
            continue;
        if (b > e) {
            // First sample of this step: the left point is the polyline's value at b.
            d = g;
            if (hasPrev_ && h != prevTime_)
                d = ((h - b) * prevValue_ + (b - prevTime_) * g) / (h - prevTime_);
            e = b;
        }
        double l = g;
        c = h;
        if (x < h) {
            c = x;
            if (h != e)
                l = ((x - e) * g + (h - x) * d) / (h - e);
        }
        if (segments == 0) {
            if (IsMissing(d)) {
                bin.min = bin.max = l;
            } else {
                bin.min = std::min(d, l);
                bin.max = std::max(d, l);
            }
        } else {
            bin.min = std::min({bin.min, d, l});
            bin.max = std::max({bin.max, d, l});
        }
        if (e < c)
            area += (l + d) * (c - e);
        if (h > x)
            break;  // beyond the bin: the next step starts from it
        prevTime_ = h;
        prevValue_ = g;
        hasPrev_ = true;
        d = l;
        e = c;
        ++segments;
    }
    bin.mean = c > b ? area / (2.0 * (c - b)) : bin.min;
    lastX_ = x;
    return bin;
}

double Interpolator::NextSampleTime(double x) const
{
    const std::vector<Record>& records = set_->Filtered();
    double h, g;
    for (std::size_t i = set_->LowerBound(records.size(), x); i < records.size(); ++i) {
        if (Sample(records[i], timeIndex_, variable_, h, g) && h > x)
            return h;
    }
    return MissingValue;
}

void Interpolator::CollectValues(double a, double b, std::vector<double>& values,
                                 std::pair<double, double>& times) const
{
    const std::vector<Record>& records = set_->Filtered();
    bool any = false;
    double c, g;
    for (std::size_t i = set_->LowerBound(records.size(), a); i < records.size(); ++i) {
        if (!Sample(records[i], timeIndex_, variable_, c, g))
            continue;
        if (c > b)
            break;
        values.push_back(g);
        if (!any)
            times.first = c;
        times.second = c;
        any = true;
    }
}

std::size_t Interpolator::Rescale(double p, double q, double u, double v)
{
    const auto map = [&](double y) { return (y - u) / (v - u) * (q - p) + p; };
    for (Bin& bin : bins_) {
        bin.min = map(bin.min);
        bin.mean = map(bin.mean);
        bin.max = map(bin.max);
    }
    return bins_.size();
}

}  // namespace logger
