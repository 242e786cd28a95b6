#pragma once

#include "toolkit/ShortcutList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace drovel3::ui
{
// The overlay that shows a ShortcutList: it dims the whole editor, draws a glass
// panel titled "KEYBOARD SHORTCUTS" with the rows scrolling inside, and closes on
// Escape or a click outside the panel. The owner creates it once as a hidden child
// and shows it with a fresh copy of the rows each time. Message thread only.
class ShortcutSheet : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    // The rows with their key chips; as tall as its content.
    class ListComponent : public juce::Component
    {
    public:
        ListComponent() = default;
        ~ListComponent() override;

        std::vector<ShortcutList::Row> rows; // the sheet's own copy of the table
        int keyColumnWidth = 150;            // width reserved for the key column

        int contentHeight() const;

        // A row's key text split at single spaces, empty tokens kept.
        static juce::StringArray splitKeyTokens (const juce::String& keys);

        // A token drawn as a key chip rather than as a plain word.
        static bool isKeyChip (const juce::String& token);

        // Width of a token as drawn (chips include their padding).
        static float tokenWidth (const juce::String& token);

        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
    };

    ShortcutSheet();
    ~ShortcutSheet() override;

    // Run after the sheet has hidden itself; may be empty.
    std::function<void()> onDismiss;

    // Covers the parent, takes a copy of the table's rows, and comes to the front
    // with the keyboard focus.
    void show (const ShortcutList& table);

    // Hides the sheet, then runs onDismiss (also when it was hidden already).
    void dismiss();

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    ListComponent& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentSizeChanged() override;

    static constexpr int scrollBarThickness = 8;

private:
    juce::Rectangle<int> panelBounds;
    juce::Viewport viewport;
    ListComponent list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutSheet)
};
} // namespace drovel3::ui
