// What the editor's chips and keys do, as the host sees it through the real
// parameters.
#include "processor/ParameterIds.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"

#include <gtest/gtest.h>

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
// that end. Each case opens a gesture the way a user does, then ends it the way
// that path ends; the host deletes the editor at the first end it sees.
struct HostClosesEditor;

struct GestureEndCase
{
    const char* name;
    void (*open) (HostClosesEditor&);
    void (*end) (HostClosesEditor&);
};

struct HostClosesEditor : public ::testing::TestWithParam<GestureEndCase>
{
    EditorShellHarness h;
    std::int64_t eventMs = 50000;

    Editor& editor() { return *h.editor; }
    wendrel::ui::EssAnalyzer& analyser() { return h.editor->getAnalyzer(); }

    juce::MouseEvent at (juce::Component& c, juce::Point<float> p, int mods, int clicks = 1)
    {
        eventMs += 10;
        return feeltest::mouseAt (c, p, mods, eventMs, clicks);
    }

    juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

    void drag (wendrel::ui::PrecisionSlider& slider)
    {
        const auto c = centreOf (slider);
        slider.mouseDown (at (slider, c, feeltest::left));
        for (float d : { 5.0f, 15.0f })
            slider.mouseDrag (at (slider, c.translated (0.0f, -d), feeltest::left));
    }

    void wheel (juce::Component& c, juce::Point<float> p) { c.mouseWheelMove (at (c, p, 0), feeltest::notched (0.42f)); }

    juce::Point<float> bandBody() { return { analyser().frequencyToX (7000.0), 200.0f }; }

    void dragBand()
    {
        analyser().mouseDown (at (analyser(), bandBody(), feeltest::left));
        analyser().mouseDrag (at (analyser(), bandBody().translated (25.0f, 0.0f), feeltest::left));
    }

    // Clicks a value box and types into it with key presses through the window.
    void typeInto (drovel3::ui::ParameterValueEntry& box, const char* text)
    {
        ASSERT_TRUE (wendrel::test::focusWindow (editor()));
        box.mouseDown (at (box, centreOf (box), feeltest::left));
        ASSERT_TRUE (box.getEditor().hasKeyboardFocus (false));
        for (const auto* t = text; *t != 0; ++t)
            editor().getPeer()->handleKeyPress (juce::KeyPress (*t, {}, (juce::juce_wchar) *t));
    }

    // Return through the window; the field reports it asynchronously.
    void pressReturnThroughWindow()
    {
        editor().getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        waitForTheEditorToGo();
    }

    wendrel::ui::ListenSegmentButton& bandChip() { return editor().getListenChips().getChip (0); }
    // The drawer's first knob: closing the drawer ends the others' edits after it.
    wendrel::ui::ExactKnob& drawerKnob() { return editor().getDrawerPanel().offsetKnob; }

    // The idle timers run on the real clock here.
    void waitForTheEditorToGo()
    {
        for (int waited = 0; waited < 3000 && h.editor != nullptr; waited += 10)
            editortest::pump (10);
    }
};

