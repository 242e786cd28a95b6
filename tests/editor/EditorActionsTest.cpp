// What the editor's chips and keys do, as the host sees it through the real
// parameters.
#include "processor/ParameterIds.h"
#include "tests/editor/support/EditorShellHarness.h"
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
} // namespace
