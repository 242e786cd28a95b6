#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginUnderTest.h"

#include <memory>

namespace wendrel::hosttest
{
inline juce::File bundlePath()
{
    return juce::File (WENDREL_VST3_BUNDLE);
}

// The one plug-in the built bundle describes; false when the bundle does not
// describe exactly one.
inline bool describeBundle (juce::VST3PluginFormat& format, juce::PluginDescription& description)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath().getFullPathName());
    if (found.size() != 1)
        return false;
    description = *found[0];
    return true;
}

// A new instance of the built plug-in at 48 kHz, block 512, as a host makes it;
// null when it cannot be made.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (juce::VST3PluginFormat& format)
{
    juce::PluginDescription description;
    if (! describeBundle (format, description))
        return {};
    juce::String error;
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}
} // namespace wendrel::hosttest
