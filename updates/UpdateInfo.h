#pragma once

#include <juce_core/juce_core.h>

namespace tesmar::updates
{
// The word this build sends as "platform" and looks for in a reply:
// "win" on Windows, "mac" on macOS, "linux" on Linux.
juce::String getPlatformWord();

// What one successful update check learned. An empty latest means no result.
struct UpdateInfo
{
    juce::String product;
    juce::String currentVersion;
    juce::String latest;
    juce::String page;
    juce::String download;
    juce::int64 checkedAt = 0; // milliseconds since 1970 of the successful check; 0 = never

    // Reads a reply body for this build's platform word.
    static UpdateInfo fromReply (const juce::String& body, const juce::String& product,
                                 const juce::String& currentVersion);

    // Reads a reply body for the given platform word. The newest version is
    // "latest", else "<word>Version", else "version"; the download link is the
    // entry named by the word in the "download" object.
    static UpdateInfo fromReplyForPlatform (const juce::String& body, const juce::String& product,
                                            const juce::String& currentVersion,
                                            const juce::String& platformWord);
};
} // namespace tesmar::updates
