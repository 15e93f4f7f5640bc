#pragma once

#include "config/SettingsTree.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include <complex>
#include <cstdint>
#include <memory>

typedef struct fftw_plan_s* fftw_plan;

namespace fftw3 {

// Owns one FFTW plan.
class Plan {
public:
    explicit Plan(fftw_plan plan) : plan_(plan) {}
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    fftw_plan get() const { return plan_; }

private:
    fftw_plan plan_;
};

// One real-to-complex transform of size n with its aligned buffers. The real buffer is the
// input and, after ExecutePower, holds the n/2 + 1 power values.
class TransformR2C1D {
public:
    // n >= 1.
    explicit TransformR2C1D(int n);
    ~TransformR2C1D();
    TransformR2C1D(const TransformR2C1D&) = delete;
    TransformR2C1D& operator=(const TransformR2C1D&) = delete;

    int size() const { return n_; }
    double* real() const { return real_.get(); }
    // Runs the plan and writes P_k = |X_k|^2 / n^2 into real()[k]; returns n/2 + 1.
    int ExecutePower();

    // What a transform of size n counts against the cache's byte limit.
    static std::int64_t BytesOf(int n) { return 16 * static_cast<std::int64_t>(n); }

private:
    struct Free {
        void operator()(void* p) const;
    };
    int n_;
    std::unique_ptr<double, Free> real_;
    std::unique_ptr<std::complex<double>, Free> complex_;
    std::unique_ptr<Plan> plan_;
};

// The application's FFT plans by size, most recently used first, bounded by the
// "FFT/Cache/MaxMemUsageMB" and "FFT/Cache/MaxEntriesCount" settings (read on the first
// Trim and again after ResetLimits). User-interface thread only.
class TransformCache {
public:
    using TransformPtr = std::shared_ptr<TransformR2C1D>;

    static constexpr unsigned defaultMaxMemMB = 64;
    static constexpr unsigned defaultMaxEntries = 128;

    explicit TransformCache(const SettingsTree& settings);

    // The cached transform of size n (made the most recent) or a new one; the caller keeps
    // it alive even when the trim that follows dropped it. n >= 1.
    TransformPtr Get(int n);
    // Loads missing limits, then drops least recently used entries until fewer than
    // maxEntries remain and their bytes are below the memory limit.
    void Trim();
    // The next Trim reads both limits from the settings again.
    void ResetLimits();

    int count() const { return static_cast<int>(entries_.size()); }
    // 64-bit: a limit of 2048 MB and more is 2^31 bytes and up.
    std::int64_t bytes() const { return bytes_; }
    int maxMemMB() const { return maxMemMB_; }
    int maxEntries() const { return maxEntries_; }

private:
    struct Entry {
        int n;
        TransformPtr transform;
    };
    struct BySize {};
    using Entries = boost::multi_index_container<
        Entry, boost::multi_index::indexed_by<
                   boost::multi_index::sequenced<>,
                   boost::multi_index::ordered_unique<boost::multi_index::tag<BySize>,
                                                      boost::multi_index::member<Entry, int, &Entry::n>>>>;

    const SettingsTree& settings_;
    Entries entries_;
    std::int64_t bytes_ = 0;
    int maxMemMB_ = 0;
    int maxEntries_ = 0;
};

} // namespace fftw3
