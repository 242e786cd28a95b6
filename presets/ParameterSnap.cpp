/*
 * Finds a normalised value that reads back bit-exactly after a restore. snapNormalised round-trips
 * a value through the parameter's range. nudgeToRoundTrip searches float steps on both sides of x,
 * nearest first, for a value whose snapped image equals x.
 */
#include "presets/ParameterSnap.h"

#include <cmath>

namespace tesmar::presets
{
float snapNormalised (const juce::RangedAudioParameter& parameter, float v)
{
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (v));
}

float nudgeToRoundTrip (const juce::AudioProcessorParameter& parameter, float x)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);

    if (ranged == nullptr)
        return x;

    const auto snapsTo = [ranged, x] (float v)
    {
        // Exact comparison: the point is a bit-exact read-back.
        return snapNormalised (*ranged, v) == x;
    };

    if (snapsTo (x))
        return x;

    auto up = x;
    auto down = x;

    // Pass n tests x moved n float steps up, then n steps down, so the upper candidate wins a tie.
    for (int pass = 0; pass < 4; ++pass)
    {
        up = std::nextafter (up, 1.0f);
        down = std::nextafter (down, 0.0f);

        if (snapsTo (up))
            return up;

        if (snapsTo (down))
            return down;
    }

    return x;
}
} // namespace tesmar::presets
