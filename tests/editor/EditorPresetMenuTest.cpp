// The preset chip's menu as data, and what choosing its items does.
#include "editor/FactoryPresets.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;

// One line per item: "H name" for headers, "-" for separators, "id name" for
// items with " [off]", " [x]" and " |" (a column starts after it) as they apply,
// and "> name" for sub-menus.
std::vector<std::string> dump (const juce::PopupMenu& menu)
{
    // Builds the menu's text form by walking its items in order. A failed comparison then shows
    // exactly which item or flag differs.
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line;
        if (item.isSectionHeader)
            line = "H " + item.text.toStdString();
        else if (item.isSeparator)
            line = "-";
        else if (item.subMenu != nullptr)
            line = "> " + item.text.toStdString();
        else
            line = std::to_string (item.itemID) + " " + item.text.toStdString();
        // Headers and separators are never marked `[off]`, so only real items and sub-menus can
        // show a disabled flag.
        if (! item.isSeparator && ! item.isSectionHeader && ! item.isEnabled)
            line += " [off]";
        if (item.isTicked)
            line += " [x]";
        if (item.shouldBreakAfter)
            line += " |";
        lines.push_back (line);
    }
    return lines;
}

// These are the 24 factory items under six headers, with IDs 1 to 24 in order. The `|` after item
// 13 is the column break that splits the factory part into two columns.
std::vector<std::string> factoryPart()
{
    return {
        "H Female Vocal", "1 Close Pop Lead", "2 Bright Condenser", "3 Airy Ballad", "4 Soprano Belt", "5 Whisper Track",
        "H Male Vocal", "6 Dark Male VO", "7 Baritone Crooner", "8 Rock Lead", "9 Tenor Pop",
        "H Spoken & Rap", "10 Fast Rap", "11 Podcast Spoken", "12 Broadcast VO", "13 Audiobook Soft |",
        "H Stacks", "14 BV Blend", "15 Wide Stack Sides", "16 Duet Unlinked",
        "H Cymbals & Strings", "17 Hi-Hat Tamer", "18 Cymbal Wash", "19 Acoustic Sparkle",
        "H Bus & Live", "20 Vocal Bus Glue", "21 Full Mix De-Harsh", "22 Streaming Sheen", "23 Live Stage Vocal",
        "24 Tracking Monitor",
    };
}

std::vector<std::string> concat (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (EditorPresetMenu, FactoryColumnsThenTheEmptyUserSection)
{
    EditorShellHarness h;
    // With no user presets, the section shows a disabled placeholder with ID 10000, and Rename and
    // Delete are disabled sub-menus. Save (10001) and Show folder (10002) stay enabled.
    const auto expected = concat (factoryPart(), { "-", "H User", "10000 No saved presets yet [off]", "-",
                                                   "10001 Save preset...", "> Rename preset [off]",
                                                   "> Delete preset [off]", "10002 Show preset folder" });
    EXPECT_EQ (expected, dump (h.editor->buildPresetMenu()));
}

TEST (EditorPresetMenu, FactoryPresetAfterAUserPresetUnticksItAndNamesTheChip)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    // A result `code` of 0 means the save succeeded. The saved name then becomes the current
    // preset and the chip's text.
    ASSERT_EQ (0, e.getPresetMenu().savePreset ("Mine", false).code);
    EXPECT_EQ ("Mine", e.getPresetChip().getButtonText()); // a saved preset becomes current

    auto userPart = [] (bool ticked)
    {
        // The one user preset appears as item 10100. It is ticked only while it is the current
        // preset, and once it exists the Rename and Delete sub-menus are enabled.
        return std::vector<std::string> { "-", "H User", std::string ("10100 Mine") + (ticked ? " [x]" : ""), "-",
                                          "10001 Save preset...", "> Rename preset", "> Delete preset",
                                          "10002 Show preset folder" };
    };
    EXPECT_EQ (concat (factoryPart(), userPart (true)), dump (e.buildPresetMenu()));

    auto choose = e.makePresetMenuCallback();
    // Factory ID 23 loads its preset, renames the chip and clears the current user name, which
    // removes the tick from "Mine".
    choose (23); // "Live Stage Vocal"
    EXPECT_EQ ("Live Stage Vocal", e.getPresetChip().getButtonText());
    EXPECT_TRUE (e.getPresetMenu().getCurrentName().isEmpty());
    EXPECT_EQ (concat (factoryPart(), userPart (false)), dump (e.buildPresetMenu()));

    // Choosing the user item by its ID loads it again and restores both the chip text and the
    // tick.
    choose (10100); // load "Mine" again
    EXPECT_EQ ("Mine", e.getPresetChip().getButtonText());
    EXPECT_EQ (concat (factoryPart(), userPart (true)), dump (e.buildPresetMenu()));
}

