/*
 * runsInArdour tries JUCE's host check first and falls back to the name test on the host path, so
 * either one is enough; the name tests ignore case.
 */
#include "processor/HostDetection.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace wendrel::host
{
bool isArdourExecutable (const juce::File& executable)
{
    return executable.getFileName().containsIgnoreCase ("ardour")
        || executable.getParentDirectory().getFileName().startsWithIgnoreCase ("ardour");
}

bool runsInArdour()
{
    return juce::PluginHostType().isArdour()
        || isArdourExecutable (juce::File (juce::PluginHostType::getHostPath()));
}
} // namespace wendrel::host
