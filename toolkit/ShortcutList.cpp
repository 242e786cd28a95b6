/*
 * Builds the rows of the shortcut table. Each row has display text for its keys, a description,
 * the section that was current when it was added, and, for real keys, the key presses plus an
 * action. keyText turns a KeyPress into that display text, and ShortcutSheet later splits it at
 * spaces into chips.
 */
#include "toolkit/ShortcutList.h"

#include "toolkit/FeelSpec.h"

namespace drovel3::ui
{
namespace
{
juce::String keyName (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // Backspace and delete both show as DELETE.
    if (code == 8 || code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        return "DELETE";
    if (code == 9)  return "TAB";
    if (code == 13) return "ENTER";
    if (code == 27) return "ESC";
    if (code == 32) return "SPACE";
    if (code == juce::KeyPress::leftKey)  return "LEFT";
    if (code == juce::KeyPress::upKey)    return "UP";
    if (code == juce::KeyPress::rightKey) return "RIGHT";
    if (code == juce::KeyPress::downKey)  return "DOWN";

    // A key with a printable text character, code 33 or above, shows that character in upper case.
    if (const auto c = key.getTextCharacter(); c >= 33)
        return juce::String::charToString (c).toUpperCase();

    // Control codes and codes beyond ASCII fall back to JUCE's own description.
    if (code <= 32 || code > 126)
    {
        // Described without its modifiers: they are already spelled out in front.
        return juce::KeyPress (code).getTextDescription().toUpperCase();
    }

    // Reached only for codes 33 to 126 that carry no text character; here the code itself is shown
    // as the character.
    return juce::String::charToString (static_cast<juce::juce_wchar> (code)).toUpperCase();
}
} // namespace

void ShortcutList::add (juce::Array<juce::KeyPress> keyPresses, const juce::String& keys,
                        const juce::String& description, std::function<void()> action)
{
    // Rows keep insertion order. The section is captured now, so a later change to currentSection
    // leaves earlier rows where they are.
    rows.push_back ({ keys, description, currentSection, std::move (keyPresses), std::move (action) });
}

void ShortcutList::addKey (const juce::KeyPress& key, const juce::String& description,
                           std::function<void()> action)
{
    add ({ key }, keyText (key), description, std::move (action));
}

void ShortcutList::addControlsSection()
{
    // Pro Tools takes the fine-drag key for itself; the toolkit's rule says which.
    addControlsSection (feelModifiers().fineMask == feelModifiersForHost (true).fineMask);
}

// Gesture rows carry no key presses and no action, so an owner that dispatches keys by row finds
// nothing to run for them.
void ShortcutList::addControlsSection (bool proToolsModifiers)
{
    currentSection = "CONTROLS";
    add ({}, "Drag", "Adjust", {});
    add ({}, proToolsModifiers ? "CMD + drag" : "SHIFT + drag", "Fine adjust, 10x finer", {});
    add ({}, "Wheel", "Step on the parameter grid", {});
    add ({}, "SHIFT + wheel", "Fine steps", {});
    add ({}, "Double-click", "Reset to default; value box: type an exact value", {});
    add ({}, proToolsModifiers ? "ALT + click" : "CMD + click", "Reset to default", {});
    add ({}, "ARROWS", "Nudge one grid step; SHIFT = fine", {});
}

juce::String ShortcutList::keyText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::StringArray tokens;

    // Command is spelled CTRL on every platform, and the order is fixed: CTRL, ALT, SHIFT, then
    // the key; command+shift+z gives "CTRL SHIFT Z".
    if (mods.isCommandDown()) tokens.add ("CTRL");
    if (mods.isAltDown())     tokens.add ("ALT");
    if (mods.isShiftDown())   tokens.add ("SHIFT");

    tokens.add (keyName (key));
    return tokens.joinIntoString (" ");
}
} // namespace drovel3::ui
