#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wendrel::params
{
// Choice lists; a choice parameter stores the index into its list.
extern const juce::StringArray styleChoices;         // "Smooth", "Split", "Surgical"
extern const juce::StringArray listenChoices;        // "Off", "Band", "Voice", "Removed"
extern const juce::StringArray thresholdModeChoices; // "Relative", "Absolute"
extern const juce::StringArray latencyModeChoices;   // "Precise", "Live"
extern const juce::StringArray stereoModeChoices;    // "Stereo", "Mid Focus", "Sides"

// The absolute threshold is shown 38 dB below its stored value.
constexpr float absThresholdDisplayOffset = 38.0f;

// Skew that puts the middle of [start, end] at the geometric mean of its ends,
// computed in single precision.
float geometricCentreSkew (float start, float end);

// Builds the 18 parameters in host order. No side effects.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace wendrel::params
