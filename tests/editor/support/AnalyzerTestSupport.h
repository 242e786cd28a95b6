#pragma once

// A real processor with an analyser on it and a host recorder, plus the signals
// and pictures the analyser tests share.
#include "editor/EssAnalyzer.h"
#include "processor/WendrelAudioProcessor.h"
#include "tests/engine/SyntheticSpeech.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace analysertest
{
constexpr int width = 1100;
constexpr int height = 424;

struct Rig
{
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder recorder { processor };
    std::unique_ptr<wendrel::ui::EssAnalyzer> analyser;

    explicit Rig (int w = width, int h = height)
    {
        analyser = std::make_unique<wendrel::ui::EssAnalyzer> (processor);
        analyser->setSize (w, h);
        recorder.clear();
    }

    juce::RangedAudioParameter& lo() { return *processor.apvts.getParameter ("bandLo"); }
    juce::RangedAudioParameter& hi() { return *processor.apvts.getParameter ("bandHi"); }
    float loHz() { return feeltest::plainOf (lo()); }
    float hiHz() { return feeltest::plainOf (hi()); }

    // Sets the band as automation would (no gesture), then forgets those events.
    void setBand (float l, float h)
    {
        feeltest::setPlain (lo(), l);
        feeltest::setPlain (hi(), h);
        recorder.clear();
    }

    // x of a frequency on the plot, computed here from the axis definition.
    float xOf (double hz) const
    {
        const auto plotW = std::max (analyser->getWidth() - 34, 0);
        return static_cast<float> (plotW * std::log (hz / 24.0) / std::log (20000.0 / 24.0));
    }

    // Begins and ends only, in order: "b:bandLo b:bandHi e:bandLo e:bandHi".
    std::string gestures() const
    {
        std::string out;
        for (const auto& e : recorder.events)
        {
            if (e.kind == feeltest::HostEvent::set)
                continue;
            if (! out.empty())
                out += ' ';
            out += (e.kind == feeltest::HostEvent::begin ? "b:" : "e:") + e.id.toStdString();
        }
        return out;
    }

    // Moves both coalescers' clocks past their idle time-out and runs their check.
    void idleFor (std::uint32_t ms)
    {
        fakeMs += ms;
        for (int edge = 0; edge < 2; ++edge)
            analyser->getCoalescer (edge).checkIdleNow();
    }

    void useFakeGestureClock()
    {
        for (int edge = 0; edge < 2; ++edge)
            analyser->getCoalescer (edge).setClock ([this] { return fakeMs; });
    }

    std::uint32_t fakeMs = 100000;
};

// A sine of amplitude 1 centred on a bin of the 4096-point transform at a rate.
inline std::vector<float> binSine (int bin, double rate, int numSamples, float amplitude = 1.0f)
{
    std::vector<float> v (static_cast<size_t> (numSamples));
    const auto hz = bin * rate / 4096.0;
    for (int n = 0; n < numSamples; ++n)
        v[static_cast<size_t> (n)] = amplitude * static_cast<float> (std::sin (2.0 * 3.141592653589793 * hz * n / rate));
    return v;
}

inline void push (wendrel::engine::SampleFifo& fifo, const std::vector<float>& samples)
{
    int done = 0;
    while (done < static_cast<int> (samples.size()))
    {
        const auto n = fifo.push (samples.data() + done, static_cast<int> (samples.size()) - done);
        if (n <= 0)
            break;
        done += n;
    }
}

// Runs the processor over speech in host blocks, polling the analyser once per
// display frame (0.0125 s). Stops after `seconds` of audio.
struct SpeechPlayer
{
    wendrel::WendrelAudioProcessor& processor;
    const wendrel::test::SyntheticSpeech& speech;
    juce::AudioBuffer<float> buffer { 2, 480 };
    juce::MidiBuffer midi;
    size_t position = 0;
    int sinceFrame = 0;

    SpeechPlayer (wendrel::WendrelAudioProcessor& p, const wendrel::test::SyntheticSpeech& s)
        : processor (p), speech (s)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (48000.0, 480);
        processor.prepareToPlay (48000.0, 480);
    }

    // Plays up to the given time; `onFrame` runs every 600 samples.
    template <typename OnFrame>
    void playTo (double seconds, OnFrame&& onFrame)
    {
        const auto end = std::min (speech.samples.size(), static_cast<size_t> (seconds * 48000.0));
        while (position + 480 <= end)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, speech.samples.data() + position, 480);
            processor.processBlock (buffer, midi);
            position += 480;
            sinceFrame += 480;
            if (sinceFrame >= 600)
            {
                sinceFrame -= 600;
                onFrame();
            }
        }
    }
};

// The analyser painted as the software renderer would at a pixel scale.
inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace analysertest
