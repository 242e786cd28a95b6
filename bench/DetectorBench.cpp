/*
 * Benchmarks DetectorChain::process on two seconds of synthetic signal fed in fixed blocks, at 48
 * kHz with blocks of 48 and 1024 samples and at 192 kHz with blocks of 1024. Throughput is counted
 * in analysis frames that the chain reports, not in samples.
 */
#include "engine/DetectorChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using wendrel::engine::DetectorChain;

namespace
{
// A harmonic tone with noise bursts in the upper band, so that the analysis
// takes every branch (events open and close).
std::vector<float> speechLike (double sampleRate, size_t n)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    float previous = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        // The last 0.12 s of every 0.4 s period is hiss, so 30 % of the signal is noise.
        const bool ess = std::fmod (t, 0.4) > 0.28;
        const auto white = dist (rng);
        const auto hiss = white - previous; // first difference: a rising spectrum
        previous = white;
        v[i] = ess ? 0.1f * hiss : static_cast<float> (0.2 * std::sin (2.0 * 3.14159265358979 * 180.0 * t)) + 0.0003f * white;
    }
    return v;
}

void detectorChain (benchmark::State& state)
{
    const double sampleRate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    auto chain = std::make_unique<DetectorChain>();
    chain->prepare (sampleRate, false);
    chain->resetState();
    // The length is two seconds rounded down to a multiple of 48, so 48-sample blocks tile it
    // exactly. At 48 kHz it is 96000 samples, which is 93 whole blocks of 1024.
    const auto signal = speechLike (sampleRate, static_cast<size_t> (sampleRate) * 2 / 48 * 48);

    size_t pos = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        // This wraps before reading past the end, so a short tail is skipped whenever the block
        // does not divide the length.
        if (pos + static_cast<size_t> (block) > signal.size())
            pos = 0;
        const auto before = chain->getFrameCount();
        chain->process (signal.data() + pos, block);
        // Frames are counted as the difference in the counter, so a block that completes no frame
        // adds zero.
        frames += chain->getFrameCount() - before;
        pos += static_cast<size_t> (block);
        benchmark::DoNotOptimize (chain->lastFrame);
    }
    state.SetItemsProcessed (frames);
}
BENCHMARK (detectorChain)->Args ({ 48000, 48 })->Args ({ 48000, 1024 })->Args ({ 192000, 1024 });
} // namespace
