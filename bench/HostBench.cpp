// The plug-in as a host runs it: the built VST3 bundle loaded through JUCE's VST3
// hosting, stereo speech-like material, and only processBlock timed. The "rtf"
// counter is seconds of audio per second spent in processBlock (real-time factor).
//   build/bench/wendrel_host_bench --benchmark_min_time=1 --benchmark_repetitions=5
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include "PluginUnderTest.h"
#include "tests/engine/SyntheticSpeech.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int seconds = 4;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block, bool live)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, WENDREL_VST3_BUNDLE);
    if (found.isEmpty())
        return {};

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (plugin == nullptr)
        return {};

    plugin->setPlayConfigDetails (2, 2, rate, block);
    plugin->prepareToPlay (rate, block);

    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Latency Mode")
            p->setValueNotifyingHost (live ? 1.0f : 0.0f);

    // A parameter change reaches the processor with the next block; let it settle.
    juce::AudioBuffer<float> silence (2, block);
    juce::MidiBuffer midi;
    silence.clear();
    for (int i = 0; i < 8; ++i)
        plugin->processBlock (silence, midi);
    return plugin;
}

// A few seconds of stereo speech, played through a plug-in block by block the way
// a host calls it. The passage is copied in before the clock starts and each block
// is a view into it, so only the calls to processBlock are timed.
class Passage
{
public:
    explicit Passage (double sampleRate) : rate (sampleRate)
    {
        const auto& left = wendrel::test::makeSyntheticSpeech (rate, 11).samples;
        const auto& right = wendrel::test::makeSyntheticSpeech (rate, 12).samples;
        length = static_cast<int> (std::min ({ left.size(), right.size(), static_cast<size_t> (rate * seconds) }));
        source.setSize (2, length);
        source.copyFrom (0, 0, left.data(), length);
        source.copyFrom (1, 0, right.data(), length);
        work.setSize (2, length);
    }

    // Seconds spent in processBlock for the whole passage (whole blocks only).
    double play (juce::AudioPluginInstance& plugin, int block)
    {
        work.makeCopyOf (source, true);
        auto* const* channels = work.getArrayOfWritePointers();
        juce::AudioBuffer<float> view;
        juce::MidiBuffer midi;

        const auto t0 = std::chrono::steady_clock::now();
        for (int start = 0; start + block <= length; start += block)
        {
            float* blockChannels[2] = { channels[0] + start, channels[1] + start };
            view.setDataToReferTo (blockChannels, 2, block);
            plugin.processBlock (view, midi);
        }
        const auto busy = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (channels[0]);
        return busy;
    }

    // Seconds of audio in the whole blocks that play plays.
    double secondsPlayed (int block) const { return static_cast<double> ((length / block) * block) / rate; }

private:
    double rate;
    juce::AudioBuffer<float> source, work;
    int length = 0;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// args: sample rate, block size, live (0 Precise, 1 Live)
void processBlockInHost (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto block = static_cast<int> (state.range (1));

    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (rate, block, state.range (2) != 0);
    if (plugin == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }

    Passage passage (rate);
    double busy = 0.0;
    for (auto _ : state)
    {
        const auto t = passage.play (*plugin, block);
        state.SetIterationTime (t);
        busy += t;
    }

    // Seconds of audio per second spent in processBlock (Google Benchmark's own
    // rates divide by the CPU time of the whole loop, copies included).
    state.counters["rtf"] = passage.secondsPlayed (block) * static_cast<double> (state.iterations()) / std::max (busy, 1.0e-9);
    plugin->releaseResources();
}

// The cost of small blocks. One instance plays at block 32 and one at block 512,
// taking turns, so that both meet the same machine: on a shared machine speed
// drifts by tens of percent from one second to the next, which separate runs
// cannot tell apart from the code's own cost. "slower" is the median over the
// turns of time at block 32 / time at block 512, minus one.
// args: sample rate, live (0 Precise, 1 Live)
void smallBlockCost (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const bool live = state.range (1) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    auto small = loadPlugin (rate, 32, live);
    auto large = loadPlugin (rate, 512, live);
    if (small == nullptr || large == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }

    Passage passage (rate);
    std::vector<double> ratios, smallRtf, largeRtf;
    for (auto _ : state)
    {
        const auto tSmall = passage.play (*small, 32);
        const auto tLarge = passage.play (*large, 512);
        state.SetIterationTime (tSmall + tLarge);
        ratios.push_back ((tSmall / passage.secondsPlayed (32)) / (tLarge / passage.secondsPlayed (512)));
        smallRtf.push_back (passage.secondsPlayed (32) / tSmall);
        largeRtf.push_back (passage.secondsPlayed (512) / tLarge);
    }

    state.counters["slower"] = median (ratios) - 1.0;
    state.counters["rtf32"] = median (smallRtf);
    state.counters["rtf512"] = median (largeRtf);
}
} // namespace

BENCHMARK (processBlockInHost)
    ->ArgNames ({ "rate", "block", "live" })
    ->ArgsProduct ({ { 44100, 48000 }, { 32, 512 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK (smallBlockCost)
    ->ArgNames ({ "rate", "live" })
    ->ArgsProduct ({ { 44100, 48000 }, { 0, 1 } })
    ->UseManualTime()
    ->MinTime (3.0)
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
