// What the editor's chips and keys do, as the host sees it through the real
// parameters.
#include "processor/ParameterIds.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using editortest::EditorShellHarness;
using Editor = wendrel::ui::WendrelAudioProcessorEditor;

float plain (EditorShellHarness& h, const char* id) { return feeltest::plainOf (*h.processor->apvts.getParameter (id)); }

// Presses a mouse on the knob's slider and drags it up; the drag stays open.
void beginKnobDrag (wendrel::ui::ExactKnob& knob)
{
    auto& slider = knob.slider;
    const auto c = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (feeltest::mouseAt (slider, c, feeltest::left));
    for (float d : { 5.0f, 15.0f, 30.0f })
        slider.mouseDrag (feeltest::mouseAt (slider, c.translated (d, -d), feeltest::left));
}

void click (juce::Button& b)
{
    b.triggerClick();
    editortest::pump (30);
}

float otherSlotValue (EditorShellHarness& h, const char* id)
{
    const juce::ScopedLock lock (h.processor->abLock);
    for (const auto& child : h.processor->otherSlot)
        if (child.getProperty ("id").toString() == id)
            return (float) child.getProperty ("value");
    return std::numeric_limits<float>::quiet_NaN();
}

TEST (EditorActions, PressingAWhileDraggingEndsTheDragFirstThenShowsSlotA)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;
    // Slot B live with amount 40; slot A keeps the default 100.
    click (e.getSnapshotBChip());
    ASSERT_FALSE (h.processor->liveSlotIsA.load());
    feeltest::setPlain (*h.processor->apvts.getParameter ("amount"), 40.0f);
    EXPECT_TRUE (e.getSnapshotBChip().isLit());
    EXPECT_FALSE (e.getSnapshotAChip().isLit());

    feeltest::HostRecorder host (*h.processor);
    beginKnobDrag (e.getKnob (0));
    ASSERT_GT (host.count (feeltest::HostEvent::begin), 0);
    const float dragged = plain (h, "amount");
    EXPECT_NE (40.0f, dragged);

    click (e.getSnapshotAChip());
    // The drag's gesture closed before slot A replaced the values.
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (feeltest::HostEvent::begin, host.events.front().kind);
    size_t endIndex = 0;
    while (endIndex < host.events.size() && host.events[endIndex].kind != feeltest::HostEvent::end)
        ++endIndex;
    ASSERT_LT (endIndex, host.events.size());
    EXPECT_EQ ("amount", host.events[endIndex].id);
    for (size_t i = 0; i < endIndex; ++i)
        EXPECT_EQ ("amount", host.events[i].id);
    // After it, the slot switch replaces the state as a whole: plain value changes only.
    for (size_t i = endIndex + 1; i < host.events.size(); ++i)
        EXPECT_EQ (feeltest::HostEvent::set, host.events[i].kind) << i;

    EXPECT_TRUE (h.processor->liveSlotIsA.load());
    EXPECT_EQ (100.0f, plain (h, "amount"));
    editortest::pump (30);
    EXPECT_DOUBLE_EQ (100.0, e.getKnob (0).slider.getValue());
    EXPECT_FALSE (e.getKnob (0).slider.isDragActive());
    EXPECT_TRUE (e.getSnapshotAChip().isLit());
    EXPECT_FALSE (e.getSnapshotBChip().isLit());
    // B kept the value the drag had reached when it ended.
    EXPECT_FLOAT_EQ (dragged, otherSlotValue (h, "amount"));
}

// A click on the chip of the slot already live changes nothing: the chip stays lit
// and on, as screen readers report it, and the other stays off.
TEST (EditorActions, ClickingTheLiveSlotsChipKeepsItOn)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;
    for (const bool aLive : { true, false })
    {
        auto& live = aLive ? e.getSnapshotAChip() : e.getSnapshotBChip();
        auto& other = aLive ? e.getSnapshotBChip() : e.getSnapshotAChip();
        click (live); // makes it live when it is not yet
        click (live); // and again while it is
        EXPECT_EQ (aLive, h.processor->liveSlotIsA.load());
        EXPECT_TRUE (live.isLit()) << aLive;
        EXPECT_TRUE (live.getToggleState()) << aLive;
        EXPECT_FALSE (other.isLit()) << aLive;
        EXPECT_FALSE (other.getToggleState()) << aLive;
    }
}

