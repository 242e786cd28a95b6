// The preset chip's menu: factory presets by category, then the user section.
#include "editor/WendrelAudioProcessorEditor.h"

#include "editor/FactoryPresets.h"

#include <cstring>

namespace wendrel::ui
{
// Factory items get ids 1 to numFactoryPresets, their index plus one, so 0 stays free for a
// dismissed menu. A section header starts whenever a row's category text differs from the previous
// row's, so rows of one category must be adjacent in factoryPresets.
juce::PopupMenu WendrelAudioProcessorEditor::buildPresetMenu()
{
    juce::PopupMenu menu;
    const char* previousCategory = "";
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& row = factoryPresets[(size_t) i];
        if (std::strcmp (row.category, previousCategory) != 0)
        {
            // The second column starts at "Stacks".
            if (i == 13 && menu.getNumItems() > 0)
                menu.addColumnBreak();
            menu.addSectionHeader (juce::String (juce::CharPointer_UTF8 (row.category)));
            previousCategory = row.category;
        }
        menu.addItem (i + 1, juce::String (juce::CharPointer_UTF8 (row.name)), true, false);
    }

    // The user section goes after every factory item.
    presetMenu.addToMenu (menu);
    menu.setLookAndFeel (&lookAndFeel); // a popup window does not inherit the editor's look
    return menu;
}

std::function<void (int)> WendrelAudioProcessorEditor::makePresetMenuCallback()
{
    return [self = juce::Component::SafePointer (this)] (int result)
    {
        if (self != nullptr)
            self->handlePresetMenuResult (result);
    };
}

void WendrelAudioProcessorEditor::showPresetMenu()
{
    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withTargetComponent (&presetChip)
                                         .withMinimumNumColumns (2)
                                         .withMaximumNumColumns (2),
                                     makePresetMenuCallback());
}

void WendrelAudioProcessorEditor::handlePresetMenuResult (int result)
{
    // Zero or less means the menu closed without a choice.
    if (result <= 0)
        return;

    juce::Component::SafePointer<WendrelAudioProcessorEditor> self (this);
    // Ids 10000 to 11299 belong to the user section that presetMenu added, and presetMenu handles
    // them once pending edits have ended.
    if (result >= 10000 && result <= 11299)
    {
        if (! flushPendingEdits())
            return;
        if (self != nullptr)
            presetMenu.handleMenuResult (result);
        return;
    }

    if (result >= 1 && result <= numFactoryPresets)
    {
        auto& tree = processor.apvts;
        if (! flushPendingEdits())
            return;

        // The menu id is the index plus one, so result 5 applies factoryPresets[4]. The parameter
        // changes can reach the host, hence the check of self afterwards.
        applyFactoryPreset (tree, result - 1);
        if (self == nullptr)
            return;

        // After a factory preset the user menu's current entry is cleared and the chip shows the
        // factory name.
        presetMenu.clearCurrent();
        presetChip.setText (juce::String (juce::CharPointer_UTF8 (factoryPresets[(size_t) (result - 1)].name)));
    }
}
} // namespace wendrel::ui
