#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tesmar::presets
{
// v clamped to 0..1, mapped into the parameter's range, snapped to a legal
// value and mapped back: what getValue reports after setValue (v).
float snapNormalised (const juce::RangedAudioParameter& parameter, float v);

// A value within four float steps of x whose snapped image is exactly x, so that
// a restored parameter reads back the stored value; x itself when there is none.
float nudgeToRoundTrip (const juce::AudioProcessorParameter& parameter, float x);
} // namespace tesmar::presets
