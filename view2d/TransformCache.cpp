/*
 * Keeps FFTW real-to-complex transforms, one per size, with their aligned buffers in a least
 * recently used cache. Get finds a size through the ordered index and moves it to the front of the
 * sequence, or builds a transform, puts it at the front, adds its BytesOf to the running byte
 * total and trims from the back. Trim reads its two limits from the settings only while either is
 * zero.
 */
#include "view2d/TransformCache.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace fftw3 {

Plan::~Plan()
{
    fftw_destroy_plan(plan_);
}

void TransformR2C1D::Free::operator()(void* p) const
{
    fftw_free(p);
}

TransformR2C1D::TransformR2C1D(int n)
    : n_(n)
{
    if (n < 1)
        throw std::invalid_argument("FFT size must be positive");
    real_.reset(fftw_alloc_real(static_cast<std::size_t>(n)));
    // A real transform of size n has n/2 + 1 complex outputs.
    complex_.reset(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(static_cast<std::size_t>(n) / 2 + 1)));
    // Each allocation is checked, so a failed one throws instead of leaving a null buffer for the
    // plan.
    if (!real_ || !complex_)
        throw std::bad_alloc();
    std::fill_n(real_.get(), n, 0.0);
    plan_ = std::make_unique<Plan>(fftw_plan_dft_r2c_1d(
        n, real_.get(), reinterpret_cast<fftw_complex*>(complex_.get()), FFTW_ESTIMATE));
}

TransformR2C1D::~TransformR2C1D()
{
    // The plan refers to both buffers, so it goes first.
    plan_.reset();
    complex_.reset();
    real_.reset();
}

int TransformR2C1D::ExecutePower()
{
    // The power values then overwrite the input in the real buffer, so the input must be written
    // again before each run. For n = 8, five values are written, each |X_k|^2 / 64.
    fftw_execute(plan_->get());
    const int count = n_ / 2 + 1;
    const double scale = static_cast<double>(n_) * n_;
    const std::complex<double>* x = complex_.get();
    double* p = real_.get();
    for (int k = 0; k < count; ++k)
        p[k] = std::norm(x[k]) / scale;
    return count;
}

TransformCache::TransformCache(const SettingsTree& settings)
    : settings_(settings)
{
}

TransformCache::TransformPtr TransformCache::Get(int n)
{
    auto& bySize = entries_.get<BySize>();
    auto found = bySize.find(n);
    if (found != bySize.end()) {
        // Relocating moves the same element to the front, so the size index needs no change.
        entries_.relocate(entries_.begin(), entries_.project<0>(found));
        return found->transform;
    }
    auto transform = std::make_shared<TransformR2C1D>(n);
    entries_.push_front(Entry{n, transform});
    bytes_ += TransformR2C1D::BytesOf(n);
    Trim();
    return transform;
}

void TransformCache::Trim()
{
    if (maxMemMB_ == 0 || maxEntries_ == 0) {
        const auto readInt = [this](const char* key, unsigned fallback) {
            // Setting values above INT_MAX are held at INT_MAX before the conversion to int.
            return static_cast<int>(std::min<unsigned>(GetSettingUInt(key, settings_, fallback), INT_MAX));
        };
        maxMemMB_ = readInt("FFT/Cache/MaxMemUsageMB", defaultMaxMemMB);
        maxEntries_ = readInt("FFT/Cache/MaxEntriesCount", defaultMaxEntries);
    }
    // Megabytes to bytes: 64 MB gives 2^26 bytes, computed in 64 bits.
    const std::int64_t byteLimit = static_cast<std::int64_t>(maxMemMB_) << 20;
    // With >= the cache ends below both limits: at the default of 128 entries, the 128th insertion
    // drops the oldest and leaves 127. The entry just added can be dropped as well.
    while (!entries_.empty() && (count() >= maxEntries_ || bytes_ >= byteLimit)) {
        bytes_ -= TransformR2C1D::BytesOf(entries_.back().n);
        entries_.pop_back();
    }
}

void TransformCache::ResetLimits()
{
    maxMemMB_ = 0;
    maxEntries_ = 0;
}

} // namespace fftw3
