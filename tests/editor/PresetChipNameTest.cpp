// What the preset chip shows after a user preset is deleted through the preset
// menu and its confirmation, answered with the keyboard in real windows.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/presets/ScopedEnv.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;
using wendrel::test::pumpUntil;

// The ID of an item under a sub-menu of the preset menu, or 0.
int itemUnder (const juce::PopupMenu& menu, const juce::String& subMenu, const juce::String& item)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == subMenu)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                if (sub.getItem().text == item)
                    return sub.getItem().itemID;
    return 0;
}

struct DeleteCase
{
    const char* name;
    bool factoryChosen; // after saving "Other", then "Mine", which makes "Mine" current
    const char* deleted;
    const char* chipAfter;
};

TEST (PresetChipName, DeletingAPresetLeavesTheChipAloneUnlessAnotherIsCurrent)
{
    const DeleteCase cases[] = {
        { "the current user preset: its name stays on the chip", false, "Mine", "Mine" },
        { "another user preset: the current one's name stays", false, "Other", "Mine" },
        { "a user preset after a factory preset: the factory name stays", true, "Mine", "Fast Rap" },
    };

    for (const auto& c : cases)
        wendrel::test::repeatIfFocusTaken ([&c]
        {
            SCOPED_TRACE (c.name);
            EditorShellHarness h;
            // Presets go under the temporary home, whatever the environment says.
            const presettest::ScopedEnv appData ("APPDATA", h.sandbox.getHome().getFullPathName().toStdString());
            ASSERT_TRUE (h.showInWindow());
            auto& e = *h.editor;
            auto& menu = e.getPresetMenu();

            ASSERT_TRUE (menu.savePreset ("Other", false).succeeded());
            ASSERT_TRUE (menu.savePreset ("Mine", false).succeeded());
            if (c.factoryChosen)
                e.makePresetMenuCallback() (10); // "Fast Rap"
            ASSERT_EQ (e.getPresetChip().getButtonText(), c.factoryChosen ? "Fast Rap" : "Mine");
            ASSERT_EQ (menu.getCurrentName(), c.factoryChosen ? "" : "Mine");

            const auto id = itemUnder (e.buildPresetMenu(), "Delete preset", c.deleted);
            ASSERT_NE (id, 0);
            e.makePresetMenuCallback() (id);

            // The confirmation, answered with Return in its own window.
            ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
                                    wendrel::test::popupWaitMs));
            juce::Component::SafePointer<juce::Component> dialog (juce::Component::getCurrentlyModalComponent());
            EXPECT_EQ (dialog->getName(), "Delete preset?");
            ASSERT_TRUE (wendrel::test::focusWindow (*dialog));
            EXPECT_TRUE (dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
            ASSERT_TRUE (pumpUntil ([&dialog] { return dialog == nullptr; }, wendrel::test::popupWaitMs));

            EXPECT_EQ (itemUnder (e.buildPresetMenu(), "Delete preset", c.deleted), 0) << "deleted";
            EXPECT_EQ (e.getPresetChip().getButtonText(), c.chipAfter);
            EXPECT_EQ (e.getPresetChip().getTitle(), c.chipAfter);
        });
}
} // namespace
