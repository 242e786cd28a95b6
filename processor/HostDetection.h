#pragma once

#include <juce_core/juce_core.h>

// Telling the hosts apart whose quirks the processor has to work around.
namespace wendrel::host
{
// An Ardour executable: its name holds "ardour", or it sits in a folder whose name
// starts with "ardour", as Ardour's own tools do under other names (Debian's
// headless Lua session is /usr/lib/ardour7/luasession).
bool isArdourExecutable (const juce::File& executable);

// This process is Ardour, as JUCE's PluginHostType sees it or by its executable.
bool runsInArdour();
} // namespace wendrel::host
