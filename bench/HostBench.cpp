// The plug-in as a host runs it: the built VST3 bundle loaded through JUCE's VST3
// hosting, stereo speech-like material, and only processBlock timed. The "rtf"
// counter is seconds of audio per second spent in processBlock (real-time factor).
//   build/bench/wendrel_host_bench --benchmark_min_time=1 --benchmark_repetitions=5
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include "PluginUnderTest.h"
#include "tests/engine/SyntheticSpeech.h"

#include <chrono>
#include <memory>

namespace
{
constexpr int seconds = 4;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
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
    return plugin;
}

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            p->setValueNotifyingHost (normalised);
}

// args: sample rate, block size, live (0 Precise, 1 Live)
void processBlockInHost (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto block = static_cast<int> (state.range (1));
    const bool live = state.range (2) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (rate, block);
    if (plugin == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }
    setParameter (*plugin, "Latency Mode", live ? 1.0f : 0.0f);
    // A parameter change reaches the processor with the next block; let it settle.
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    buffer.clear();
    for (int i = 0; i < 8; ++i)
        plugin->processBlock (buffer, midi);

    const auto& left = wendrel::test::makeSyntheticSpeech (rate, 11).samples;
    const auto& right = wendrel::test::makeSyntheticSpeech (rate, 12).samples;
    const auto length = std::min ({ left.size(), right.size(), static_cast<size_t> (rate * seconds) });
    const auto blocks = length / static_cast<size_t> (block);

    // The whole passage is copied in before the clock starts; each block is then a
    // view into it, so that only the calls to processBlock are timed.
    juce::AudioBuffer<float> passage (2, static_cast<int> (length));
    double busy = 0.0;

    for (auto _ : state)
    {
        passage.copyFrom (0, 0, left.data(), static_cast<int> (length));
        passage.copyFrom (1, 0, right.data(), static_cast<int> (length));
        auto* const* channels = passage.getArrayOfWritePointers();

        const auto t0 = std::chrono::steady_clock::now();
        for (size_t b = 0; b < blocks; ++b)
        {
            const auto start = b * static_cast<size_t> (block);
            float* view[2] = { channels[0] + start, channels[1] + start };
            buffer.setDataToReferTo (view, 2, block);
            plugin->processBlock (buffer, midi);
        }
        const auto iterationTime = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (channels[0]);
        state.SetIterationTime (iterationTime);
        busy += iterationTime;
    }

    // Seconds of audio per second spent in processBlock (Google Benchmark's own
    // rates divide by the CPU time of the whole loop, copies included).
    const auto audioSeconds = static_cast<double> (blocks * static_cast<size_t> (block)) / rate;
    state.counters["rtf"] = audioSeconds * static_cast<double> (state.iterations()) / std::max (busy, 1.0e-9);
    plugin->releaseResources();
}
} // namespace

BENCHMARK (processBlockInHost)
    ->ArgNames ({ "rate", "block", "live" })
    ->ArgsProduct ({ { 44100, 48000 }, { 32, 512 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
