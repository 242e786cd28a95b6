#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>

namespace drovel3::ui::detail
{
// The one settings file of the toolkit, shared by every editor in the process and
// by the update checker. At most one exists at a time; it is made on first use and
// destroyed (writing pending changes) when its last holder lets go.
//
// Thread safety: get() may be called from any thread. Key reads and writes go
// through the lock of JUCE's property set, so a worker thread may write its keys
// while editors read theirs.
class SharedSettingsFile
{
public:
    // Keys of the toolkit's own preferences; both read as true when missing.
    static constexpr const char* showTooltipsKey = "showTooltips";
    static constexpr const char* checkForUpdatesKey = "checkForUpdates";

    // The process's settings object, made on first use. Opens no file.
    static std::shared_ptr<SharedSettingsFile> get();

    // The storage options: application "TesmarUI", folder "Tesmar Audio",
    // suffix ".settings", XML, saved 3000 ms after a change.
    static juce::PropertiesFile::Options makeOptions();

    ~SharedSettingsFile();

    // The stored value's integer reading being non-zero; true when the key is
    // missing (from the user file and from the all-users fallback) or when JUCE
    // provides no user settings.
    bool getBool (const juce::String& key);

    // Writes the value (JUCE stores 1 or 0) into the user settings and saves at
    // once. Returns false, writing nothing, when there are no user settings.
    bool setBool (const juce::String& key, bool value);

    // The stored text, or defaultValue when the key is missing or there are no
    // user settings.
    juce::String getString (const juce::String& key, const juce::String& defaultValue = {});

    // Writes the text into the user settings and saves at once. Returns false,
    // writing nothing, when there are no user settings.
    bool setString (const juce::String& key, const juce::String& value);

    // The user settings, opened on first call; null when JUCE provides none.
    juce::PropertiesFile* getUserSettings();

    // The underlying JUCE object, for callers that need more than the above.
    juce::ApplicationProperties& getProperties() noexcept { return properties; }

private:
    SharedSettingsFile();

    // Opening the files is lazy inside JUCE and not thread-safe by itself;
    // taken by any thread on every getUserSettings().
    std::mutex openLock;
    juce::ApplicationProperties properties;

    JUCE_DECLARE_NON_COPYABLE (SharedSettingsFile)
};
} // namespace drovel3::ui::detail
