// The editor's keys, pressed with the keyboard focus where a user would have it.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;

// Checks the editor's keyboard shortcuts by what each press leaves behind: parameter values, the
// gestures the host records, visible panels and lit chips. Most tests use KeysFixture, which shows
// the editor in a window and grabs keyboard focus, then calls keyPressed directly; its return
// value tells whether the editor used the key or left it for the host. One test sends real key
// events through the window's peer instead, because clicking a band moves focus to the analyser
// and its value boxes. The last test reads the shortcut table that the sheet lists and needs no
// window. key builds a KeyPress from a code, raw modifier flags and an optional text character.
juce::KeyPress key (int code, int mods = 0, juce::juce_wchar character = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), character);
}

// Reads the value in the parameter's own units, not the normalised range, so expectations can be
// written as 6000 for a band edge or 2 for a listen mode.
float plain (EditorShellHarness& h, const char* id) { return feeltest::plainOf (*h.processor->apvts.getParameter (id)); }

struct KeysFixture : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs. Focus is taken so that keys
        // arrive the way a user's would.
        ASSERT_TRUE (h.showInWindow());
        ASSERT_TRUE (drovel3::glass::test::grabFocus (*h.editor));
    }

    // Calls the handler directly and skips focus routing. True means the editor used the key;
    // false means the key passes on to the host.
    bool press (const juce::KeyPress& k) { return h.editor->keyPressed (k); }

    EditorShellHarness h;
};

TEST_F (KeysFixture, ListenKeysLatchAndReturnToOff)
{
    struct Step { int code; float listenAfter; };
    // Each row pairs a key with the listen value expected after it. The active mode's key returns
    // to 0, and a different key switches straight to its own mode: 2 pressed during mode 1 goes
    // from 1.0 to 2.0 without passing through 0.
    const Step steps[] { { '1', 1.0f }, { '1', 0.0f }, { '1', 1.0f }, { '2', 2.0f }, { '3', 3.0f }, { '3', 0.0f } };
    // The recorder starts after SetUp, so it counts only the gestures these six presses make.
    feeltest::HostRecorder host (*h.processor);
    for (const auto& step : steps)
    {
        EXPECT_TRUE (press (key (step.code)));
        EXPECT_EQ (step.listenAfter, plain (h, "listen")) << (char) step.code;
    }
    EXPECT_EQ (6, host.count (feeltest::HostEvent::begin)); // one gesture per press
    EXPECT_TRUE (host.wellFormed());
}

TEST_F (KeysFixture, DrawerKeyNeedsExactModifiersButNotCase)
{
    struct Step { juce::KeyPress k; bool used; bool drawerAfter; };
    // The code's case is ignored but the modifiers must match exactly. Shift+d and Ctrl+d are
    // refused and leave the drawer as it was, while upper-case D toggles it like d. The last step
    // also carries a typed character, and the code still matches.
    const Step steps[] {
        { key ('d'), true, true },
        { key ('d', juce::ModifierKeys::shiftModifier), false, true },   // Shift + D does nothing
        { key ('D'), true, false },                                     // Caps Lock: code upper case
        { key ('d', juce::ModifierKeys::ctrlModifier), false, false },
        { key ('d', 0, 'd'), true, true },
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ (step.used, press (step.k)) << step.k.getTextDescription();
        EXPECT_EQ (step.drawerAfter, h.editor->getDrawerPanel().isVisible()) << step.k.getTextDescription();
        EXPECT_EQ (step.drawerAfter, h.editor->getDrawerChip().isLit());
    }
}

TEST_F (KeysFixture, BypassAndLearnKeys)
{
    feeltest::HostRecorder host (*h.processor);
    EXPECT_TRUE (press (key ('b')));
    // The bypass key gives the same single begin, set, end gesture as a click on the chip.
    EXPECT_EQ ("b:bypass s:bypass e:bypass", host.summary());
    EXPECT_TRUE (h.editor->getBypassChip().isLit());
    EXPECT_TRUE (press (key ('l')));
    EXPECT_EQ ("LEARN?", h.editor->getLearnChip().getButtonText()); // no audio captured yet
}

