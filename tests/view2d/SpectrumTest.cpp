/*
 * Checks ComputeSpectrum against a slow reference DFT, and checks that SpectrumSampler averages a
 * curve between queries. Fixture builds a record set of Ramp samples 0.01 s apart and sets the
 * view span and window to the whole data. It points the draw description at variable "v" over all
 * records and keeps the same samples in values, so each test can compute the expected power
 * itself. The tests vary the transform mode and size. Each one expects either the block-averaged
 * reference power or an empty spectrum.
 */
#include "view2d/Spectrum.h"

#include "tests/view2d/PlotFixtures.h"
#include "view2d/DrawDesc.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// |DFT|^2 / n^2 of x, the slow way.
std::vector<double> NaivePower(const std::vector<double>& x)
{
    // There are n/2 + 1 bins, from 0 up to the Nyquist bin; for example, n = 256 gives 129.
    const std::size_t n = x.size();
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) {
        std::complex<double> sum;
        for (std::size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar(1.0, -2 * M_PI * static_cast<double>(k * j) / static_cast<double>(n));
        // Dividing by n² makes a constant c land as c² in bin 0, since that bin's sum is n·c.
        power[k] = std::norm(sum) / (static_cast<double>(n) * static_cast<double>(n));
    }
    return power;
}

// Values 0, 1, 2, ... squared a little so no two blocks look alike.
double Ramp(double t)
{
    // The fmod wraps t·7.3 into [0, 5), and the small quadratic term makes later samples drift;
    // for example, t = 1 gives 2.3 + 0.001 = 2.301.
    return std::fmod(t * 7.3, 5.0) + 0.001 * t * t;
}

struct Fixture {
    explicit Fixture(std::size_t count)
        : set(plottest::MakeSet(count, 0.0, 0.01, {{"v", Ramp}}))
    {
        // The window and data span cover every sample, so DataRangeAll and the window select the
        // same records.
        const auto [first, last] = set->GetTimeRange();
        state.dataSpan = {first, last};
        state.timeWindow = state.dataSpan;
        desc.varYIndex = set->GetVariableIndex("v");
        desc.dataRange = view2d::DataRangeAll;
        // These mirror the recorded samples one for one, because each block in the tests is cut
        // from this vector.
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(Ramp(static_cast<double>(i) * 0.01));
    }

    // The same cache serves every call on this fixture.
    view2d::Spectrum Compute() { return view2d::ComputeSpectrum(*set, state, desc, cache); }

    std::unique_ptr<logger::RecordSet> set;
    view2d::ViewState state;
    view2d::DrawDesc desc;
    SettingsTree settings;
    // Members are built in declaration order, so settings must stay above cache, which is
    // constructed from it.
    fftw3::TransformCache cache{settings};
    std::vector<double> values;
};

// ASSERT_EQ leaves the helper on a size mismatch, so the bin loop never reads past the shorter
// vector.
void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-9) << "bin " << k;
}

TEST(ComputeSpectrum, SineOfAvailableDataPeaksAtItsFrequency)
{
    // 1000 samples 0.01 s apart give 100 samples per second, hence a Nyquist of 50 Hz, 501 bins
    // and 0.1 Hz per bin.
    auto set = plottest::MakeSet(1000, 0.0, 0.01, {{"v", [](double t) { return 2.0 * std::sin(2 * M_PI * 12.5 * t); }}});
    view2d::ViewState state;
    state.dataSpan = {0.0, 9.99};
    state.timeWindow = state.dataSpan;
    view2d::DrawDesc desc;
    desc.varYIndex = set->GetVariableIndex("v");
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    const view2d::Spectrum spectrum = view2d::ComputeSpectrum(*set, state, desc, cache);
    ASSERT_EQ(spectrum.power.size(), 501u);
    EXPECT_NEAR(spectrum.nyquist, 50.0, 1e-9);
    const auto peak = std::max_element(spectrum.power.begin(), spectrum.power.end()) - spectrum.power.begin();
    EXPECT_EQ(peak, 125);  // 12.5 Hz at 0.1 Hz per bin
    // A sine of amplitude 2 puts (2/2)² = 1 into its bin under the n² normalisation.
    EXPECT_NEAR(spectrum.power[125], 1.0, 1e-9);
}

