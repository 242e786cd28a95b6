/*
 * Checks ShortcutList, the table of key and gesture rows. keyText spells a KeyPress as modifier
 * words followed by the key's name. add and addKey append rows stamped with whatever
 * currentSection holds at the moment of the call. addControlsSection fills a seven-row CONTROLS
 * section whose two modifier rows depend on the proTools flag or on the host. One case also checks
 * setAccessibleText, where an empty description leaves the earlier one in place.
 */
#include "toolkit/AccessibleText.h"
#include "toolkit/ShortcutList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
using drovel3::ui::ShortcutList;
using juce::KeyPress;
using juce::ModifierKeys;

TEST (ShortcutList, KeyTextOfKeyPresses)
{
    // commandModifier is the flag keyText spells CTRL; the cases below show modifiers always come
    // out as CTRL, ALT, SHIFT, whatever order they were ORed in.
    const int ctrl = ModifierKeys::commandModifier;
    const int alt = ModifierKeys::altModifier;
    const int shift = ModifierKeys::shiftModifier;

    struct Case { KeyPress key; const char* text; };
    // Backspace, key code 8 and Delete all read DELETE, and letters come out upper case. A shifted
    // key that carries a text character shows that character: '/' typed as '?' gives SHIFT ?.
    const Case cases[] = {
        { KeyPress ('z', ModifierKeys (ctrl | shift), 0), "CTRL SHIFT Z" },
        { KeyPress ('z', ModifierKeys (shift | alt | ctrl), 0), "CTRL ALT SHIFT Z" },
        { KeyPress (KeyPress::backspaceKey), "DELETE" },
        { KeyPress (8), "DELETE" },
        { KeyPress (KeyPress::deleteKey), "DELETE" },
        { KeyPress (KeyPress::tabKey), "TAB" },
        { KeyPress (KeyPress::returnKey), "ENTER" },
        { KeyPress (KeyPress::escapeKey), "ESC" },
        { KeyPress (KeyPress::spaceKey), "SPACE" },
        { KeyPress (KeyPress::leftKey), "LEFT" },
        { KeyPress (KeyPress::upKey, ModifierKeys (shift), 0), "SHIFT UP" },
        { KeyPress (KeyPress::rightKey), "RIGHT" },
        { KeyPress (KeyPress::downKey), "DOWN" },
        { KeyPress ('/', ModifierKeys (shift), '?'), "SHIFT ?" },
        { KeyPress ('?', ModifierKeys(), '?'), "?" },
        { KeyPress ('1', ModifierKeys(), 0), "1" },
        { KeyPress ('d', ModifierKeys(), 0), "D" },
        { KeyPress ('l', ModifierKeys(), 'l'), "L" },
        { KeyPress ('b', ModifierKeys(), 0), "B" },
        { KeyPress (KeyPress::F1Key), "F1" },
        // Modifiers are spelled once, in front, also for keys named by JUCE.
        { KeyPress (KeyPress::F5Key, ModifierKeys (ctrl | shift), 0), "CTRL SHIFT F5" },
        { KeyPress (KeyPress::homeKey, ModifierKeys (alt), 0), "ALT HOME" },
    };
    // The streamed key code names the failing case, since several cases expect the same text.
    for (const auto& c : cases)
        EXPECT_EQ (ShortcutList::keyText (c.key), juce::String (c.text))
            << "key code " << c.key.getKeyCode();
}