TEST (EditorPresetMenu, ResultsAppliedDismissedOrDropped)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    feeltest::HostRecorder host (*h.processor);
    auto choose = e.makePresetMenuCallback();

    // The callback ignores each of these results: 0, -1, IDs past the 24 factory items, and values
    // that match no shown user item. It sends no host events and leaves the chip on "Default".
    for (int nothing : { 0, -1, 25, 99, 9999, 11300 })
        choose (nothing);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ ("Default", e.getPresetChip().getButtonText());

    choose (5); // "Whisper Track", twice: 14 gestures each time
    choose (5);
    // Choosing the same preset twice applies it twice, so 2 x 14 = 28 gesture begins are recorded
    // rather than 14.
    EXPECT_EQ (28, host.count (feeltest::HostEvent::begin));
    EXPECT_TRUE (host.wellFormed());
    EXPECT_EQ ("Whisper Track", e.getPresetChip().getButtonText());
    EXPECT_EQ (70.0f, feeltest::plainOf (*h.processor->apvts.getParameter ("amount")));

    // "Show preset folder" goes to the user menu.
    juce::File revealed;
    // Replacing the reveal hook stops the test from opening a real file browser, and records which
    // folder would have been shown.
    e.getPresetMenu().revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    choose (10002);
    EXPECT_TRUE (revealed.isDirectory());

    // The editor closed while the menu was open: the result is dropped.
    host.clear();
    // The callback was made before the editor closed and is still called afterwards. It must then
    // do nothing, for factory and user-menu IDs alike.
    h.closeEditor();
    choose (1);
    choose (10002);
    EXPECT_TRUE (host.events.empty());
}

TEST (EditorPresetMenu, ChoosingWhileAKnobIsDraggedEndsTheDragFirst)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;
    auto& slider = e.getKnob (1).slider; // RANGE
    const auto c = slider.getLocalBounds().getCentre().toFloat();
    // The drag starts before the recorder is attached, so the recording begins partway through a
    // RANGE gesture.
    slider.mouseDown (feeltest::mouseAt (slider, c, feeltest::left));
    slider.mouseDrag (feeltest::mouseAt (slider, c.translated (20, -20), feeltest::left));

    feeltest::HostRecorder host (*h.processor);
    slider.mouseDrag (feeltest::mouseAt (slider, c.translated (40, -40), feeltest::left));
    // Choosing a preset mid-drag must first end the open RANGE gesture. Only then does the preset
    // run its own gestures for AMOUNT and RANGE.
    e.makePresetMenuCallback() (1);
    const auto summary = host.summary();
    // `find` returns 0 only when the summary starts with this exact sequence. A match anywhere
    // later in the summary would not be enough.
    EXPECT_EQ (0u, summary.find ("s:range e:range b:amount s:amount e:amount b:range s:range e:range")) << summary;
    EXPECT_FALSE (slider.isDragActive());
    // The value 7 comes from preset 1 and not from the drag, so the drag's later moves did not
    // win.
    EXPECT_EQ (7.0f, feeltest::plainOf (*h.processor->apvts.getParameter ("range")));
}

// Finds the popup menu window that is on screen, if any.
juce::Component* findMenuWindow (juce::Component* besides)
{
    // Scans the desktop's top-level components from the last one back to the first. It returns the
    // first one that is showing and is not `besides`, which is taken to be the open menu's window.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != besides && c->isShowing())
            return c;
    return nullptr;
}

