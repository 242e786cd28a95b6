// The inspect card comes to the front of the editor on screen without taking the
// keyboard focus from the control that holds it.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/GrabFocus.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using editortest::EditorShellHarness;
using Editor = wendrel::ui::WendrelAudioProcessorEditor;

// One control that can hold the keyboard focus: how to reach it on the editor, and how to give it
// the focus, by a real click through the peer or by grabbing it directly.
struct Holder
{
    const char* name;
    std::function<juce::Component& (Editor&)> component;
    std::function<void (Editor&, wendrel::test::PeerInput&)> focus;
};

TEST (InspectCardFocus, ComingToTheFrontLeavesTheKeyboardFocusWhereItWas)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
    // Four seconds of speech so the engine feed publishes ess events for the card to show.
    h.playSpeech (4.0);
    std::uint64_t epoch = 0, count = 0;
    // The header gives the current epoch and the event count; the newest event, index count - 1,
    // is the one clicked in every case.
    ASSERT_TRUE (h.processor->engine.feed.readHeader (epoch, count));
    ASSERT_GT (count, 0u) << "the speech should have published esses";
    wendrel::engine::PublishedEvent event;
    ASSERT_TRUE (h.processor->engine.feed.readEvent (epoch, count - 1, event));

    auto& e = *h.editor;
    wendrel::test::PeerInput in (e);
    const Holder holders[] = {
        { "the analyser, clicked on the band", [] (Editor& ed) -> juce::Component& { return ed.getAnalyzer(); },
          [] (Editor& ed, wendrel::test::PeerInput& input)
          {
              auto& a = ed.getAnalyzer();
              input.click (input.at (a, { a.frequencyToX (7000.0), 200.0f }));
          } },
        { "the AMOUNT knob", [] (Editor& ed) -> juce::Component& { return ed.getKnob (0).slider; },
          [] (Editor& ed, wendrel::test::PeerInput&) { drovel3::glass::test::grabFocus (ed.getKnob (0).slider); } },
        { "the LEARN chip", [] (Editor& ed) -> juce::Component& { return ed.getLearnChip(); },
          [] (Editor& ed, wendrel::test::PeerInput&) { drovel3::glass::test::grabFocus (ed.getLearnChip()); } },
    };

    auto& card = e.getInspectCard();
    for (const auto& holder : holders)
        wendrel::test::repeatIfFocusTaken ([&]
        {
            SCOPED_TRACE (holder.name);
            // Each run starts with the card hidden, so showing it again is what gets tested.
            card.setVisible (false);
            auto& focused = holder.component (e);
            holder.focus (e, in);
            // The holder must really have the focus first, or the checks after the click would
            // prove nothing.
            ASSERT_TRUE (focused.hasKeyboardFocus (false));

            // What a click on an ess in the strip does.
            e.getStrip().onEventClicked (event, true);
            editortest::pump (30);

            EXPECT_TRUE (card.isShowing());
            // Every child after the card in z-order must be always-on-top; any other control there
            // would cover the card.
            for (int i = e.getIndexOfChildComponent (&card) + 1; i < e.getNumChildComponents(); ++i)
                EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop()) << "in front of every other control";
            EXPECT_TRUE (focused.hasKeyboardFocus (false)) << "the focus moved to "
                << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                        ? juce::Component::getCurrentlyFocusedComponent()->getTitle() : juce::String ("nothing"));
            // The card neither holds the focus itself nor contains the focused component.
            EXPECT_FALSE (card.hasKeyboardFocus (true));
        }, &e);
}
} // namespace
