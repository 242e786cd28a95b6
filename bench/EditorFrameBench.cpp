// One display frame of the editor: the frame poll with both sample FIFOs full,
// then painting the analyser and the ess strip at 1100 x 680 into a software
// image. And the processor's audio callback with and without an editor that
// polls it, timing only the audio callback. Run with
//   build/bench/wendrel_editor_bench --benchmark_min_time=1
#include "editor/WendrelAudioProcessorEditor.h"
#include "processor/WendrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> material (size_t numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> white (0.0f, 0.1f);
    std::vector<float> v (numSamples);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const bool ess = std::fmod (t, 0.5) > 0.3 && std::fmod (t, 0.5) < 0.42;
        v[i] = static_cast<float> (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 140.0 * t)) + (ess ? white (random) : 0.0f);
    }
    return v;
}

// Plays speech-like material so the feed holds events and the strip has bars to draw.
void warmUp (wendrel::WendrelAudioProcessor& processor, double seconds)
{
    const auto input = material (static_cast<size_t> (rate * seconds), 3);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + 512 <= input.size(); start += 512)
    {
        buffer.copyFrom (0, 0, input.data() + start, 512);
        buffer.copyFrom (1, 0, input.data() + start, 512);
        processor.processBlock (buffer, midi);
    }
}

void fillFifos (wendrel::WendrelAudioProcessor& processor, const std::vector<float>& samples)
{
    processor.inputFifo.push (samples.data(), (int) samples.size());
    processor.outputFifo.push (samples.data(), (int) samples.size());
}

void displayFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    wendrel::WendrelAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    warmUp (processor, 4.0);

    wendrel::ui::WendrelAudioProcessorEditor editor (processor);
    auto& analyzer = editor.getAnalyzer();
    auto& strip = editor.getStrip();
    const auto fifoLoad = material (65536, 5);
    juce::Image analyzerImage (juce::Image::ARGB, analyzer.getWidth(), analyzer.getHeight(), true, juce::SoftwareImageType());
    juce::Image stripImage (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        fillFifos (processor, fifoLoad);
        state.ResumeTiming();

        // What onFrame does once a frame is due and the editor is on screen.
        analyzer.updateFromProcessor();
        strip.updateFromProcessor();
        {
            juce::Graphics g (analyzerImage);
            analyzer.paintEntireComponent (g, true);
        }
        {
            juce::Graphics g (stripImage);
            strip.paintEntireComponent (g, true);
        }
        benchmark::DoNotOptimize (analyzerImage.getPixelAt (10, 10));
    }
    state.counters["fifoSamples"] = (double) processor.inputFifo.getNumReady();
}

// Seconds of audio per second of audio-callback time, with the editor draining
// both FIFOs every 16 ms of audio (range 1) or nobody reading them (range 0).
void audioCallbackWithEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int block = 512;
    const bool withEditor = state.range (0) != 0;
    wendrel::WendrelAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    std::unique_ptr<wendrel::ui::WendrelAudioProcessorEditor> editor;
    if (withEditor)
        editor = std::make_unique<wendrel::ui::WendrelAudioProcessorEditor> (processor);

    const auto input = material (static_cast<size_t> (rate), 1);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocksPerFrame = (int) (rate / 60.0) / block + 1;

    for (auto _ : state)
    {
        std::chrono::duration<double> audioTime { 0.0 };
        int blockCount = 0;
        for (size_t start = 0; start + block <= input.size(); start += block)
        {
            buffer.copyFrom (0, 0, input.data() + start, block);
            buffer.copyFrom (1, 0, input.data() + start, block);
            const auto begin = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            audioTime += std::chrono::steady_clock::now() - begin;
            if (editor != nullptr && ++blockCount % blocksPerFrame == 0)
            {
                editor->getAnalyzer().updateFromProcessor();
                editor->getStrip().updateFromProcessor();
            }
        }
        state.SetIterationTime (audioTime.count());
    }
    state.counters["rtf"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (displayFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (audioCallbackWithEditor)->ArgName ("editor")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);


