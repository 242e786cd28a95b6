/*
 * Checks wendrel::host::isArdourExecutable against a table of executable paths: the packaged and
 * bundled Ardour binaries and its headless session runner and Lua session tool must count as
 * Ardour, while other hosts, and a path whose only "ardour" is a parent directory, must not.
 */
#include "processor/HostDetection.h"

#include <gtest/gtest.h>

namespace
{
TEST (HostDetection, KnowsArdourAndItsOwnToolsByTheirExecutables)
{
    struct Case { const char* path; bool ardour; };
    const Case cases[] = {
        { "/usr/lib/ardour7/ardour-7.3.0~ds0", true },      // Debian's Ardour
        { "/usr/lib/ardour7/hardour-7.3.0~ds0", true },     // its headless session runner
        { "/usr/lib/ardour7/luasession", true },            // its Lua session tool
        { "/opt/Ardour-8.12.0/lib/ardour-8.12.0", true },
        { "/usr/bin/python3.11", false },
        { "/usr/lib/lmms/lmms", false },
        { "/opt/REAPER/reaper", false },
        { "/home/ardour/bin/batch-host", false },           // an "ardour" higher up says nothing
        { "/usr/lib/bitwig-studio/bitwig-studio", false },
    };
    // Each path goes in as a juce::File, and the path is streamed with any failure so the failing
    // case names itself.
    for (const auto& c : cases)
        EXPECT_EQ (wendrel::host::isArdourExecutable (juce::File (c.path)), c.ardour) << c.path;
}
} // namespace
