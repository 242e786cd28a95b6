/*
 * Times SpectralFrameProcessor one 48-sample hop at a time, first with an empty frame callback and
 * then with a per-bin gain mask. A bare juce::dsp::FFT forward and inverse pair is timed for
 * comparison. The FFT engine that was compiled in is recorded in the report context.
 */
#include "engine/SpectralFrameProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using wendrel::engine::SpectralFrameProcessor;

namespace
{
std::vector<float> noise (size_t n)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// This static initialiser runs before the benchmarks, so every report carries the engine name. The
// returned value is never read.
const int registered = []
{
    benchmark::AddCustomContext ("fft_engine", JUCE_DSP_USE_STATIC_FFTW ? "FFTW (fftw3f)" : "JUCE built-in");
    return 0;
}();

// One hop of 48 samples = one forward and one inverse transform.
void runHops (benchmark::State& state, SpectralFrameProcessor& processor)
{
    auto signal = noise (48 * 1024);
    size_t pos = 0;
    for (auto _ : state)
    {
        // Input and output are the same samples, so each hop overwrites the noise in place. Later
        // laps therefore read audio that has already been processed.
        processor.process (signal.data() + pos, signal.data() + pos, 48);
        benchmark::ClobberMemory();
        // 48 × 1024 is a multiple of 48, so the position returns exactly to 0.
        pos = (pos + 48) % signal.size();
    }
    state.SetItemsProcessed (state.iterations()); // frames
}

void frameProcessorEmptyCallback (benchmark::State& state)
{
    SpectralFrameProcessor processor;
    processor.setFrameCallback ({});
    runHops (state, processor);
}
BENCHMARK (frameProcessorEmptyCallback);

// As the reduction engine uses it: a gain per bin.
void frameProcessorGainMask (benchmark::State& state)
{
    // The gain rises linearly from 0.5 at bin 0 to 1.0 at bin 128. For example, bin 64 gets 0.75.
    std::array<float, 129> mask {};
    for (size_t k = 0; k < mask.size(); ++k)
        mask[k] = 0.5f + 0.5f * static_cast<float> (k) / 128.0f;

    SpectralFrameProcessor processor;
    processor.setFrameCallback ([&mask] (float* spectrum)
    {
        for (size_t k = 0; k < mask.size(); ++k)
        {
            // Real and imaginary parts are scaled alike, so only the magnitude changes and the
            // phase is kept.
            spectrum[2 * k] *= mask[k];
            spectrum[2 * k + 1] *= mask[k];
        }
    });
    runHops (state, processor);
}
BENCHMARK (frameProcessorGainMask);

// The bare transform pair, for comparison.
void fftForwardInverse (benchmark::State& state)
{
    // Order 8 gives a 256-point transform. The buffer holds 512 floats because JUCE's real-only
    // transforms need twice the size.
    juce::dsp::FFT fft (8);
    std::array<float, 512> buffer {};
    const auto input = noise (256);
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), buffer.begin());
        // With false, the negative frequencies are computed as well.
        fft.performRealOnlyForwardTransform (buffer.data(), false);
        fft.performRealOnlyInverseTransform (buffer.data());
        benchmark::DoNotOptimize (buffer.data());
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (fftForwardInverse);
} // namespace
