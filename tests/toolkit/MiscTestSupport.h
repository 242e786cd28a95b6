#pragma once

// Small helpers shared by the tests of the selector, the shortcut sheet and the tooltips.
#include <juce_gui_basics/juce_gui_basics.h>

namespace misctest
{
// Lets JUCE deliver what is pending (window mapping, focus, repaints).
inline void pump (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Writes a picture to WENDREL_TEST_OUTPUT_DIR (the temporary folder when unset)
// and returns the file, or an empty File when writing failed.
inline juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("WENDREL_TEST_OUTPUT_DIR", {});
    auto folder = env.isNotEmpty() ? juce::File (env)
                                   : juce::File::getSpecialLocation (juce::File::tempDirectory);
    folder.createDirectory();

    const auto file = folder.getChildFile (name);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};
    }
    return file;
}
} // namespace misctest
