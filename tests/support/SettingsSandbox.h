#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

#include <unistd.h>
#include <string>

namespace wendrel::test
{
// Points HOME at a fresh temporary folder for the life of the object, so that the
// shared settings file ($HOME/Tesmar Audio/TesmarUI.settings on Linux) never
// touches the user's real one. JUCE reads HOME each time it resolves "~", so a
// settings object made after this sees the sandbox. Make no settings object
// before, and let go of every one before the sandbox ends.
class SettingsSandbox
{
public:
    SettingsSandbox()
    {
        if (const char* home = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = home;
        }

        // Test processes run in parallel: the process ID keeps their folders apart.
        static int made = 0;
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("wendrel-settings-test-" + juce::String (::getpid()) + "-" + juce::String (++made));
        folder.deleteRecursively();
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~SettingsSandbox()
    {
        if (hadHome)
            ::setenv ("HOME", oldHome.c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File getHome() const { return folder; }

    juce::File getSettingsFile() const
    {
        return folder.getChildFile ("Tesmar Audio").getChildFile ("TesmarUI.settings");
    }

    // Writes the settings file as JUCE's XML properties format, by hand.
    void writeSettings (std::initializer_list<std::pair<const char*, const char*>> values) const
    {
        juce::XmlElement root ("PROPERTIES");

        for (const auto& [name, value] : values)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", name);
            e->setAttribute ("val", value);
        }

        getSettingsFile().getParentDirectory().createDirectory();
        root.writeTo (getSettingsFile());
    }

    // The value stored under key in the settings file on disk; empty when absent.
    juce::String readStored (const juce::String& key) const
    {
        if (auto xml = juce::parseXML (getSettingsFile()))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                if (e->getStringAttribute ("name") == key)
                    return e->getStringAttribute ("val");

        return {};
    }

private:
    juce::File folder;
    bool hadHome = false;
    std::string oldHome;
};
} // namespace wendrel::test
