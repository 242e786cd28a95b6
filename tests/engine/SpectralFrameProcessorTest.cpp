#include "engine/SpectralFrameProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using wendrel::engine::SpectralFrameProcessor;

namespace
{
constexpr int latency = 191;
constexpr double pi = 3.141592653589793238462643383279502884;

std::vector<float> whiteNoise (size_t n, uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Runs the whole signal through in calls of the given lengths (cycled), in place.
std::vector<float> runSplit (SpectralFrameProcessor& p, std::vector<float> signal, const std::vector<int>& splits)
{
    size_t pos = 0, s = 0;
    while (pos < signal.size())
    {
        const auto n = std::min (static_cast<size_t> (splits[s++ % splits.size()]), signal.size() - pos);
        p.process (signal.data() + pos, signal.data() + pos, static_cast<int> (n));
        pos += n;
    }
    return signal;
}

// The stage in double precision with a direct DFT: frames of the last 192 samples
// every 48 samples (144 zeros ahead of the signal), each bin k scaled by mask(k),
// square-root Hann on both sides, overlap-add with 0.5; output n is stream
// sample n - 191, and the first 47 outputs are 0.
std::vector<double> referenceStft (const std::vector<float>& in, const std::vector<double>& mask)
{
    const size_t n = in.size();
    std::vector<double> window (192), acc, out;
    acc.resize (in.size() + 400);
    out.resize (in.size());
    for (int i = 0; i < 192; ++i)
        window[(size_t) i] = std::sqrt (std::max (0.5 - 0.5 * std::cos (2.0 * pi * i / 192.0), 0.0));

    for (size_t f = 0; 48 * (f + 1) <= n; ++f)
    {
        const long first = (long) (48 * f) - 144; // stream index of frame sample 0
        std::vector<double> frame (192, 0.0);
        for (int i = 0; i < 192; ++i)
        {
            const long idx = first + i;
            frame[(size_t) i] = idx >= 0 ? (double) in[(size_t) idx] * window[(size_t) i] : 0.0;
        }

        std::vector<double> re (129), im (129);
        for (int k = 0; k <= 128; ++k)
        {
            double r = 0.0, q = 0.0;
            for (int i = 0; i < 192; ++i)
            {
                r += frame[(size_t) i] * std::cos (2.0 * pi * k * i / 256.0);
                q -= frame[(size_t) i] * std::sin (2.0 * pi * k * i / 256.0);
            }
            re[(size_t) k] = r * mask[(size_t) k];
            im[(size_t) k] = q * mask[(size_t) k];
        }

        for (int i = 0; i < 192; ++i)
        {
            double y = re[0] + re[128] * ((i % 2) == 0 ? 1.0 : -1.0);
            for (int k = 1; k < 128; ++k)
                y += 2.0 * (re[(size_t) k] * std::cos (2.0 * pi * k * i / 256.0) - im[(size_t) k] * std::sin (2.0 * pi * k * i / 256.0));
            y /= 256.0;
            acc[(size_t) (first + 144 + i)] += y * window[(size_t) i] * 0.5;
        }
    }

    // acc[j] is stream sample j - 144; the leading zeros come out filtered too.
    for (size_t n2 = 47; n2 < n; ++n2)
        out[n2] = acc[n2 - 47];

    return out;
}

// How the processor is brought into its running state.
enum class Start { constructed, reset, emptyCallback };

struct DelayCase
{
    const char* name;
    Start start;
    std::vector<int> splits;
};

const DelayCase delayCases[] = {
    { "constructed_1", Start::constructed, { 1 } },
    { "reset_7", Start::reset, { 7 } },
    { "emptyCallback_48", Start::emptyCallback, { 48 } },
    { "emptyCallback_1024", Start::emptyCallback, { 1024 } },
    { "emptyCallback_mixed", Start::emptyCallback, { 1, 0, 7, 48, 0, 1024, 13, 500 } },
};

class PureDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P (PureDelay, OutputIsTheInputDelayedBy191)
{
    const auto& c = GetParam();
    SpectralFrameProcessor p;
    if (c.start == Start::reset)
        p.reset();
    else if (c.start == Start::emptyCallback)
        p.setFrameCallback ({});

    const auto in = whiteNoise (6000, 11);
    const auto out = runSplit (p, in, c.splits);

    // The first 47 come from the output ring, the rest reconstruct the leading zeros.
    for (size_t n = 0; n < (size_t) latency; ++n)
        ASSERT_NEAR (out[n], 0.0f, n < 47 ? 0.0f : 1.0e-7f) << n;

    auto worst = 0.0f;
    for (size_t n = latency; n < in.size(); ++n)
        worst = std::max (worst, std::abs (out[n] - in[n - latency]));
    EXPECT_LT (worst, 2.0e-6f);

    // Any split gives the same samples as one-sample calls.
    SpectralFrameProcessor single;
    single.setFrameCallback ({});
    const auto reference = runSplit (single, in, { 1 });
    EXPECT_EQ (out, reference);
}

INSTANTIATE_TEST_SUITE_P (Splits, PureDelay, ::testing::ValuesIn (delayCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (SpectralFrameProcessor, InPlaceAndSeparateBuffersAgree)
{
    const auto in = whiteNoise (3000, 5);
    SpectralFrameProcessor a, b;
    auto scale = [] (float* spectrum) { for (int i = 0; i < 258; ++i) spectrum[i] *= 0.25f; };
    a.setFrameCallback (scale);
    b.setFrameCallback (scale);

    const auto inPlace = runSplit (a, in, { 48 });
    std::vector<float> separate (in.size());
    for (size_t pos = 0; pos < in.size(); pos += 48)
        b.process (in.data() + pos, separate.data() + pos, (int) std::min<size_t> (48, in.size() - pos));

    EXPECT_EQ (inPlace, separate);
}

TEST (SpectralFrameProcessor, CallbackRunsOncePer48SamplesFromThe48th)
{
    int frames = 0;
    SpectralFrameProcessor p;
    p.setFrameCallback ([&frames] (float*) { ++frames; });

    std::vector<int> firedAt;
    float x = 0.5f;
    for (int n = 0; n < 1000; ++n)
    {
        const int before = frames;
        p.process (&x, &x, 1);
        if (frames != before)
        {
            EXPECT_EQ (frames, before + 1);
            firedAt.push_back (n);
        }
    }

    ASSERT_EQ (firedAt.size(), 1000u / 48u);
    for (size_t i = 0; i < firedAt.size(); ++i)
        EXPECT_EQ (firedAt[i], (int) (48 * (i + 1) - 1));

    // A zero-length call neither runs a frame nor changes what follows.
    const int before = frames;
    p.process (&x, &x, 0);
    EXPECT_EQ (frames, before);

    // reset starts the count again: the next frame comes after 48 more samples.
    p.reset();
    std::vector<float> block (47, 0.1f);
    p.process (block.data(), block.data(), 47);
    EXPECT_EQ (frames, before);
    p.process (block.data(), block.data(), 1);
    EXPECT_EQ (frames, before + 1);
}

TEST (SpectralFrameProcessor, ZeroLengthCallsChangeNothing)
{
    const auto in = whiteNoise (2000, 3);
    SpectralFrameProcessor a, b;
    a.setFrameCallback ({});
    b.setFrameCallback ({});

    const auto plain = runSplit (a, in, { 37 });
    const auto withEmptyCalls = runSplit (b, in, { 37, 0, 0 });
    EXPECT_EQ (plain, withEmptyCalls);
}

TEST (SpectralFrameProcessor, ScalingEveryBinScalesTheOutput)
{
    const auto in = whiteNoise (4000, 21);
    for (const float g : { 0.0f, 0.5f, 2.0f, -1.0f })
    {
        SpectralFrameProcessor p;
        p.setFrameCallback ([g] (float* spectrum)
        {
            for (int i = 0; i < 2 * 129; ++i)
                spectrum[i] *= g;
        });

        const auto out = runSplit (p, in, { 48 });
        for (size_t n = 0; n < in.size(); ++n)
        {
            const float expected = n < (size_t) latency ? 0.0f : g * in[n - latency];
            ASSERT_NEAR (out[n], expected, 4.0e-6f * std::max (1.0f, std::abs (g))) << "g " << g << " n " << n;
        }
    }
}

// Whatever FFT engine juce::dsp::FFT picked at build time, the stage must match
// a double-precision direct computation to single precision.
TEST (SpectralFrameProcessor, MatchesDoublePrecisionReferenceWithAMask)
{
    std::vector<double> mask (129);
    for (size_t k = 0; k < mask.size(); ++k)
        mask[k] = 0.5 + 0.45 * std::cos (0.37 * (double) k) + (k > 60 ? 0.3 : 0.0);

    auto in = whiteNoise (1500, 8);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = 0.5f * in[n] + 0.4f * (float) std::sin (2.0 * pi * 1234.5 * (double) n / 48000.0);

    SpectralFrameProcessor p;
    p.setFrameCallback ([&mask] (float* spectrum)
    {
        for (size_t k = 0; k < 129; ++k)
        {
            spectrum[2 * k] *= (float) mask[k];
            spectrum[2 * k + 1] *= (float) mask[k];
        }
    });

    const auto out = runSplit (p, in, { 48 });
    const auto expected = referenceStft (in, mask);

    auto worst = 0.0;
    size_t worstAt = 0;
    for (size_t n = 0; n < in.size(); ++n)
        if (std::abs ((double) out[n] - expected[n]) > worst)
        {
            worst = std::abs ((double) out[n] - expected[n]);
            worstAt = n;
        }
    EXPECT_LT (worst, 1.0e-5) << "at " << worstAt << " " << out[worstAt] << " " << expected[worstAt];

    // The mask did change the signal, so the comparison is not a delay check.
    auto change = 0.0;
    for (size_t n = latency; n < in.size(); ++n)
        change = std::max (change, std::abs (expected[n] - (double) in[n - latency]));
    EXPECT_GT (change, 0.1);
}

// A NaN or infinity pollutes the outputs of the four frames that saw it and then
// leaves the stage: the output is finite again 383 samples later.
TEST (SpectralFrameProcessor, RecoversFromNonFiniteInput)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        constexpr size_t badAt = 1000;
        auto in = whiteNoise (3000, 4);
        auto clean = in;
        clean[badAt] = 0.0f;
        in[badAt] = bad;

        SpectralFrameProcessor p, q;
        p.setFrameCallback ({});
        q.setFrameCallback ({});
        const auto out = runSplit (p, in, { 48 });
        const auto cleanOut = runSplit (q, clean, { 48 });

        for (size_t n = 0; n < badAt; ++n)
            ASSERT_EQ (out[n], cleanOut[n]) << n;
        for (size_t n = badAt + 383; n < in.size(); ++n)
            ASSERT_EQ (out[n], cleanOut[n]) << n;

        // The sample itself does come out polluted: the stage does not hide it.
        EXPECT_FALSE (std::isfinite (out[badAt + latency]));
    }
}

TEST (SpectralFrameProcessor, ProcessAllocatesNothing)
{
    SpectralFrameProcessor p;
    float gainValue = 0.7f;
    p.setFrameCallback ([&gainValue] (float* spectrum) { for (int i = 0; i < 258; ++i) spectrum[i] *= gainValue; });
    auto in = whiteNoise (4800, 9);

    wendrel::test::ScopedAllocationCounter counter;
    for (size_t pos = 0; pos < in.size(); pos += 48)
        p.process (in.data() + pos, in.data() + pos, 48);
    p.reset();
    p.process (in.data(), in.data(), 1000);
    EXPECT_EQ (counter.count(), 0);
}

TEST (SpectralFrameProcessor, WindowIsSquareRootPeriodicHann)
{
    SpectralFrameProcessor p;
    const auto& w = p.getWindow();
    for (int i = 0; i < 192; ++i)
    {
        const double expected = std::sin (pi * i / 192.0); // sqrt((1 - cos 2x) / 2) = |sin x|
        EXPECT_NEAR (w[(size_t) i], expected, 1.0e-7) << i;
    }
}
} // namespace
