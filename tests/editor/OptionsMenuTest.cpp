// The OPTIONS chip's menu, opened and used with the pointer and the keyboard in a
// real window.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;
using wendrel::test::pumpUntil;

TEST (OptionsMenu, KeyboardShortcutsItemOpensTheSheet)
{
    // The menu closes when another program takes the focus: the whole use repeats then.
    wendrel::test::repeatIfFocusTaken ([]
    {
        EditorShellHarness h;
        ASSERT_TRUE (h.showInWindow());
        ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
        auto& e = *h.editor;
        const bool tooltipsBefore = e.getTooltipHost().areTooltipsEnabled();
        wendrel::test::PeerInput in (e);

        in.click (in.centreOf (e.getOptionsChip()));
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                wendrel::test::popupWaitMs)) << "no menu";
        ASSERT_EQ (e.getShortcutSheet(), nullptr);

        // OPTIONS, Show tooltips, Check for updates, Keyboard shortcuts…: the third
        // item down, chosen with Return. The keys reach the menu through the editor's window.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (in.key (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_TRUE (in.key (juce::KeyPress (juce::KeyPress::returnKey)));

        ASSERT_TRUE (pumpUntil ([&e] { return e.getShortcutSheet() != nullptr && e.getShortcutSheet()->isVisible(); },
                                wendrel::test::popupWaitMs)) << "the sheet did not open";
        auto& sheet = *e.getShortcutSheet();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the menu closed";
        EXPECT_EQ (sheet.getBounds(), e.getLocalBounds());
        for (int i = e.getIndexOfChildComponent (&sheet) + 1; i < e.getNumChildComponents(); ++i)
            EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop()) << "in front of every other control";
        EXPECT_TRUE (sheet.hasKeyboardFocus (true));
        EXPECT_EQ (sheet.getList().rows.size(), e.getShortcutTable().rows.size());
        EXPECT_EQ (e.getTooltipHost().areTooltipsEnabled(), tooltipsBefore) << "no other item ran";

        // Escape, typed on the sheet, closes it again.
        EXPECT_TRUE (in.key (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (sheet.isVisible());
    });
}
} // namespace
