// The analyser's share of one display frame: the frame poll with both FIFOs
// delivering a frame of audio (600 samples at 48 kHz, pushed inside the timed
// loop), and one paint of the analyser at 1100 x 424 with the software renderer.
// Run with
//   build/bench/wendrel_editor_bench --benchmark_min_time=1
#include "editor/EssAnalyzer.h"
#include "processor/WendrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int frameSamples = 600;

// Voice-like harmonics with noise, long enough to cycle through.
std::vector<float> material (unsigned seed, float noiseLevel)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> white (0.0f, noiseLevel);
    std::vector<float> v (48000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.1f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 140.0 * static_cast<double> (i) / 48000.0)) + white (random);
    return v;
}

struct Analyser
{
    wendrel::WendrelAudioProcessor processor;
    wendrel::ui::EssAnalyzer analyser { processor };
    std::vector<float> input = material (1, 0.1f), output = material (2, 0.03f);
    size_t position = 0;

    Analyser()
    {
        analyser.setSize (1100, 424);
        processor.liveThresholdDb.store (-30.0f);
        for (int i = 0; i < 10; ++i)
            deliverFrame();
    }

    void deliverFrame()
    {
        if (position + frameSamples > input.size())
            position = 0;
        processor.inputFifo.push (input.data() + position, frameSamples);
        processor.outputFifo.push (output.data() + position, frameSamples);
        position += frameSamples;
        analyser.updateFromProcessor();
    }
};

void updateFromProcessor (benchmark::State& state)
{
    Analyser a;
    for (auto _ : state)
        a.deliverFrame();
}

void paintAnalyser (benchmark::State& state)
{
    Analyser a;
    a.analyser.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 900.0f, 200.0f },
                                            juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &a.analyser, &a.analyser,
                                            juce::Time(), { 900.0f, 200.0f }, juce::Time(), 1, false));
    juce::Image image (juce::Image::RGB, 1100, 424, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        a.analyser.paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (updateFromProcessor)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintAnalyser)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