TEST(ComputeSpectrum, FixedSizesPadWithTheLastValueAndAverageBlocks)
{
    const int n = 256;
    // Block padding repeats the block's last value up to n; back() needs a non-empty block.
    const auto padded = [n](std::vector<double> block) {
        block.resize(n, block.back());
        return block;
    };
    Fixture head(100), tail(600), multiple(600);
    const std::vector<std::pair<Fixture*, int>> cases = {
        {&head, view2d::TransformFixedFromHead},
        {&tail, view2d::TransformFixedFromTail},
        {&multiple, view2d::TransformFixedMultiple},
    };
    // Head mode takes the 100 values padded to 256. Tail mode takes the last 256 of 600. Multiple
    // mode cuts 600 into 256 + 256 + 88, and the 88-value rest is padded.
    const std::vector<std::vector<std::vector<double>>> inputs = {
        {padded(head.values)},
        {std::vector<double>(tail.values.end() - n, tail.values.end())},
        {std::vector<double>(multiple.values.begin(), multiple.values.begin() + 256),
         std::vector<double>(multiple.values.begin() + 256, multiple.values.begin() + 512),
         padded(std::vector<double>(multiple.values.begin() + 512, multiple.values.end()))},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Fixture& fixture = *cases[c].first;
        fixture.desc.spectrumTransformMode = cases[c].second;
        fixture.desc.spectrumTransformSize = n;
        std::vector<double> expected(n / 2 + 1, 0.0);
        for (const auto& block : inputs[c]) {
            const std::vector<double> power = NaivePower(block);
            for (std::size_t k = 0; k < expected.size(); ++k)
                expected[k] += power[k] / static_cast<double>(inputs[c].size());
        }
        // Labels any failure with the mode under test.
        SCOPED_TRACE(cases[c].second);
        ExpectNear(fixture.Compute().power, expected);
    }
}

TEST(ComputeSpectrum, InvalidSizesAndModesAndTooFewValuesGiveNoSpectrum)
{
    struct Case {
        int mode;
        int size;
    };
    // These pair modes with sizes of zero, below zero or one, and pair two modes with a usable
    // size of 256. Every case must give an empty spectrum.
    for (const Case& c : {Case{1, 0}, Case{2, -5}, Case{3, 0}, Case{3, -1}, Case{3, 1}, Case{1, 1}, Case{4, 256},
                          Case{-1, 256}}) {
        Fixture fixture(300);
        fixture.desc.spectrumTransformMode = c.mode;
        fixture.desc.spectrumTransformSize = c.size;
        EXPECT_TRUE(fixture.Compute().power.empty()) << c.mode << " " << c.size;
    }
    Fixture one(1);
    // A single sample is too few for a spectrum.
    EXPECT_TRUE(one.Compute().power.empty());
    Fixture outside(300);
    outside.desc.dataRange = view2d::DataRangeUserDefined;
    // This user range selects no records of the 300-sample set, so nothing is left to transform.
    outside.desc.dataRangeUserDefined = {100.0, 200.0};
    EXPECT_TRUE(outside.Compute().power.empty());
}

TEST(SpectrumSampler, MeansOfTheCurveBetweenQueries)
{
    // The sampler treats the values as a piecewise-linear curve over positions 0, 1, 2, 3. Each
    // query covers the stretch since the previous one.
    const std::vector<double> values = {0.0, 2.0, 2.0, -2.0};
    view2d::SpectrumSampler sampler(values);
    const auto at0 = sampler.Query(0.0);
    EXPECT_DOUBLE_EQ(at0.mean, 0.0);
    const auto half = sampler.Query(0.5);  // 0 -> 1 over [0, 0.5]
    EXPECT_DOUBLE_EQ(half.mean, 0.5);
    EXPECT_DOUBLE_EQ(half.max, 1.0);
    const auto toTwo = sampler.Query(2.0);  // 1 -> 2, then flat 2 over [0.5, 2]
    EXPECT_DOUBLE_EQ(toTwo.mean, (0.5 * 1.5 + 1.0 * 2.0) / 1.5);
    EXPECT_DOUBLE_EQ(toTwo.min, 2.0);
    const auto beyond = sampler.Query(10.0);  // covers only [2, 3]
    EXPECT_DOUBLE_EQ(beyond.mean, 0.0);
    EXPECT_DOUBLE_EQ(beyond.min, -2.0);
}

} // namespace
