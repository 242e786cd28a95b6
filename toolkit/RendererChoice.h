#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace drovel3::ui
{
// Picks the editor's rendering engine once, on the first call that finds a window
// peer: software unless DROVEL3_ENABLE_NATIVE_RENDERER asks for the platform's
// accelerated renderer and DROVEL3_FORCE_SOFTWARE_RENDERER does not forbid it.
// Message thread only.
struct RendererChoice
{
    // True once a choice has been made on a peer; later calls do nothing.
    bool applied = false;

    void apply (juce::Component& editor);

    // The decision itself, on the engines a peer offers: reads the variables now and
    // hands the chosen index to selectEngine (not called when the peer's engine is to
    // stay). Does nothing once applied.
    void applyToEngines (const juce::StringArray& offeredEngines,
                         const std::function<void (int)>& selectEngine);

    // The value of an environment variable as the integer its text starts with
    // (leading white space, an optional sign, digits); 0 when unset, empty or
    // without leading digits. Saturates instead of overflowing.
    static long long readEnvironmentInteger (const char* variableName);

    // The same reading for a text already at hand (null reads as 0).
    static long long parseLeadingInteger (const char* text);

    // Whether the environment asks for the platform renderer right now.
    static bool nativeRequested();

    // Index in the offered engine names of the engine to select, or -1 to leave
    // the peer's engine as it is.
    static int chooseEngine (const juce::StringArray& offeredEngines, bool native);
};
} // namespace drovel3::ui
