/*
 * Times WendrelEngine on one second of synthetic voice per iteration. Each 480-sample block is
 * copied into work buffers, the settings are reapplied, and the block is processed as ten
 * 48-sample pieces. Twelve cases cover three styles, two latency modes, and stereo or mono. The
 * realtime counter reports seconds of audio per second of process CPU time, and the label names
 * the case in words.
 */
#include "engine/WendrelEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using wendrel::engine::EngineSettings;
using wendrel::engine::WendrelEngine;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int pieceSize = 48;

// One second of a vowel-like tone with bursts of hiss, so the detector tracks
// esses and the masks move; fixed seed.
std::vector<float> makeSignal (std::uint32_t seed)
{
    const int n = (int) sampleRate;
    std::vector<float> x ((size_t) n, 0.0f);
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    float hp = 0.0f, previous = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Dividing by the double rate keeps the time fractional.
        const auto t = i / sampleRate;
        float v = 0.0f;

        // This sums twelve harmonics of 150 Hz, each with amplitude 0.03 / h. The fundamental is
        // at 0.03 and the 12th harmonic at 0.0025.
        for (int h = 1; h <= 12; ++h)
            v += 0.03f / (float) h * (float) std::sin (6.283185307 * 150.0 * h * t);

        // First difference of white noise leans the hiss towards the top octaves.
        const auto w = noise (rng);
        hp = w - previous;
        previous = w;
        // Hiss sounds for the first 0.08 s of every 0.2 s, which is 40 % of the time.
        const auto burst = std::fmod (t, 0.2) < 0.08 ? 1.0f : 0.0f;
        x[(size_t) i] = v + burst * hp;
    }

    return x;
}

void processSecond (benchmark::State& state)
{
    const auto style = (int) state.range (0);
    const auto live = state.range (1) != 0;
    // The channel argument is 2 or 1. In mono both buffers are still filled, but only the first
    // pointer is covered by the count passed to process.
    const auto numChannels = (int) state.range (2);

    WendrelEngine engine;
    engine.prepare (sampleRate, blockSize);

    EngineSettings settings;
    settings.style = style;
    settings.live = live;

    const auto left = makeSignal (1), right = makeSignal (2);
    std::vector<float> workLeft (blockSize), workRight (blockSize);
    const auto n = (int) left.size();

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= n; start += blockSize)
        {
            std::copy_n (left.begin() + start, blockSize, workLeft.begin());
            std::copy_n (right.begin() + start, blockSize, workRight.begin());
            engine.setSettings (settings, 0.8f, 10.0f);
            float* channels[] { workLeft.data(), workRight.data() };

            for (int piece = 0; piece < blockSize; piece += pieceSize)
                engine.process (channels, numChannels, piece, pieceSize, nullptr);

            benchmark::DoNotOptimize (workLeft.data());
            benchmark::DoNotOptimize (workRight.data());
        }
    }

    // Seconds of audio per second of CPU time: the real-time factor.
    state.counters["realtime"] = benchmark::Counter ((double) n / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel (std::string (style == 0 ? "Smooth" : style == 1 ? "Split" : "Surgical")
                    + (live ? " Live" : " Precise") + (numChannels == 2 ? " stereo" : " mono"));
}

// The product is 3 styles × 2 modes × 2 channel counts, giving twelve cases.
BENCHMARK (processSecond)
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 }, { 2, 1 } })
    ->ArgNames ({ "style", "live", "channels" })
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
} // namespace

