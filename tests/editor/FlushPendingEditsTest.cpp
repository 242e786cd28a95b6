// The editor's flush of pending edits, which LEARN, the snapshots and presets run
// first: every kind of edit a user can leave open in a real window ends there,
// each as its own host gesture, and typed text is dropped.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/HostRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using editortest::EditorShellHarness;
using wendrel::test::PeerInput;
using Editor = wendrel::ui::WendrelAudioProcessorEditor;

// Reads a parameter's plain value from the harness's processor.
float plain (EditorShellHarness& h, const char* id) { return feeltest::plainOf (*h.processor->apvts.getParameter (id)); }

// A point over the analyser at 7000 Hz and y = 200, converted to PeerInput's coordinates, which
// the scenarios below press, drag, wheel and click as the band's body.
juce::Point<float> bandBody (PeerInput& in, Editor& e)
{
    auto& a = e.getAnalyzer();
    return in.at (a, { a.frequencyToX (7000.0), 200.0f });
}

// The click must open the box's text editor with keyboard focus before typing, or the keys would
// go elsewhere; the last assert confirms the text sits in the editor, still uncommitted.
void typeIntoBox (PeerInput& in, drovel3::ui::ParameterValueEntry& box, const juce::String& text)
{
    in.click (in.centreOf (box));
    ASSERT_TRUE (box.isEditing());
    ASSERT_TRUE (box.getEditor().hasKeyboardFocus (false));
    in.type (text);
    ASSERT_EQ (box.getEditor().getText(), text);
}

// One scenario: start leaves an edit open, gesturesAfterFlush is the exact recorder summary
// expected after the flush (empty means no gesture at all), and checkAfterFlush checks the state
// left behind.
struct PendingEdit
{
    const char* name;
    std::function<void (EditorShellHarness&, PeerInput&)> start;
    const char* gesturesAfterFlush; // everything the host saw, in order
    std::function<void (EditorShellHarness&)> checkAfterFlush;
};

TEST (FlushPendingEdits, EndsEveryKindOfEditLeftOpen)
{
    const PendingEdit edits[] = {
        { "a listen chip held down",
          [] (EditorShellHarness& h, PeerInput& in)
          {
              // The press has no release, so the chip stays held and the listen gesture stays open
              // until the flush.
              in.press (in.centreOf (h.editor->getListenChips().getChip (0)));
              ASSERT_EQ (plain (h, "listen"), 1.0f) << "BAND auditions while held";
          },
          "b:listen s:listen s:listen e:listen",
          [] (EditorShellHarness& h) { EXPECT_EQ (plain (h, "listen"), 0.0f) << "the choice before the press"; } },
        { "a value typed into a drawer knob's box",
          [] (EditorShellHarness& h, PeerInput& in)
          {
              in.click (in.centreOf (h.editor->getDrawerChip()));
              ASSERT_TRUE (h.editor->getDrawerPanel().isVisible());
              // For typed edits the expected summary is empty: the flush drops the text without
              // committing it, so thresholdOffset stays at 0.
              typeIntoBox (in, h.editor->getDrawerPanel().offsetKnob.valueEntry, "3");
          },
          "",
          [] (EditorShellHarness& h)
          {
              EXPECT_FALSE (h.editor->getDrawerPanel().offsetKnob.valueEntry.isEditing());
              EXPECT_EQ (plain (h, "thresholdOffset"), 0.0f) << "the typed text is not committed";
          } },
        { "a drawer knob dragged",
          [] (EditorShellHarness& h, PeerInput& in)
          {
              in.click (in.centreOf (h.editor->getDrawerChip()));
              auto& slider = h.editor->getDrawerPanel().linkKnob.slider;
              const auto c = in.centreOf (slider);
              // Pressing and dragging 20 px down leaves a channelLink gesture open; the flush
              // closes it as one begin/set/end.
              in.press (c);
              in.dragTo (c.translated (0.0f, 20.0f));
              ASSERT_TRUE (slider.isDragActive());
          },
          "b:channelLink s:channelLink e:channelLink",
          [] (EditorShellHarness& h) { EXPECT_FALSE (h.editor->getDrawerPanel().linkKnob.slider.isDragActive()); } },
        { "the band dragged",
          [] (EditorShellHarness& h, PeerInput& in)
          {
              const auto body = bandBody (in, *h.editor);
              in.press (body);
              // Dragging the band body moves both edges, so the bandLo and bandHi gestures are
              // both begun before either one ends, and the flush ends them bandLo first.
              in.dragTo (body.translated (25.0f, 0.0f));
          },
          "b:bandLo s:bandLo b:bandHi s:bandHi e:bandLo e:bandHi",
          [] (EditorShellHarness& h) { EXPECT_EQ (h.editor->getAnalyzer().getDragTarget(), -1); } },
        { "a wheel burst over the band",
          [] (EditorShellHarness& h, PeerInput& in) { in.wheel (bandBody (in, *h.editor), 0.42f); },
          "b:bandLo s:bandLo b:bandHi s:bandHi e:bandLo e:bandHi",
          [] (EditorShellHarness& h) { EXPECT_LT (plain (h, "bandLo"), 4500.0f) << "the notch widened the band"; } },
        { "a band edge being typed",
          [] (EditorShellHarness& h, PeerInput& in)
          {
              // Clicking the band and pressing Return opens value entry 0, the bandLo edge, which
              // is why bandLo must still read 4500 after the flush.
              in.click (bandBody (in, *h.editor));
              in.key (juce::KeyPress (juce::KeyPress::returnKey));
              auto& box = h.editor->getAnalyzer().getValueEntry (0);
              ASSERT_TRUE (box.isEditing());
              ASSERT_TRUE (box.getEditor().hasKeyboardFocus (false));
              in.type ("5 kHz");
          },
          "",
          [] (EditorShellHarness& h)
          {
              EXPECT_FALSE (h.editor->getAnalyzer().getValueEntry (0).isEditing());
              EXPECT_EQ (plain (h, "bandLo"), 4500.0f) << "the typed text is not committed";
          } },
    };

    // Each scenario builds its own harness, window and recorder inside
    // wendrel::test::repeatIfFocusTaken.
    for (const auto& edit : edits)
        wendrel::test::repeatIfFocusTaken ([&edit]
        {
            SCOPED_TRACE (edit.name);
            EditorShellHarness h;
            ASSERT_TRUE (h.showInWindow());
            // The window must hold focus for typed keys to reach a value box.
            ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
            PeerInput in (*h.editor);
            // The recorder is attached after the window is shown, so the summary covers only what
            // start and the flush produce.
            feeltest::HostRecorder host (*h.processor);

            edit.start (h, in);
            // A failed ASSERT inside start only returns from start, so this check keeps the
            // scenario from going on in a broken state.
            if (wendrel::test::stepHasFatalFailure())
                return;

            EXPECT_TRUE (h.editor->flushPendingEdits());
            EXPECT_EQ (host.summary(), edit.gesturesAfterFlush);
            EXPECT_TRUE (host.wellFormed()) << host.summary();
            edit.checkAfterFlush (h);

            // What the pointer or the keys do next opens nothing that stays open.
            host.clear();
            // Releasing the pointer that is still down, then pumping messages, must not leave a
            // newly opened gesture without its end.
            in.release (in.centreOf (*h.editor));
            editortest::pump (30);
            EXPECT_EQ (host.count (feeltest::HostEvent::begin), host.count (feeltest::HostEvent::end)) << host.summary();
        });
}
} // namespace