const GestureEndCase gestureEnds[] = {
    { "KnobDragReleased",
      [] (HostClosesEditor& t) { t.drag (t.editor().getKnob (0).slider); },
      [] (HostClosesEditor& t)
      {
          auto& slider = t.editor().getKnob (0).slider;
          slider.mouseUp (t.at (slider, t.centreOf (slider), 0));
      } },
    { "KnobDragEndedByFocusLoss",
      [] (HostClosesEditor& t) { t.drag (t.editor().getKnob (1).slider); },
      [] (HostClosesEditor& t) { t.editor().getKnob (1).slider.focusLost (juce::Component::focusChangedDirectly); } },
    { "KnobWheelBurstGoneQuiet",
      [] (HostClosesEditor& t) { t.wheel (t.editor().getKnob (2).slider, t.centreOf (t.editor().getKnob (2).slider)); },
      [] (HostClosesEditor& t) { t.waitForTheEditorToGo(); } },
    { "KnobWheelBurstEndedByAPressOnTheKnob",
      [] (HostClosesEditor& t) { t.wheel (t.editor().getKnob (3).slider, t.centreOf (t.editor().getKnob (3).slider)); },
      [] (HostClosesEditor& t)
      {
          auto& slider = t.editor().getKnob (3).slider;
          slider.mouseDown (t.at (slider, t.centreOf (slider), feeltest::left));
      } },
    { "KnobValueBoxTypedAndReturn",
      [] (HostClosesEditor& t) { t.typeInto (t.editor().getKnob (0).valueEntry, "75"); },
      [] (HostClosesEditor& t) { t.pressReturnThroughWindow(); } },
    { "KnobValueBoxWheelBurstLeftByThePointer",
      [] (HostClosesEditor& t) { t.wheel (t.editor().getKnob (1).valueEntry, t.centreOf (t.editor().getKnob (1).valueEntry)); },
      [] (HostClosesEditor& t)
      {
          auto& box = t.editor().getKnob (1).valueEntry;
          box.mouseExit (t.at (box, { -5.0f, -5.0f }, 0));
      } },
    { "BandDragReleased",
      [] (HostClosesEditor& t) { t.dragBand(); },
      [] (HostClosesEditor& t) { t.analyser().mouseUp (t.at (t.analyser(), t.bandBody(), 0)); } },
    { "BandWheelBurstGoneQuiet",
      [] (HostClosesEditor& t) { t.wheel (t.analyser(), t.bandBody()); },
      [] (HostClosesEditor& t) { t.waitForTheEditorToGo(); } },
    { "BandValueBoxTypedAndReturn",
      [] (HostClosesEditor& t)
      {
          t.analyser().mouseDown (t.at (t.analyser(), t.bandBody(), feeltest::left));
          t.analyser().mouseUp (t.at (t.analyser(), t.bandBody(), 0));
          t.typeInto (t.analyser().getValueEntry (0), "6000");
      },
      [] (HostClosesEditor& t) { t.pressReturnThroughWindow(); } },
    { "DrawerKnobDragReleased",
      [] (HostClosesEditor& t)
      {
          t.editor().setDrawerOpen (true);
          t.drag (t.drawerKnob().slider);
      },
      [] (HostClosesEditor& t)
      {
          auto& slider = t.drawerKnob().slider;
          slider.mouseUp (t.at (slider, t.centreOf (slider), 0));
      } },
    { "DrawerClosedMidDrag",
      [] (HostClosesEditor& t)
      {
          t.editor().setDrawerOpen (true);
          t.drag (t.drawerKnob().slider);
      },
      [] (HostClosesEditor& t) { t.editor().setDrawerOpen (false); } },
    { "ListenChipHeldAndReleased",
      [] (HostClosesEditor& t) { t.bandChip().mouseDown (t.at (t.bandChip(), t.centreOf (t.bandChip()), feeltest::left)); },
      [] (HostClosesEditor& t)
      {
          t.eventMs += 1000; // held: the release turns listening off
          t.bandChip().mouseUp (t.at (t.bandChip(), t.centreOf (t.bandChip()), 0));
      } },
    { "HeldListenChipFlushedByTheAChip",
      [] (HostClosesEditor& t) { t.bandChip().mouseDown (t.at (t.bandChip(), t.centreOf (t.bandChip()), feeltest::left)); },
      [] (HostClosesEditor& t) { click (t.editor().getSnapshotAChip()); } },
    { "BandDragFlushedByLearn",
      [] (HostClosesEditor& t) { t.dragBand(); },
      [] (HostClosesEditor& t) { click (t.editor().getLearnChip()); } },
};

TEST_P (HostClosesEditor, FromInsideTheGesturesEnd)
{
    ASSERT_TRUE (h.showInWindow());
    feeltest::HostRecorder host (*h.processor);
    GetParam().open (*this);
    ASSERT_EQ (0, host.count (feeltest::HostEvent::end)) << host.summary();

    host.onEvent = [this] (const feeltest::HostEvent& ev)
    {
        if (ev.kind == feeltest::HostEvent::end && h.editor != nullptr)
            h.editor.reset();
    };
    GetParam().end (*this);
    editortest::pump (30); // anything the editor left posted must find it gone
    host.onEvent = nullptr;

    EXPECT_EQ (nullptr, h.editor);
    EXPECT_GT (host.count (feeltest::HostEvent::end), 0);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}

INSTANTIATE_TEST_SUITE_P (EditorActions, HostClosesEditor, ::testing::ValuesIn (gestureEnds),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