juce::Component* waitForMenuWindow (juce::Component* besides)
{
    juce::Component* window = nullptr;
    // The predicate assigns the window it finds, so the result survives after `pumpUntil` returns.
    // A timeout leaves it null.
    wendrel::test::pumpUntil ([&] { return (window = findMenuWindow (besides)) != nullptr; }, wendrel::test::popupWaitMs);
    return window;
}

TEST (EditorPresetMenu, PicturesOfThePresetAndOptionsMenus)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;

    struct Case { std::function<void()> open; const char* name; int minColumns; };
    const Case cases[] {
        { [&e] { e.showPresetMenu(); }, "editor-preset-menu", 2 },
        { [&e] { e.showOptionsMenu(); }, "editor-options-menu", 1 },
    };
    for (const auto& c : cases)
        wendrel::test::repeatIfFocusTaken ([&]
        {
            c.open();
            // A SafePointer becomes null once the window is deleted. The wait after the menus are
            // dismissed relies on this to see that the menu has gone.
            const juce::Component::SafePointer<juce::Component> window (waitForMenuWindow (&e));
            ASSERT_NE (nullptr, window) << c.name;
            const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            EXPECT_TRUE (editortest::savePicture (image, juce::String (c.name) + "@1x.png"));
            EXPECT_TRUE (editortest::savePicture (window->createComponentSnapshot (window->getLocalBounds(), true, 2.0f),
                                                  juce::String (c.name) + "@2x.png"));
            if (c.minColumns == 2)
            {
                // A two-column preset menu must be wider than two columns of 150 px.
                EXPECT_GT (window->getWidth(), 2 * 150) << "two columns";
            }
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (wendrel::test::pumpUntil ([&window] { return window == nullptr; }, wendrel::test::popupWaitMs)) << c.name;
        }, &e);
}
} // namespace

namespace
{
// JUCE's menu window does not always notice that the chip it was opened from is
// gone, so the editor closes its menus itself when it goes.
TEST (EditorPresetMenu, ClosingTheEditorWithAMenuOpenClosesTheMenu)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    feeltest::HostRecorder host (*h.processor);
    for (bool options : { false, true })
        wendrel::test::repeatIfFocusTaken ([&]
        {
            // The previous pass closed the editor, so a new one is built and shown before the menu
            // is opened again.
            if (h.editor == nullptr)
            {
                h.editor = std::make_unique<wendrel::ui::WendrelAudioProcessorEditor> (*h.processor);
                ASSERT_TRUE (h.showInWindow());
            }
            // The window must have focus, or the menu may be dismissed before it can be checked.
            ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
            options ? h.editor->showOptionsMenu() : h.editor->showPresetMenu();
            const juce::Component::SafePointer<juce::Component> window (waitForMenuWindow (h.editor.get()));
            ASSERT_NE (nullptr, window) << options;

            // While the editor runs on (a tenth of a second of its display frames)
            // the menu stays open: it goes with the editor, not by itself.
            const auto& frames = h.editor->getFrameThrottle();
            // `opened` is on the same seconds scale as `lastFrameTime` is compared against here.
            // Waiting for a frame 0.1 s later proves that the editor kept running while the menu
            // was open.
            const auto opened = juce::Time::getMillisecondCounterHiRes() / 1000.0;
            ASSERT_TRUE (wendrel::test::pumpUntil ([&] { return frames.lastFrameTime >= opened + 0.1; },
                                                   wendrel::test::popupWaitMs)) << "the editor's frames stopped";
            ASSERT_NE (nullptr, window) << "the menu closed by itself, " << options;
            // The only thing that changes here is that the editor closes, so the menu closing must
            // come from the editor shutting its menus.
            h.closeEditor();
            EXPECT_TRUE (wendrel::test::pumpUntil ([&window] { return window == nullptr; }, wendrel::test::popupWaitMs)) << options;
        });
    // Opening and closing either menu must not send any parameter gestures to the host.
    EXPECT_TRUE (host.events.empty());
}
} // namespace