TEST (EditorActions, CopyWhileDraggingKeepsTheDragAndCopiesItsValue)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;
    feeltest::HostRecorder host (*h.processor);
    beginKnobDrag (e.getKnob (0));
    const float reached = plain (h, "amount");
    ASSERT_NE (100.0f, reached);

    click (e.getCopySnapshotChip());
    EXPECT_EQ (0, host.count (feeltest::HostEvent::end)); // the drag goes on
    EXPECT_TRUE (e.getKnob (0).slider.isDragActive());
    EXPECT_FLOAT_EQ (reached, otherSlotValue (h, "amount"));
    EXPECT_TRUE (e.getSnapshotAChip().isLit()); // lit states unchanged
    EXPECT_FALSE (e.getSnapshotBChip().isLit());
    e.getKnob (0).endEdits();
    EXPECT_TRUE (host.wellFormed());
}

TEST (EditorActions, LearnChipWithTooLittleAudioAndAfterSpeech)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& e = *h.editor;
    feeltest::HostRecorder host (*h.processor);

    h.playSpeech (0.5);
    click (e.getLearnChip());
    EXPECT_EQ ("LEARN?", e.getLearnChip().getButtonText());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (Editor::learnHintTooltip)), e.getLearnChip().getTooltip());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (Editor::learnHintTooltip)), e.getLearnChip().getDescription());
    EXPECT_TRUE (host.events.empty());

    h.playSpeech (6.0);
    click (e.getLearnChip());
    EXPECT_EQ ("LEARN", e.getLearnChip().getButtonText());
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (Editor::learnTooltip)), e.getLearnChip().getTooltip());
    const auto summary = host.summary();
    EXPECT_NE (std::string::npos, summary.find ("b:bandLo s:bandLo e:bandLo")) << summary;
    EXPECT_NE (std::string::npos, summary.find ("b:bandHi s:bandHi e:bandHi")) << summary;
    EXPECT_NE (std::string::npos, summary.find ("b:amount s:amount e:amount")) << summary;
    EXPECT_TRUE (host.wellFormed());
}

TEST (EditorActions, BypassChipIsOneCompleteGestureAndFollowsTheParameter)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    feeltest::HostRecorder host (*h.processor);
    click (e.getBypassChip());
    EXPECT_EQ ("b:bypass s:bypass e:bypass", host.summary());
    EXPECT_EQ (1.0f, plain (h, "bypass"));
    EXPECT_TRUE (e.getBypassChip().isLit());
    EXPECT_TRUE (e.getBypassChip().getToggleState());

    // Automation from the host lights and unlights it too.
    feeltest::setPlain (*h.processor->apvts.getParameter ("bypass"), 0.0f);
    editortest::pump (30);
    EXPECT_FALSE (e.getBypassChip().isLit());
    EXPECT_FALSE (e.getBypassChip().getToggleState());
}

TEST (EditorActions, DrawerChipOpensAndClosesAndLightsWithTheDrawer)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    click (e.getDrawerChip());
    EXPECT_TRUE (e.getDrawerPanel().isVisible());
    EXPECT_TRUE (e.getDrawerChip().isLit());
    click (e.getDrawerChip());
    EXPECT_FALSE (e.getDrawerPanel().isVisible());
    EXPECT_FALSE (e.getDrawerChip().isLit());
    EXPECT_FALSE (e.getDrawerChip().getToggleState());
}