TEST (ShortcutList, RowsTakeTheCurrentSectionAndKeepTheirActions)
{
    ShortcutList list;
    // runs counts the actions: +1 for the B row and +10 for the two-key row, so 11 proves each
    // fired exactly once.
    int runs = 0;
    // Added before any section is set, so this row's section stays the empty string.
    list.add ({}, "Drag band", "Move both edges", {});
    list.currentSection = "WENDREL";
    list.addKey (KeyPress ('b', ModifierKeys(), 0), "Toggle bypass", [&runs] { ++runs; });
    // add takes the key presses and the shown text separately, while addKey above derives the text
    // from its key through keyText.
    list.add ({ KeyPress ('1'), KeyPress ('2') }, "1 2", "Two keys", [&runs] { runs += 10; });

    ASSERT_EQ (list.rows.size(), 3u);
    EXPECT_EQ (list.rows[0].section, juce::String());
    EXPECT_EQ (list.rows[0].keys, "Drag band");
    EXPECT_EQ (list.rows[0].description, "Move both edges");
    EXPECT_TRUE (list.rows[0].keyPresses.isEmpty());
    EXPECT_FALSE (list.rows[0].action);

    EXPECT_EQ (list.rows[1].section, "WENDREL");
    EXPECT_EQ (list.rows[1].keys, "B");
    ASSERT_EQ (list.rows[1].keyPresses.size(), 1);
    EXPECT_EQ (list.rows[1].keyPresses[0], KeyPress ('b', ModifierKeys(), 0));
    ASSERT_TRUE (list.rows[1].action);
    list.rows[1].action();
    EXPECT_EQ (runs, 1);

    EXPECT_EQ (list.rows[2].keyPresses.size(), 2);
    list.rows[2].action();
    EXPECT_EQ (runs, 11);
}

TEST (ShortcutList, ControlsSectionForBothModifierRules)
{
    struct Expected { const char* keys; const char* description; };
    const Expected common[] = {
        { "Drag", "Adjust" },
        { nullptr, "Fine adjust, 10x finer" },
        { "Wheel", "Step on the parameter grid" },
        { "SHIFT + wheel", "Fine steps" },
        { "Double-click", "Reset to default; value box: type an exact value" },
        { nullptr, "Reset to default" },
        { "ARROWS", "Nudge one grid step; SHIFT = fine" },
    };

    // Both rules give the same seven rows; only row 1 (fine adjust) and row 5 (reset) change their
    // modifier text.
    for (const bool proTools : { false, true })
    {
        ShortcutList list;
        // Set beforehand to show that addControlsSection replaces the current section rather than
        // keeping it.
        list.currentSection = "EARLIER";
        list.addControlsSection (proTools);
        EXPECT_EQ (list.currentSection, "CONTROLS");
        ASSERT_EQ (list.rows.size(), 7u);
        for (size_t i = 0; i < 7; ++i)
        {
            const auto& row = list.rows[i];
            // nullptr in the table marks the two rows whose keys text is set per rule just below.
            juce::String keys = common[i].keys != nullptr ? common[i].keys : "";
            if (i == 1) keys = proTools ? "CMD + drag" : "SHIFT + drag";
            if (i == 5) keys = proTools ? "ALT + click" : "CMD + click";
            EXPECT_EQ (row.keys, keys) << i;
            EXPECT_EQ (row.description, juce::String (common[i].description)) << i;
            EXPECT_EQ (row.section, "CONTROLS");
            EXPECT_TRUE (row.keyPresses.isEmpty());
            EXPECT_FALSE (row.action);
        }
    }
}

TEST (AccessibleText, EmptyDescriptionKeepsThePreviousOne)
{
    juce::Component c;
    drovel3::glass::setAccessibleText (c, "First", "Described");
    EXPECT_EQ (c.getTitle(), "First");
    EXPECT_EQ (c.getDescription(), "Described");

    // An empty description leaves the old one, while an empty title, below, does clear the title.
    drovel3::glass::setAccessibleText (c, "Second", {});
    EXPECT_EQ (c.getTitle(), "Second");
    EXPECT_EQ (c.getDescription(), "Described");

    drovel3::glass::setAccessibleText (c, {}, "Other");
    EXPECT_EQ (c.getTitle(), juce::String());
    EXPECT_EQ (c.getDescription(), "Other");
}
} // namespace

namespace
{
TEST (ShortcutList, ControlsSectionFollowsTheCurrentHost)
{
    // The test program is no Pro Tools: the plain rule applies.
    ASSERT_FALSE (juce::PluginHostType().isProTools());
    // Without an argument, addControlsSection asks juce::PluginHostType which rule to use, so rows
    // 1 and 5 read SHIFT + drag and CMD + click here.
    ShortcutList list;
    list.addControlsSection();
    ASSERT_EQ (list.rows.size(), 7u);
    EXPECT_EQ (list.rows[1].keys, "SHIFT + drag");
    EXPECT_EQ (list.rows[5].keys, "CMD + click");
}
} // namespace
