/*
 * Turns the JSON body of an update reply into an UpdateInfo, using a platform word fixed at
 * compile time. A body that isn't a JSON object yields only the product and current version; its
 * empty latest means no result. checkedAt is left at 0 for the caller to fill.
 */
#include "updates/UpdateInfo.h"

namespace tesmar::updates
{
juce::String getPlatformWord()
{
   #if JUCE_WINDOWS
    return "win";
   #elif JUCE_MAC
    return "mac";
   #else
    return "linux";
   #endif
}

UpdateInfo UpdateInfo::fromReply (const juce::String& body, const juce::String& product,
                                  const juce::String& currentVersion)
{
    return fromReplyForPlatform (body, product, currentVersion, getPlatformWord());
}

UpdateInfo UpdateInfo::fromReplyForPlatform (const juce::String& body, const juce::String& product,
                                             const juce::String& currentVersion,
                                             const juce::String& platformWord)
{
    // Starts with latest, page and download empty and checkedAt at 0.
    UpdateInfo info { product, currentVersion, {}, {}, {}, 0 };

    const auto reply = juce::JSON::parse (body);

    if (! reply.isObject())
        return info;

    // The fallbacks apply only to a value that is empty before trimming.
    auto latest = reply.getProperty ("latest", {}).toString();

    // For example, {"latest":"","macVersion":"2.1"} with the word "mac" gives "2.1".
    if (latest.isEmpty())
        latest = reply.getProperty (platformWord + "Version", {}).toString();

    if (latest.isEmpty())
        latest = reply.getProperty ("version", {}).toString();

    info.latest = latest.trim();
    info.page = reply.getProperty ("page", {}).toString().trim();

    // A missing property gives a void var, which isObject rejects.
    const auto download = reply.getProperty ("download", {});

    // A "download" value that is a plain string rather than an object leaves download empty.
    if (download.isObject())
        info.download = download.getProperty (platformWord, {}).toString().trim();

    return info;
}
} // namespace tesmar::updates
