/*
 * Builds the parameter set for an AudioProcessorValueTreeState. createLayout adds each parameter
 * through small helpers that fix the shared attributes, so every parameter is generic,
 * automatable, not meta and not inverted. Float ranges are linear and stepped, except the two band
 * edges, whose skew comes from geometricCentreSkew. The absolute threshold has its own helper
 * because its text conversion shifts the shown value.
 */
#include "processor/ParameterLayout.h"

#include "processor/ParameterIds.h"

#include <cmath>

namespace wendrel::params
{
const juce::StringArray styleChoices { "Smooth", "Split", "Surgical" };
const juce::StringArray listenChoices { "Off", "Band", "Voice", "Removed" };
const juce::StringArray thresholdModeChoices { "Relative", "Absolute" };
const juce::StringArray latencyModeChoices { "Precise", "Live" };
const juce::StringArray stereoModeChoices { "Stereo", "Mid Focus", "Sides" };

// Needs 0 < start < end, so that the centre's share of the range lies strictly between 0 and 1.
float geometricCentreSkew (float start, float end)
{
    const float centre = std::sqrt (start * end);
    // Worked example for 1000 to 16000: the centre is 4000 and its share is 3000 / 15000 = 0.2, so
    // skew = ln 0.5 / ln 0.2 ≈ 0.431; a normalised range then maps 0.5 to 0.5^(1 / 0.431) = 0.2,
    // which is 4000 Hz.
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Every parameter shares version hint 1.
    juce::ParameterID idOf (const char* id) { return { id, 1 }; }

    void addFloat (Layout& layout, const char* id, const char* name,
                   float start, float end, float step, float skew, float defaultValue,
                   const char* label)
    {
        // The final false keeps the skew one-sided from start rather than symmetric about the
        // middle; the step snaps values, for example to 0.1 units.
        const juce::NormalisableRange<float> range (start, end, step, skew, false);
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (label)
                              .withCategory (juce::AudioProcessorParameter::genericParameter)
                              .withAutomatable (true)
                              .withMeta (false)
                              .withInverted (false);
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue, attributes));
    }

    void addChoice (Layout& layout, const char* id, const char* name,
                    const juce::StringArray& choices, int defaultIndex)
    {
        auto attributes = juce::AudioParameterChoiceAttributes()
                              .withCategory (juce::AudioProcessorParameter::genericParameter)
                              .withAutomatable (true)
                              .withMeta (false)
                              .withInverted (false);
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex, attributes));
    }

    void addAbsThreshold (Layout& layout)
    {
        // The stored value runs linearly from -60 to 0 in 0.1 steps.
        const juce::NormalisableRange<float> range (-60.0f, 0.0f, 0.1f, 1.0f, false);
        // The text shown is the stored value minus 38 with one decimal, so the default of -30
        // reads as -68.0 and the range reads -98 to -38; typed text gets 38 added back, so "-50"
        // stores -12.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel ("dBFS")
                              .withCategory (juce::AudioProcessorParameter::genericParameter)
                              .withAutomatable (true)
                              .withMeta (false)
                              .withInverted (false)
                              .withStringFromValueFunction ([] (float value, int)
                                  { return juce::String (value - absThresholdDisplayOffset, 1); })
                              .withValueFromStringFunction ([] (const juce::String& text)
                                  { return static_cast<float> (text.getDoubleValue()) + absThresholdDisplayOffset; });
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (ids::absThreshold), "Absolute Threshold",
                                                                 range, -30.0f, attributes));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    // Hosts see the parameters in the order they are added, so inserting one in the middle shifts
    // the index of every parameter after it.
    Layout layout;
    addFloat (layout, ids::amount, "Amount", 0.0f, 150.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloat (layout, ids::range, "Range", 0.0f, 24.0f, 0.1f, 1.0f, 6.0f, "dB");
    // The skew puts the slider's midpoint at 4000 Hz for this band and at about 6325 Hz for the
    // high band.
    addFloat (layout, ids::bandLo, "Band Low", 1000.0f, 16000.0f, 1.0f,
              geometricCentreSkew (1000.0f, 16000.0f), 4500.0f, "Hz");
    addFloat (layout, ids::bandHi, "Band High", 2000.0f, 20000.0f, 1.0f,
              geometricCentreSkew (2000.0f, 20000.0f), 10000.0f, "Hz");
    // Default index 2 selects "Surgical".
    addChoice (layout, ids::style, "Style", styleChoices, 2);
    addFloat (layout, ids::speed, "Speed", -50.0f, 50.0f, 0.1f, 1.0f, 0.0f, "%");
    addChoice (layout, ids::listen, "Listen", listenChoices, 0);
    addFloat (layout, ids::output, "Output", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB");
    // Bypass is a plain bool that starts off.
    layout.add (std::make_unique<juce::AudioParameterBool> (
        idOf (ids::bypass), "Bypass", false,
        juce::AudioParameterBoolAttributes()
            .withCategory (juce::AudioProcessorParameter::genericParameter)
            .withAutomatable (true)
            .withMeta (false)
            .withInverted (false)));
    addChoice (layout, ids::thresholdMode, "Threshold Mode", thresholdModeChoices, 0);
    addFloat (layout, ids::thresholdOffset, "Threshold Offset", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB");
    addAbsThreshold (layout);
    addChoice (layout, ids::latencyMode, "Latency Mode", latencyModeChoices, 0);
    addChoice (layout, ids::stereoMode, "Stereo Mode", stereoModeChoices, 0);
    addFloat (layout, ids::channelLink, "Channel Link", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloat (layout, ids::attackTrim, "Attack Trim", -50.0f, 50.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloat (layout, ids::releaseTrim, "Release Trim", -50.0f, 50.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloat (layout, ids::sensitivity, "Sensitivity", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    return layout;
}
} // namespace wendrel::params
