// Cost of the processor's audio callback per second of stereo 48 kHz audio, and
// of the bare engine fed the same way, so that the processor's own share shows.
// The "rtf" counter is seconds of audio per second of CPU time (real-time factor).
#include "processor/WendrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// The rtf counter multiplies iterations by seconds, so it assumes each pass plays this much audio.
constexpr double rate = 48000.0;
constexpr int seconds = 1;

// Voice-like harmonics with bursts of noise, so the detector and masks have work to do.
std::vector<float> material (unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> white (0.0f, 0.1f);
    std::vector<float> v (static_cast<size_t> (rate) * seconds);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        // Noise is added only from 0.3 s to 0.42 s of each 0.5 s period. The rest of the time is
        // the bare 140 Hz tone.
        const bool ess = std::fmod (t, 0.5) > 0.3 && std::fmod (t, 0.5) < 0.42;
        v[i] = static_cast<float> (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 140.0 * t)) + (ess ? white (random) : 0.0f);
    }
    return v;
}

// The parameter takes a normalised value, so 1 selects live mode and 0 selects precise mode.
void setLatencyMode (wendrel::WendrelAudioProcessor& p, bool live)
{
    auto* param = p.apvts.getParameter ("latencyMode");
    param->setValueNotifyingHost (live ? 1.0f : 0.0f);
}

void processorCallback (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    const bool live = state.range (1) != 0;
    wendrel::WendrelAudioProcessor processor;
    // The mode is set before prepareToPlay, so the processor is prepared with it already in place.
    setLatencyMode (processor, live);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    const auto left = material (1), right = material (2);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Only whole blocks are played. Blocks of 32 and 128 divide 48000 exactly, while 512 gives
        // 93 blocks, or 47616 samples.
        for (size_t start = 0; start + static_cast<size_t> (block) <= left.size(); start += static_cast<size_t> (block))
        {
            // The buffer is refilled every block because processBlock writes its output into the
            // same buffer.
            buffer.copyFrom (0, 0, left.data() + start, block);
            buffer.copyFrom (1, 0, right.data() + start, block);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // kIsRate divides the seconds of audio by the measured time, giving audio seconds per second
    // of CPU.
    state.counters["rtf"] = benchmark::Counter (static_cast<double> (state.iterations() * seconds), benchmark::Counter::kIsRate);
}

void engineAlone (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    wendrel::engine::WendrelEngine engine;
    // The engine is prepared directly, with no processor wrapped around it.
    engine.prepare (rate, block);
    wendrel::engine::EngineSettings settings;
    settings.live = state.range (1) != 0;

    const auto left = material (1), right = material (2);
    juce::AudioBuffer<float> buffer (2, block);

    for (auto _ : state)
    {
        for (size_t start = 0; start + static_cast<size_t> (block) <= left.size(); start += static_cast<size_t> (block))
        {
            buffer.copyFrom (0, 0, left.data() + start, block);
            buffer.copyFrom (1, 0, right.data() + start, block);
            // The settings are reapplied once per block, so their cost falls inside the timing.
            engine.setSettings (settings, 0.8f, 10.0f);
            // The block is fed in pieces of at most 48 samples at offset pos. A block of 128
            // becomes 48, 48 and 32, and a block of 32 becomes a single piece of 32.
            for (int pos = 0; pos < block; pos += 48)
                engine.process (buffer.getArrayOfWritePointers(), 2, pos, std::min (48, block - pos), nullptr);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["rtf"] = benchmark::Counter (static_cast<double> (state.iterations() * seconds), benchmark::Counter::kIsRate);
}
} // namespace

// Each benchmark runs every combination of three block sizes and two modes, six cases in all.
BENCHMARK (processorCallback)->ArgNames ({ "block", "live" })->ArgsProduct ({ { 32, 128, 512 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (engineAlone)->ArgNames ({ "block", "live" })->ArgsProduct ({ { 32, 128, 512 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