// Ending a knob drag runs JUCE's Slider mouseUp, which goes on using the slider
// after the drag's end: the end must reach the host only once JUCE is done.
TEST (EditorActions, FlushStopsWhenTheHostClosesTheEditorMidway)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    feeltest::HostRecorder host (*h.processor);
    beginKnobDrag (h.editor->getKnob (1));
    beginKnobDrag (h.editor->getKnob (2));
    // The host closes the window when the first gesture ends.
    host.onEvent = [&h] (const feeltest::HostEvent& ev)
    {
        if (ev.kind == feeltest::HostEvent::end)
            h.editor.reset();
    };
    auto* editor = h.editor.get();
    EXPECT_FALSE (editor->flushPendingEdits());
    EXPECT_EQ (nullptr, h.editor);
}

// A host may close the editor from inside the end of any gesture the editor
// opened: nothing may touch the editor, its widgets or JUCE's widget code after
// that end. Each case opens a gesture the way a user does, through the window,
// then ends it the way that path ends; the host deletes the editor at the first
// end it sees.
struct HostClosesEditor;

struct GestureEndCase
{
    const char* name;
    void (*open) (HostClosesEditor&);
    void (*end) (HostClosesEditor&);
};

struct HostClosesEditor : public ::testing::TestWithParam<GestureEndCase>
{
    std::optional<EditorShellHarness> h; // made afresh for each attempt
    std::unique_ptr<wendrel::test::PeerInput> in;

    Editor& editor() { return *h->editor; }
    wendrel::ui::EssAnalyzer& analyser() { return h->editor->getAnalyzer(); }
    juce::Point<float> centreOf (juce::Component& c) { return in->centreOf (c); }
    juce::Point<float> bandBody() { return in->at (analyser(), { analyser().frequencyToX (7000.0), 200.0f }); }
    wendrel::ui::ListenSegmentButton& bandChip() { return editor().getListenChips().getChip (0); }
    // The drawer's first knob: closing the drawer ends the others' edits after it.
    wendrel::ui::ExactKnob& drawerKnob() { return editor().getDrawerPanel().offsetKnob; }

    void drag (juce::Point<float> from)
    {
        in->press (from);
        in->dragTo (from.translated (0.0f, -10.0f));
        in->dragTo (from.translated (0.0f, -25.0f));
    }

    void dragBand()
    {
        in->press (bandBody());
        in->dragTo (bandBody().translated (25.0f, 0.0f));
    }

    void openDrawerAndDragAKnob()
    {
        in->click (centreOf (editor().getDrawerChip()));
        drag (centreOf (drawerKnob().slider));
    }

    void typeInto (drovel3::ui::ParameterValueEntry& box, const char* text)
    {
        in->click (centreOf (box));
        ASSERT_TRUE (box.getEditor().hasKeyboardFocus (false));
        in->type (text);
    }

    // Idle timers run on the real clock, and typed fields report Return later.
    void waitForTheEditorToGo()
    {
        wendrel::test::pumpUntil ([this] { return h->editor == nullptr; }, 3000);
    }
};

