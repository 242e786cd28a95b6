#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace drovel3::ui
{
// The editor's self-describing table of keys and gestures, shown by ShortcutSheet.
// Rows that carry key presses also carry the action the owner runs for them.
// Message thread only.
class ShortcutList
{
public:
    struct Row
    {
        juce::String keys;                      // as shown; tokens separated by single spaces
        juce::String description;
        juce::String section;
        juce::Array<juce::KeyPress> keyPresses; // empty for gesture rows
        std::function<void()> action;           // empty for gesture rows
    };

    // Section given to the rows added next; the owner assigns it directly.
    juce::String currentSection;
    std::vector<Row> rows;

    void add (juce::Array<juce::KeyPress> keyPresses, const juce::String& keys,
              const juce::String& description, std::function<void()> action);

    void addKey (const juce::KeyPress& key, const juce::String& description,
                 std::function<void()> action);

    // The section "CONTROLS": the gestures every toolkit control understands,
    // worded for the modifier keys of the current host.
    void addControlsSection();

    // The same section for hosts that do (Pro Tools) or do not swap the modifiers.
    void addControlsSection (bool proToolsModifiers);

    // The key text of a key press: modifiers, then the key's name, upper case.
    static juce::String keyText (const juce::KeyPress& key);
};
} // namespace drovel3::ui