TEST_F (KeysFixture, EscapeClosesTheCardThenTheDrawerThenGoesToTheHost)
{
    // The card opens over an open drawer, so each Escape can be shown to close one layer,
    // innermost first.
    h.editor->setDrawerOpen (true);
    h.editor->showInspectCard ({}, false);
    ASSERT_TRUE (h.editor->getInspectCard().isVisible());

    EXPECT_TRUE (press (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (h.editor->getInspectCard().isVisible());
    EXPECT_TRUE (h.editor->getDrawerPanel().isVisible());

    EXPECT_TRUE (press (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (h.editor->getDrawerPanel().isVisible());
    EXPECT_FALSE (h.editor->getDrawerChip().isLit());

    EXPECT_FALSE (press (key (juce::KeyPress::escapeKey))); // the host gets it
}

TEST_F (KeysFixture, QuestionMarkOpensTheSheetWhichTakesOnlyEscape)
{
    // '?' by its character, whatever the code and modifiers that typed it.
    EXPECT_TRUE (press (key ('/', juce::ModifierKeys::shiftModifier, '?')));
    // The sheet is built on the first '?' and then kept; the pointer is compared again after the
    // sheet is shown a second time.
    auto* sheet = h.editor->getShortcutSheet();
    ASSERT_NE (nullptr, sheet);
    EXPECT_TRUE (sheet->isVisible());
    EXPECT_EQ (h.editor->getLocalBounds(), sheet->getBounds());
    // Focus moves to the sheet, so while it shows, every key except Escape is refused, including
    // another '?' and the drawer key.
    EXPECT_TRUE (sheet->hasKeyboardFocus (true));
    EXPECT_EQ (h.editor->getShortcutTable().rows.size(), sheet->getList().rows.size());

    feeltest::HostRecorder host (*h.processor);
    for (const auto& k : { key ('1'), key ('b'), key ('?', 0, '?'), key ('d') })
        EXPECT_FALSE (press (k)) << k.getTextDescription();
    EXPECT_TRUE (host.events.empty());
    EXPECT_FALSE (h.editor->getDrawerPanel().isVisible());

    EXPECT_TRUE (press (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet->isVisible());

    // Sent with no matching code, only the '?' character, which is what the editor matches for the
    // sheet.
    EXPECT_TRUE (press (key ('?', 0, '?')));
    EXPECT_EQ (sheet, h.editor->getShortcutSheet()); // built once, shown again
    EXPECT_TRUE (sheet->isVisible());

    // Pictures of the sheet over the editor.
    EXPECT_TRUE (editortest::savePicture (editortest::snapshot (*h.editor), "editor-shortcut-sheet@1x.png"));
    EXPECT_TRUE (editortest::savePicture (editortest::snapshot (*h.editor, 2.0f), "editor-shortcut-sheet@2x.png"));
}

TEST_F (KeysFixture, NoShortcutWhileTypingInAValueBox)
{
    auto& entry = h.editor->getKnob (0).valueEntry;
    // The entry is in edit mode and its text editor holds focus, as after a click on a value box.
    // Every shortcut must then be refused and must record no gesture.
    entry.beginEdit();
    auto& textBox = entry.getEditor();
    ASSERT_TRUE (drovel3::glass::test::grabFocus (textBox));
    feeltest::HostRecorder host (*h.processor);
    for (const auto& k : { key ('b'), key ('d'), key ('1'), key ('?', 0, '?') })
        EXPECT_FALSE (press (k)) << k.getTextDescription();
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (nullptr, h.editor->getShortcutSheet());
    EXPECT_FALSE (h.editor->getDrawerPanel().isVisible());
    // Closes the edit opened above before the harness is destroyed.
    h.editor->getKnob (0).endEdits();
}

// Escape hides the band's value boxes but keeps the selection; Return then shows
// them again before typing starts, so nobody types into a box they cannot see.
TEST (EditorKeysInAWindow, ReturnAfterEscapeShowsTheBandBoxAgainAndTypesIntoIt)
{
    struct Case { double clickHz; int box; const char* typed; const char* id; float expected; };
    // A click at 7 kHz is expected to select the low edge and box 0, and a click at 10 kHz the
    // high edge and box 1. Each case builds its own harness.
    const Case cases[] { { 7000.0, 0, "6000", "bandLo", 6000.0f }, { 10000.0, 1, "12000", "bandHi", 12000.0f } };
    for (const auto& c : cases)
        wendrel::test::repeatIfFocusTaken ([&c]
        {
            SCOPED_TRACE (c.id);
            EditorShellHarness h;
            ASSERT_TRUE (h.showInWindow());
            ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
            wendrel::test::PeerInput in (*h.editor);
            auto& analyser = h.editor->getAnalyzer();
            auto& box = analyser.getValueEntry (c.box);

            // Clicks at the x the analyser reports for the case's frequency. This must give the
            // analyser focus and show the boxes.
            in.click (in.at (analyser, { analyser.frequencyToX (c.clickHz), 200.0f }));
            ASSERT_TRUE (analyser.hasKeyboardFocus (false));
            ASSERT_TRUE (box.isShowing());
            // Saved so the test can show that Escape hides the boxes but leaves the selection
            // unchanged.
            const auto selected = analyser.getSelectedTarget();

            EXPECT_TRUE (in.key (key (juce::KeyPress::escapeKey)));
            ASSERT_FALSE (box.isShowing());
            EXPECT_EQ (selected, analyser.getSelectedTarget());

            // Started after the Escape, so the recorder sees only the typed edit.
            feeltest::HostRecorder host (*h.processor);
            EXPECT_TRUE (in.key (key (juce::KeyPress::returnKey)));
            EXPECT_TRUE (analyser.areValueEntriesShown());
            EXPECT_TRUE (analyser.getValueEntry (0).isShowing());
            EXPECT_TRUE (analyser.getValueEntry (1).isShowing());
            EXPECT_TRUE (box.isEditing());
            EXPECT_TRUE (box.getEditor().hasKeyboardFocus (false));

            in.type (c.typed);
            EXPECT_EQ (c.typed, box.getEditor().getText());
            EXPECT_TRUE (in.key (key (juce::KeyPress::returnKey)));
            // The field reports Return asynchronously.
            EXPECT_TRUE (wendrel::test::pumpUntil ([&box] { return ! box.isEditing(); }));
            EXPECT_EQ (c.expected, plain (h, c.id));
            // The typed value reaches the host as one gesture on that parameter alone.
            EXPECT_EQ ("b:" + std::string (c.id) + " s:" + c.id + " e:" + c.id, host.summary());
        });
}

TEST (EditorKeysTable, ControlsThenWendrelRowsInOrder)
{
    EditorShellHarness h;
    const auto& rows = h.editor->getShortcutTable().rows;
    // Finds the first WENDREL row. All rows before it must be CONTROLS rows, and there must be at
    // least one.
    size_t first = 0;
    while (first < rows.size() && rows[first].section != "WENDREL")
        ++first;
    ASSERT_GT (first, 0u);
    for (size_t i = 0; i < first; ++i)
        EXPECT_EQ ("CONTROLS", rows[i].section);

    const juce::String listenTail (" (the same key again returns to off)");
    // A code of 0 marks rows that describe a mouse action or '?' and have no key press or action.
    // Any other code is the one unmodified key press the row binds.
    struct Row { juce::String keys, description; int code; };
    const Row expected[] {
        { "Drag band", "Move both edges, the band's width kept", 0 },
        { "Drag band edge", "Move that edge alone", 0 },
        { "Click band", "Show exact LOW / HIGH fields (Hz or kHz)", 0 },
        { "Band Left / Right", "Move selected edge or body; Shift = fine", 0 },
        { "Band Enter / Escape", "Type selected edge / close band values", 0 },
        { "SHIFT + drag band", "Fine, 0.25x (band and edges)", 0 },
        { "Wheel over band", "Widen / narrow around the centre; SHIFT = fine", 0 },
        { "Double-click band", "Reset the band to 4.5k / 10k", 0 },
        { "Click an ess", "Freeze its inspect card", 0 },
        { "", "Listen Band" + listenTail, '1' },
        { "", "Listen Voice" + listenTail, '2' },
        { "", "Listen Removed" + listenTail, '3' },
        { "", "Show or hide the drawer", 'd' },
        { "", "LEARN: place the band from the last seconds", 'l' },
        { "", "Toggle bypass", 'b' },
        { "", "Close the inspect card, the drawer or this sheet", juce::KeyPress::escapeKey },
        { "?", "Open this shortcut sheet", 0 },
    };
    // The count pins the WENDREL section to exactly this list, in this order, at the end of the
    // table.
    ASSERT_EQ (first + std::size (expected), rows.size());
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& row = rows[first + i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.description);
        EXPECT_EQ ("WENDREL", row.section);
        EXPECT_EQ (e.description, row.description);
        if (e.code == 0)
        {
            EXPECT_EQ (e.keys, row.keys);
            EXPECT_TRUE (row.keyPresses.isEmpty());
            EXPECT_EQ (nullptr, row.action);
        }
        else
        {
            ASSERT_EQ (1, row.keyPresses.size());
            const auto& k = row.keyPresses.getReference (0);
            EXPECT_EQ (e.code, k.getKeyCode());
            EXPECT_EQ (0, k.getModifiers().getRawFlags());
            // A bound key has no text character, so it matches by code alone. Its label must be
            // the text that ShortcutList::keyText produces.
            EXPECT_EQ (0, (int) k.getTextCharacter());
            EXPECT_EQ (drovel3::ui::ShortcutList::keyText (k), row.keys);
            EXPECT_NE (nullptr, row.action);
        }
    }
}
} // namespace
