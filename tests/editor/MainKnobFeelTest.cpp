// The feels of the editor's four main knobs, checked against the one knob table
// the drawer's knobs are checked against, and felt through the keyboard and the
// drag snap.
#include "support/KnobTable.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/WindowFocus.h"
#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using editortest::EditorShellHarness;

void expectFeel (const drovel3::ui::FeelSpec& actual, const widgettest::KnobConfig& k)
{
    const auto expected = widgettest::feelOf (k);
    EXPECT_EQ (actual.mode, expected.mode);
    EXPECT_DOUBLE_EQ (actual.step, expected.step);
    EXPECT_DOUBLE_EQ (actual.fineStep, expected.fineStep);
    EXPECT_DOUBLE_EQ (actual.origin, expected.origin);
    EXPECT_DOUBLE_EQ (actual.dragFine, expected.dragFine);
    EXPECT_DOUBLE_EQ (actual.snapInterval, expected.snapInterval);
    EXPECT_DOUBLE_EQ (actual.snapTolerance, expected.snapTolerance);
    EXPECT_DOUBLE_EQ (actual.detent, expected.detent);
    EXPECT_DOUBLE_EQ (actual.detentTolerance, expected.detentTolerance);
    EXPECT_EQ (actual.doubleClickResets, expected.doubleClickResets);
    EXPECT_DOUBLE_EQ (actual.doubleClickValue, k.doubleClickValue);
}

// A drag's raw value and where the drag snap puts it on a decibel knob (whole dB
// within 0.15, 0 dB within 0.35) and on a percentage knob (nowhere).
struct SnapProbe
{
    double raw, decibelKnob, percentKnob;
};

const SnapProbe snapProbes[] = {
    { 0.3, 0.0, 0.3 },   // inside the 0 dB detent
    { 0.36, 0.36, 0.36 }, // just past it, and too far from a whole dB
    { 2.12, 2.0, 2.12 }, // near a whole dB
    { 2.2, 2.2, 2.2 },   // too far from it
};

TEST (MainKnobFeel, TheFourMainKnobsFollowTheKnobTable)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
    wendrel::test::PeerInput in (*h.editor);

    std::set<std::string> mainLabels, seen;
    for (const auto& k : widgettest::knobTable)
        if (! k.compact)
            mainLabels.insert (k.label);

    for (int index = 0; index < 4; ++index)
    {
        auto& knob = h.editor->getKnob (index);
        const auto& k = widgettest::knobConfig (knob.getLabel().toRawUTF8());
        SCOPED_TRACE (k.label);
        ASSERT_EQ (knob.getLabel(), k.label) << "a knob of the table";
        seen.insert (k.label);

        expectFeel (knob.slider.getFeel(), k);
        expectFeel (knob.valueEntry.feel, k);

        // Arrow keys on the focused knob: a step, a fine step with Shift, and down
        // again, first to the step grid below, then a fine step further.
        auto& p = *h.processor->apvts.getParameter (k.id);
        ASSERT_FLOAT_EQ (feeltest::plainOf (p), (float) k.doubleClickValue) << "starts at its default";
        ASSERT_TRUE (drovel3::glass::test::grabFocus (knob.slider));
        feeltest::HostRecorder host (*h.processor);
        struct Press { int code, mods; double moved; };
        const Press presses[] = {
            { juce::KeyPress::upKey, 0, k.step },
            { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, k.step + k.fineStep },
            { juce::KeyPress::downKey, 0, k.step },
            { juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, k.step - k.fineStep },
        };
        for (const auto& press : presses)
        {
            EXPECT_TRUE (in.key (juce::KeyPress (press.code, juce::ModifierKeys (press.mods), 0)));
            EXPECT_NEAR (feeltest::plainOf (p), k.doubleClickValue + press.moved, 1e-4);
        }
        knob.endEdits();
        EXPECT_TRUE (host.wellFormed()) << host.summary();

        // The snap a plain drag applies.
        for (const auto& probe : snapProbes)
            EXPECT_NEAR (knob.slider.snapValue (probe.raw, juce::Slider::absoluteDrag),
                         k.snapInterval > 0.0 ? probe.decibelKnob : probe.percentKnob, 1e-9)
                << probe.raw;
    }
    EXPECT_EQ (seen, mainLabels);
}
} // namespace
