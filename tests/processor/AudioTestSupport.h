#pragma once

#include "StateTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace wendrel::test
{
// Runs a processor over whole signals, one host block at a time.
struct Runner
{
    WendrelAudioProcessor processor;
    int numIns = 2, numOuts = 2;

    void prepare (double rate, int maxBlock, int ins = 2, int outs = 2)
    {
        numIns = ins;
        numOuts = outs;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (ins == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
    }

    // Processes channels (one signal per buffer channel) in blocks of blockSize.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& in, int blockSize)
    {
        return run (in, std::vector<int> { blockSize });
    }

    // Processes channels in blocks whose sizes are taken in turn from blockSizes
    // (0 is an empty block); afterBlock, when given, runs after every block.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& in, const std::vector<int>& blockSizes,
                                         const std::function<void()>& afterBlock = {})
    {
        const int channels = std::max (numIns, numOuts);
        const int total = static_cast<int> (in[0].size());
        std::vector<std::vector<float>> out (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (total)));
        juce::AudioBuffer<float> buffer (channels, std::max (1, *std::max_element (blockSizes.begin(), blockSizes.end())));
        juce::MidiBuffer midi;

        for (int start = 0, turn = 0; start < total; ++turn)
        {
            const int n = std::min (blockSizes[static_cast<size_t> (turn) % blockSizes.size()], total - start);
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, ch < static_cast<int> (in.size()) ? in[static_cast<size_t> (ch)][static_cast<size_t> (start + i)] : 0.0f);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    out[static_cast<size_t> (ch)][static_cast<size_t> (start + i)] = buffer.getSample (ch, i);
            if (afterBlock)
                afterBlock();
            start += n;
        }
        return out;
    }
};

inline std::vector<float> noise (int n, unsigned seed, float level = 0.3f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-level, level);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = d (random);
    return v;
}

inline std::vector<float> sine (int n, double hz, double rate, float level = 0.5f)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = level * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return v;
}

// Speech-like material: a voiced 140 Hz harmonic tone with syllable-rate level
// changes, and every 0.5 s a 120 ms burst of 4..11 kHz noise (an ess).
inline std::vector<float> speechWithEsses (int n, double rate, unsigned seed = 42)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> white (0.0f, 1.0f);
    std::vector<float> v (static_cast<size_t> (n), 0.0f);

    // Band-limited noise from a two-pole band-pass made of two one-pole sections.
    juce::IIRFilter hp, lp;
    hp.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 4000.0));
    lp.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 11000.0));

    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double voiced = 0.0;
        for (int h = 1; h <= 20; ++h)
            voiced += std::sin (2.0 * juce::MathConstants<double>::pi * 140.0 * h * t) / h;
        const double syllable = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t);
        const double phase = std::fmod (t, 0.5);
        const bool ess = phase >= 0.3 && phase < 0.42;

        auto x = static_cast<float> (0.08 * voiced * (ess ? 0.2 : syllable));
        const float burst = lp.processSingleSampleRaw (hp.processSingleSampleRaw (white (random)));
        if (ess)
            x += 0.25f * burst;
        v[static_cast<size_t> (i)] = x;
    }
    return v;
}

inline bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (auto x : c)
            if (! std::isfinite (x))
                return false;
    return true;
}
// One processing mode: style, latency mode and stereo mode as their choice indices.
struct Mode
{
    int style, latency, stereo;
};

// Every mode, style outermost, then latency mode, then stereo mode.
inline std::vector<Mode> allModes()
{
    std::vector<Mode> modes;
    for (int style = 0; style < 3; ++style)
        for (int latency = 0; latency < 2; ++latency)
            for (int stereo = 0; stereo < 3; ++stereo)
                modes.push_back ({ style, latency, stereo });
    return modes;
}

inline void PrintTo (const Mode& m, std::ostream* os)
{
    *os << "style " << m.style << ", latency mode " << m.latency << ", stereo mode " << m.stereo;
}

// A name made of letters only, fit for a parameterised test's name.
inline std::string modeName (const Mode& m)
{
    const char* styles[] = { "Smooth", "Split", "Surgical" };
    const char* latencies[] = { "Precise", "Live" };
    const char* stereos[] = { "Stereo", "MidFocus", "Sides" };
    return std::string (latencies[m.latency]) + styles[m.style] + stereos[m.stereo];
}
} // namespace wendrel::test