const GestureEndCase gestureEnds[] = {
    { "KnobDragReleased",
      [] (HostClosesEditor& t) { t.drag (t.centreOf (t.editor().getKnob (0).slider)); },
      [] (HostClosesEditor& t) { t.in->release (t.centreOf (t.editor().getKnob (0).slider)); } },
    { "KnobDragEndedWhenTheWindowLosesFocus",
      [] (HostClosesEditor& t) { t.drag (t.centreOf (t.editor().getKnob (1).slider)); },
      [] (HostClosesEditor& t) { t.editor().getPeer()->handleFocusLoss(); } },
    { "KnobWheelBurstGoneQuiet",
      [] (HostClosesEditor& t) { t.in->wheel (t.centreOf (t.editor().getKnob (2).slider), 0.42f); },
      [] (HostClosesEditor& t) { t.waitForTheEditorToGo(); } },
    { "KnobWheelBurstEndedByAPressOnTheKnob",
      [] (HostClosesEditor& t) { t.in->wheel (t.centreOf (t.editor().getKnob (3).slider), 0.42f); },
      [] (HostClosesEditor& t) { t.in->press (t.centreOf (t.editor().getKnob (3).slider)); } },
    { "KnobValueBoxTypedAndReturn",
      [] (HostClosesEditor& t) { t.typeInto (t.editor().getKnob (0).valueEntry, "75"); },
      [] (HostClosesEditor& t)
      {
          t.in->key (juce::KeyPress (juce::KeyPress::returnKey));
          t.waitForTheEditorToGo();
      } },
    { "KnobValueBoxWheelBurstLeftByThePointer",
      [] (HostClosesEditor& t) { t.in->wheel (t.centreOf (t.editor().getKnob (1).valueEntry), 0.42f); },
      [] (HostClosesEditor& t) { t.in->release (t.centreOf (t.editor().getKnob (1).slider)); } }, // a move, no button
    { "BandDragReleased",
      [] (HostClosesEditor& t) { t.dragBand(); },
      [] (HostClosesEditor& t) { t.in->release (t.bandBody()); } },
    { "BandWheelBurstGoneQuiet",
      [] (HostClosesEditor& t) { t.in->wheel (t.bandBody(), 0.42f); },
      [] (HostClosesEditor& t) { t.waitForTheEditorToGo(); } },
    { "BandValueBoxTypedAndReturn",
      [] (HostClosesEditor& t)
      {
          t.in->click (t.bandBody());
          t.typeInto (t.analyser().getValueEntry (0), "6000");
      },
      [] (HostClosesEditor& t)
      {
          t.in->key (juce::KeyPress (juce::KeyPress::returnKey));
          t.waitForTheEditorToGo();
      } },
    { "DrawerKnobDragReleased",
      [] (HostClosesEditor& t) { t.openDrawerAndDragAKnob(); },
      [] (HostClosesEditor& t) { t.in->release (t.centreOf (t.drawerKnob().slider)); } },
    { "DrawerClosedByItsKeyMidDrag",
      [] (HostClosesEditor& t) { t.openDrawerAndDragAKnob(); },
      [] (HostClosesEditor& t) { t.in->key (juce::KeyPress ('d')); } },
    { "ListenChipHeldAndReleased",
      [] (HostClosesEditor& t) { t.in->press (t.centreOf (t.bandChip())); },
      [] (HostClosesEditor& t) { t.in->release (t.centreOf (t.bandChip())); } },
    { "HeldListenChipFlushedBySelectingSlotA", // what the A chip does; the pointer is busy holding
      [] (HostClosesEditor& t) { t.in->press (t.centreOf (t.bandChip())); },
      [] (HostClosesEditor& t) { t.editor().selectSnapshot (true); } },
    { "BandDragFlushedByLearnsKey",
      [] (HostClosesEditor& t) { t.dragBand(); },
      [] (HostClosesEditor& t) { t.in->key (juce::KeyPress ('l')); } },
};

TEST_P (HostClosesEditor, FromInsideTheGesturesEnd)
{
    wendrel::test::repeatIfFocusTaken ([this]
    {
        in.reset();
        h.reset();
        h.emplace();
        ASSERT_TRUE (h->showInWindow());
        ASSERT_TRUE (wendrel::test::focusWindow (*h->editor));
        in = std::make_unique<wendrel::test::PeerInput> (*h->editor);
        in->release ({ 1.0f, 1.0f }); // a case before may have closed its window with the button down
        feeltest::HostRecorder host (*h->processor);
        GetParam().open (*this);
        ASSERT_EQ (0, host.count (feeltest::HostEvent::end)) << host.summary();

        host.onEvent = [this] (const feeltest::HostEvent& ev)
        {
            if (ev.kind == feeltest::HostEvent::end && h->editor != nullptr)
                h->editor.reset();
        };
        GetParam().end (*this);
        editortest::pump (30); // anything the editor left posted must find it gone
        host.onEvent = nullptr;

        EXPECT_EQ (nullptr, h->editor);
        EXPECT_GT (host.count (feeltest::HostEvent::end), 0);
        EXPECT_TRUE (host.wellFormed()) << host.summary();
    });
}

INSTANTIATE_TEST_SUITE_P (EditorActions, HostClosesEditor, ::testing::ValuesIn (gestureEnds),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
