// The editor's keyboard: its rows of the shortcut table and the routing of keys.
#include "editor/WendrelAudioProcessorEditor.h"

namespace wendrel::ui
{
// Rows made with gesture carry no action and only describe a mouse or keyboard move on the sheet.
// Rows made with key carry an action that keyPressed runs when that key is pressed with no
// modifiers.
void WendrelAudioProcessorEditor::fillShortcutTable()
{
    shortcutTable.addControlsSection();
    shortcutTable.currentSection = "WENDREL";

    const auto gesture = [this] (const char* keys, const char* description)
    {
        shortcutTable.add ({}, juce::String (juce::CharPointer_UTF8 (keys)),
                           juce::String (juce::CharPointer_UTF8 (description)), {});
    };
    const auto key = [this] (int code, const juce::String& description, std::function<void()> action)
    {
        shortcutTable.addKey (juce::KeyPress (code, juce::ModifierKeys(), 0), description, std::move (action));
    };
    const auto listen = [] (const char* what) { return "Listen " + juce::String (what) + " (the same key again returns to off)"; };

    gesture ("Drag band", "Move both edges, the band's width kept");
    gesture ("Drag band edge", "Move that edge alone");
    gesture ("Click band", "Show exact LOW / HIGH fields (Hz or kHz)");
    gesture ("Band Left / Right", "Move selected edge or body; Shift = fine");
    gesture ("Band Enter / Escape", "Type selected edge / close band values");
    gesture ("SHIFT + drag band", "Fine, 0.25x (band and edges)");
    gesture ("Wheel over band", "Widen / narrow around the centre; SHIFT = fine");
    gesture ("Double-click band", "Reset the band to 4.5k / 10k");
    gesture ("Click an ess", "Freeze its inspect card");
    key ('1', listen ("Band"), [this] { toggleListen (1); });
    key ('2', listen ("Voice"), [this] { toggleListen (2); });
    key ('3', listen ("Removed"), [this] { toggleListen (3); });
    key ('d', "Show or hide the drawer", [this] { setDrawerOpen (! drawerPanel.isVisible()); });
    key ('l', "LEARN: place the band from the last seconds", [this] { runLearn(); });
    key ('b', "Toggle bypass", [this] { toggleBypass(); });
    // Escape is a row like the others, but keyPressed hands it back to the host when neither the
    // inspect card nor the drawer is visible.
    key (juce::KeyPress::escapeKey, "Close the inspect card, the drawer or this sheet", [this] { dismissOverlay(); });
    // This row has no action. keyPressed catches '?' earlier by its typed character, whatever
    // modifier produced it.
    gesture ("?", "Open this shortcut sheet");
}

bool WendrelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // No shortcut while the user types into a value box or a dialog field.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    // While the sheet is open, only Escape is used, to dismiss it. Every other key returns false,
    // so no action in the table fires behind the sheet.
    if (shortcutSheet != nullptr && shortcutSheet->isVisible())
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;
        shortcutSheet->dismiss();
        return true;
    }

    // '?' by its character: Shift + / types it on many layouts.
    if (key.getTextCharacter() == '?')
    {
        showShortcutSheet();
        return true;
    }

    // Rows are tried in table order and the first matching press wins. Rows without an action, the
    // gesture rows, are skipped.
    for (const auto& row : shortcutTable.rows)
    {
        if (row.action == nullptr)
            continue;

        for (const auto& press : row.keyPresses)
        {
            // KeyPress equality also compares modifier flags, so a row added with no modifiers
            // does not fire for, say, Ctrl+D.
            if (! (key == press))
                continue;

            // Escape with nothing to close belongs to the host.
            if (press.getKeyCode() == juce::KeyPress::escapeKey && ! inspectCard.isVisible() && ! drawerPanel.isVisible())
                return false;

            // The action is copied before the call, so running it does not depend on the row
            // staying where it is.
            const auto action = row.action; // the action may rebuild nothing, but keep it safe
            action();
            return true;
        }
    }

    // An unmatched key returns false so the host or a parent component can use it.
    return false;
}
} // namespace wendrel::ui
