#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace wendrel::engine
{
// The Live band split's 4th-order Linkwitz-Riley section: the same topology-preserving
// structure and arithmetic as juce::dsp::LinkwitzRileyFilter, sample for sample, but
// defined here so that the per-sample call inlines into the split's loop (JUCE's is
// compiled out of line, and five such calls per sample dominated Live mode).
// Up to two channels; audio thread only once prepared.
class LinkwitzRileyFilter
{
public:
    using Type = juce::dsp::LinkwitzRileyFilterType;

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.numChannels <= state.size());
        sampleRate = spec.sampleRate;
        update();
        reset();
    }

    void setType (Type newType) noexcept { filterType = newType; }
    Type getType() const noexcept { return filterType; }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }

    void reset() noexcept
    {
        for (auto& s : state)
            s = {};
    }

    float processSample (int channel, float x) noexcept
    {
        auto& s = state[(size_t) channel];
        const auto yH = (x - (R2 + g) * s[0] - s[1]) * h;

        const auto yB = g * yH + s[0];
        s[0] = g * yH + yB;

        const auto yL = g * yB + s[1];
        s[1] = g * yB + yL;

        if (filterType == Type::allpass)
            return yL - R2 * yB + yH;

        const auto yH2 = ((filterType == Type::lowpass ? yL : yH) - (R2 + g) * s[2] - s[3]) * h;

        const auto yB2 = g * yH2 + s[2];
        s[2] = g * yH2 + yB2;

        const auto yL2 = g * yB2 + s[3];
        s[3] = g * yB2 + yL2;

        return filterType == Type::lowpass ? yL2 : yH2;
    }

private:
    void update() noexcept
    {
        // Computed exactly as JUCE does, mixed precision included.
        g = (float) std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
        R2 = (float) std::sqrt (2.0);
        h = (float) (1.0 / (1.0 + R2 * g + g * g));
    }

    std::array<std::array<float, 4>, 2> state {};
    float cutoffFrequency = 2000.0f;
    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
};
} // namespace wendrel::engine
