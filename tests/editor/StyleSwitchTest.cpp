// The style switch on the real processor's "style" and "latencyMode".
#include "editor/StyleSwitch.h"
#include "editor/Theme.h"
#include "toolkit/GlassPalette.h"

#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MiscTestSupport.h"
#include "tests/toolkit/MouseEvents.h"
#include "tests/toolkit/RecordingContext.h"
#include "support/LabelInk.h"
#include "support/PaintRecording.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using drovel3::glass::test::RecordingContext;
using feeltest::HostRecorder;
using feeltest::mouseAt;
using wendrel::ui::StyleSwitch;
namespace palette = drovel3::glass::palette;
namespace theme = wendrel::ui::theme;
using widgettest::glyphsIn;
using widgettest::recordPaint;
using widgettest::savePictures;

// Segment indexes double as the style parameter's plain values: the tests pass them both to
// getSegment and to set (style, …), and sequence() prints them as s0 to s2.
constexpr int smooth = 0, split = 1, surgical = 2;

// Each test gets a fresh processor, a recorder listening to it, and a switch on its "style" and
// "latencyMode". The declaration order matters: host and both references are initialised from
// processor, so it must come first.
struct Style : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& style = *processor.apvts.getParameter ("style");
    juce::RangedAudioParameter& latency = *processor.apvts.getParameter ("latencyMode");
    std::unique_ptr<StyleSwitch> styleSwitch;

    Style() { make(); }

    // The size the editor gives the switch at 1100 x 680.
    void make()
    {
        // Replacing the switch makes the new one read both parameters' current values when it is
        // built, which FollowsBothParametersAndNamesItsSegments relies on.
        styleSwitch = std::make_unique<StyleSwitch> (style, latency);
        styleSwitch->setBounds (0, 0, 187, 80);
        // After this, sequence() reports only what later clicks and keys send.
        host.clear();
    }

    void set (juce::RangedAudioParameter& p, int value)
    {
        // The test's own change is cleared from the log, so the next sequence() compares only what
        // the switch sends.
        feeltest::setPlain (p, (float) value);
        host.clear();
    }

    // Rounding turns the float plain value back into 0, 1 or 2, so it compares exactly with
    // segment indexes.
    int styleValue() const { return juce::roundToInt (feeltest::plainOf (style)); }

    void click (int segment)
    {
        juce::Component& s = styleSwitch->getSegment (segment);
        // Press and release at the same point, 80 ms apart, through the segment's handlers
        // directly, so no window or peer is needed.
        s.mouseDown (mouseAt (s, { 20.0f, 40.0f }, feeltest::left, 1000));
        s.mouseUp (mouseAt (s, { 20.0f, 40.0f }, feeltest::left, 1080));
    }

    void keyClick (int segment)
    {
        juce::Component& s = styleSwitch->getSegment (segment);
        // The segment must report that it handled Return; the pump then lets queued messages run
        // before the log is read.
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        misctest::pump (30);
    }

    std::string sequence() const
    {
        std::string out;
        for (const auto& e : host.events)
        {
            if (! out.empty())
                out += ' ';
            out += e.id.toStdString() + ":";
            if (e.kind == feeltest::HostEvent::begin)
                out += "b";
            else if (e.kind == feeltest::HostEvent::end)
                out += "e";
            else
                out += ("s" + juce::String (juce::roundToInt (style.convertFrom0to1 (e.value)))).toStdString();
        }
        return out;
    }
};

// A click or Return on an unselected segment must reach the host as one begin/set/end gesture. On
// the already selected segment it must send nothing, as in the split→split row.
TEST_F (Style, EachSegmentSetsTheStyleAsOneGestureAndTheSelectedOneSendsNothing)
{
    struct Case { int start; int segment; bool keyboard; const char* sequence; int expected; };
    const Case cases[] = {
        { surgical, smooth, false, "style:b style:s0 style:e", smooth },
        { smooth, split, false, "style:b style:s1 style:e", split },
        { split, surgical, false, "style:b style:s2 style:e", surgical },
        { surgical, split, false, "style:b style:s1 style:e", split },
        { split, split, false, "", split },
        { surgical, surgical, false, "", surgical },
        { surgical, smooth, true, "style:b style:s0 style:e", smooth },
        { smooth, surgical, true, "style:b style:s2 style:e", surgical },
        { smooth, smooth, true, "", smooth },
    };
    for (const auto& c : cases)
    {
        // All cases share one switch; set() moves the starting style and empties the log before
        // each.
        set (style, c.start);
        if (c.keyboard)
            keyClick (c.segment);
        else
            click (c.segment);
        const auto what = std::to_string (c.start) + " -> " + std::to_string (c.segment) + (c.keyboard ? " (key)" : "");
        EXPECT_EQ (sequence(), c.sequence) << what;
        EXPECT_EQ (styleValue(), c.expected) << what;
        EXPECT_EQ (styleSwitch->getSelectedStyle(), c.expected) << what;
        // Exactly one segment is toggled on: the expected one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (styleSwitch->getSegment (i).getToggleState(), i == c.expected) << what << ", segment " << i;
    }
}

TEST_F (Style, FollowsBothParametersAndNamesItsSegments)
{
    EXPECT_EQ (styleSwitch->getSelectedStyle(), surgical); // the parameter's default
    EXPECT_FALSE (styleSwitch->isLiveMode());
    set (style, smooth);
    EXPECT_EQ (styleSwitch->getSelectedStyle(), smooth);
    set (latency, 1);
    EXPECT_TRUE (styleSwitch->isLiveMode());
    // Rebuilt after both changes, the switch must show Smooth and Live from the start, not only
    // through later change notifications.
    make(); // initial updates from both
    EXPECT_EQ (styleSwitch->getSelectedStyle(), smooth);
    EXPECT_TRUE (styleSwitch->isLiveMode());
    EXPECT_TRUE (styleSwitch->getSegment (smooth).getToggleState());

    EXPECT_EQ (styleSwitch->getTitle(), "Style");
    EXPECT_EQ (styleSwitch->getTooltip(),
               juce::String::fromUTF8 ("STYLE \xe2\x80\x94 Smooth tilt, Split band or Surgical per-ess reduction; in "
                                       "Live mode Surgical runs as Split"));
    const char* names[] = { "Smooth", "Split", "Surgical" };
    // All three segments share one non-zero radio group, so turning one on turns the others off.
    const int group = styleSwitch->getSegment (0).getRadioGroupId();
    EXPECT_NE (group, 0);
    for (int i = 0; i < 3; ++i)
    {
        auto& s = styleSwitch->getSegment (i);
        const juce::String name (names[i]);
        EXPECT_EQ (s.getName(), name);
        EXPECT_EQ (s.getButtonText(), name);
        EXPECT_EQ (s.getTitle(), "Style " + name);
        EXPECT_EQ (s.getDescription(), "Select " + name + " reduction style");
        EXPECT_EQ (s.getRadioGroupId(), group);
        // Toggling on click and taking keyboard focus are what click(), keyClick() and the focus
        // test depend on.
        EXPECT_TRUE (s.getClickingTogglesState());
        EXPECT_TRUE (s.getWantsKeyboardFocus());
    }
}

TEST (StyleSwitchLayout, SegmentsSplitTheWidthInThirdsAndTheLastTakesTheRest)
{
    wendrel::WendrelAudioProcessor processor;
    StyleSwitch s (*processor.apvts.getParameter ("style"), *processor.apvts.getParameter ("latencyMode"));
    struct Case { int w, h; juce::Rectangle<int> expected[3]; };
    const Case cases[] = {
        { 187, 80, { { 0, 0, 62, 80 }, { 62, 0, 62, 80 }, { 124, 0, 63, 80 } } },
        { 156, 60, { { 0, 0, 52, 60 }, { 52, 0, 52, 60 }, { 104, 0, 52, 60 } } },
        { 1, 5, { { 0, 0, 0, 5 }, { 0, 0, 0, 5 }, { 0, 0, 1, 5 } } },
    };
    // Each segment is a third of the width, rounded down, and the last takes what is left. At 187:
    // 187 / 3 = 62, so the x positions are 0, 62 and 124, and the last width is 187 − 124 = 63. At
    // width 1 the first two are empty.
    for (const auto& c : cases)
    {
        s.setSize (c.w, c.h);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (s.getSegment (i).getBounds(), c.expected[i]) << c.w << " x " << c.h << ", segment " << i;
    }
}





// Bounds of the paths filled in a colour whose horizontal centre lies in [x0, x1).
std::vector<juce::Rectangle<float>> fillsIn (const std::vector<RecordingContext::Op>& ops, float x0, float x1,
                                             juce::Colour colour)
{
    std::vector<juce::Rectangle<float>> out;
    for (const auto& op : ops)
    {
        // Only solid fills whose colour is exactly equal count; gradient fills and near colours
        // are skipped.
        if (op.kind != RecordingContext::Kind::fillPath || ! op.fill.isColour() || op.fill.colour != colour)
            continue;
        // Bounds are mapped through the recorded transform into switch coordinates. Sorting by
        // centre then puts each path in a single segment's range.
        const auto bounds = op.path.getBoundsTransformed (op.transform);
        if (bounds.getCentreX() >= x0 && bounds.getCentreX() < x1)
            out.push_back (bounds);
    }
    return out;
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected)
{
    // Alpha is ignored. The largest RGB channel difference may be 1, to allow for rounding in
    // compositing.
    const int d = std::max ({ std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()) });
    if (d <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " vs " << expected.toDisplayString (true);
}

// With 187 x 80 the icon's top line runs at y = 26.84 from x = 154.7 to 167.6
// in the Surgical segment (from 86.9 to 105.3 in Split): pixel row 26 lies
// wholly inside the 1.9 px selected stroke.
constexpr int iconRow = 26;
// Columns inside the line spans given above: 160 lies in 154.7–167.6 and 99 in 86.9–105.3.
constexpr int surgicalIconX = 160, splitIconX = 99;

TEST_F (Style, LiveModeTintsAndRelabelsOnlyASelectedSurgical)
{
    // Only a selected Surgical in Live mode gets the liveHint colour (0xffbcdfe6, as pinned in
    // ThemeTest) and the 6-glyph label "SPLIT*". Every other row keeps the accent and "SURGICAL".
    // The Smooth row's x of −1 skips the icon checks.
    struct Case { int style; int latency; int x; juce::uint32 iconArgb; const char* label; int labelGlyphs; };
    const Case cases[] = {
        { surgical, 1, surgicalIconX, 0xffbcdfe6u, "SPLIT*", 6 },
        { surgical, 0, surgicalIconX, 0xff7ed4e6u, "SURGICAL", 8 },
        { split, 1, splitIconX, 0xff7ed4e6u, "SURGICAL", 8 },
        { smooth, 1, -1, 0, "SURGICAL", 8 },
    };
    // The fractional third, 62.33, only sorts paths and glyphs into segments by position.
    const float segW = 187.0f / 3.0f;
    for (const auto& c : cases)
    {
        set (style, c.style);
        set (latency, c.latency);
        const auto what = std::to_string (c.style) + "/" + std::to_string (c.latency);
        EXPECT_EQ (styleSwitch->labelFor (surgical), c.label) << what;
        EXPECT_EQ (styleSwitch->labelFor (split), "SPLIT") << what;
        EXPECT_EQ (styleSwitch->labelFor (smooth), "SMOOTH") << what;

        const auto ops = recordPaint (*styleSwitch);
        // The Surgical label is drawn in the text colour only when it is the selected style;
        // otherwise it is dim.
        const auto surgicalLabel = c.style == surgical ? palette::text : palette::dim;
        EXPECT_EQ (glyphsIn (ops, 2 * segW, 3 * segW, surgicalLabel), c.labelGlyphs) << what;

        if (c.x >= 0)
        {
            const juce::Colour icon (c.iconArgb);
            const auto image = widgettest::paintOnBackdrop (*styleSwitch, 1.0f);
            EXPECT_TRUE (colourNear (image.getPixelAt (c.x, iconRow), icon)) << what;
            const auto twice = widgettest::paintOnBackdrop (*styleSwitch, 2.0f);
            // At scale 2, device pixel (2x + 1, 2·row + 1) lies inside the same logical pixel,
            // away from its edges.
            EXPECT_TRUE (colourNear (twice.getPixelAt (2 * c.x + 1, 2 * iconRow + 1), icon)) << what;
            // The glow and the stroke of the selected icon: 5 px and 1.9 px wide.
            const float left = (float) c.style * segW;
            EXPECT_EQ (fillsIn (ops, left, left + segW, icon.withAlpha ((juce::uint8) 0x33)).size(), 1u) << what;
            EXPECT_EQ (fillsIn (ops, left, left + segW, icon).size(), 1u) << what;
        }
    }
    // The hint never lights anything but the selected segment.
    set (style, split);
    set (latency, 1);
    // Live mode with Split selected: the hint colour is filled nowhere in the whole width.
    EXPECT_TRUE (fillsIn (recordPaint (*styleSwitch), 0, 187, theme::liveHint()).empty());
}

TEST_F (Style, HoverLightsTheIconButNotTheLabel)
{
    set (style, surgical);
    // The Smooth segment is put in the hover state directly, without a mouse, while Surgical is
    // selected.
    styleSwitch->getSegment (smooth).setState (juce::Button::buttonOver);
    const float segW = 187.0f / 3.0f;
    auto ops = recordPaint (*styleSwitch);
    EXPECT_EQ (fillsIn (ops, 0, segW, palette::text).size(), 1u);              // the icon
    EXPECT_EQ (glyphsIn (ops, 0, segW, palette::dim), 6);                      // "SMOOTH" stays dim
    // The Split icon, neither hovered nor selected, is drawn dim at alpha 0x8c.
    EXPECT_EQ (fillsIn (ops, segW, 2 * segW, palette::dim.withAlpha ((juce::uint8) 0x8c)).size(), 1u);
    EXPECT_EQ (glyphsIn (ops, 2 * segW, 3 * segW, palette::text), 8);          // the selected label

    // Hovering the selected segment keeps its accent.
    styleSwitch->getSegment (smooth).setState (juce::Button::buttonNormal);
    styleSwitch->getSegment (surgical).setState (juce::Button::buttonOver);
    ops = recordPaint (*styleSwitch);
    EXPECT_EQ (fillsIn (ops, 2 * segW, 3 * segW, theme::accent).size(), 1u);
    // Hovering the selected segment lights nothing in the plain text colour.
    EXPECT_TRUE (fillsIn (ops, 0, 187, palette::text).empty());
}

// Puts the switch in a temporary desktop window so that it has a peer and can hold keyboard focus.
// The opaque plotDeep fill gives it a backdrop.
struct SwitchWindow : public juce::Component
{
    explicit SwitchWindow (StyleSwitch& s)
    {
        setOpaque (true);
        setSize (200, 90);
        addAndMakeVisible (s);
        s.setBounds (0, 0, 187, 80);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
        misctest::pump (50);
    }
    ~SwitchWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (theme::plotDeep); }
};

TEST_F (Style, TheFocusedSegmentShowsItsRingAndKeepsItsLabel)
{
    // Without a DISPLAY variable there is no window to focus, so the test is skipped rather than
    // failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "keyboard focus needs a display";

    set (style, surgical);
    set (latency, 1);
    SwitchWindow window (*styleSwitch);
    ASSERT_TRUE (drovel3::glass::test::grabFocus (styleSwitch->getSegment (split)));
    const float segW = 187.0f / 3.0f;
    const auto ops = recordPaint (*styleSwitch);
    const auto rings = fillsIn (ops, 0, 187, juce::Colour (0xb27ed4e6u));
    ASSERT_EQ (rings.size(), 1u);
    // Expected ring: the Split segment inset by 2 px on each side, then grown by 0.5. With segW =
    // 62.33 that is x 63.83 to 123.17 and y 1.5 to 78.5.
    const auto expected = juce::Rectangle<float> (segW + 2.0f, 2.0f, segW - 4.0f, 76.0f).expanded (0.5f);
    EXPECT_LT (rings[0].getTopLeft().getDistanceFrom (expected.getTopLeft()), 0.02f) << rings[0].toString();
    EXPECT_LT (rings[0].getBottomRight().getDistanceFrom (expected.getBottomRight()), 0.02f) << rings[0].toString();
    // Focus does not relabel or relight: Split's five glyphs stay dim.
    EXPECT_EQ (glyphsIn (ops, segW, 2 * segW, palette::dim), 5);

    savePictures (*styleSwitch, "style-switch-surgical-live-split-focused");

    // Keyboard selection on the focused segment goes through the peer.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // Return goes to the window's peer, which routes it to the focused Split segment. It then has
    // to produce a full gesture.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    misctest::pump (30);
    EXPECT_EQ (sequence(), "style:b style:s1 style:e");
    EXPECT_EQ (styleSwitch->getSelectedStyle(), split);
    // The switch is owned by the fixture and outlives the window, so it is taken out before the
    // window is destroyed.
    window.removeChildComponent (styleSwitch.get());
}

TEST_F (Style, Pictures)
{
    set (style, smooth);
    savePictures (*styleSwitch, "style-switch-smooth");

    // Labels in their font; the Smooth icon bends through its control point
    // (x0, yTop) rather than running straight to (x0 + 0.38 s, yTop).
    const auto twice = widgettest::paintOnBackdrop (*styleSwitch, 2.0f);
    // s = min(48, 27.43) = 27.43, which gives x0 ≈ 19.65 and yTop ≈ 26.83. The latter agrees with
    // the icon line quoted above iconRow.
    const float segW = 187.0f / 3.0f, s = std::min (0.6f * 80.0f, 0.44f * segW);
    const char* labels[] = { "SMOOTH", "SPLIT", "SURGICAL" };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (widgettest::labelDrawnInFont (twice, 2.0f, { (float) i * segW, 68.0f, segW, 12.0f }, labels[i],
                                                   widgettest::labelFont (9.5f, true, 0.04f), i == 0 ? palette::text : palette::dim));
    const float x0 = segW / 2.0f - 0.42f * s, y0 = 40.0f + 0.52f * s, yMid = y0 - 0.62f * s, yTop = y0 - s;
    // The midpoint, at t = 0.5, of a quadratic from (x0, yMid) through the control point (x0,
    // yTop) to (x0 + 0.38 s, yTop) is x0 + 0.095 s, 0.25 yMid + 0.75 yTop. A straight chord would
    // pass through chordMiddle instead.
    const auto curveMiddle = juce::Point<float> (x0 + 0.095f * s, 0.25f * yMid + 0.75f * yTop);
    const auto chordMiddle = juce::Point<float> (x0 + 0.19f * s, (yMid + yTop) / 2.0f);
    EXPECT_TRUE (widgettest::near (widgettest::pixelAt (twice, 2.0f, curveMiddle.x, curveMiddle.y), theme::accent, 24));
    EXPECT_GT (widgettest::channelDistance (widgettest::pixelAt (twice, 2.0f, chordMiddle.x, chordMiddle.y), theme::accent), 60);
    EXPECT_GT (widgettest::channelDistance (widgettest::pixelAt (twice, 2.0f, x0, yTop), theme::accent), 60) << "no corner";
    set (style, split);
    // The hover is reset after saving, so the later pictures show plain, unhovered states.
    styleSwitch->getSegment (surgical).setState (juce::Button::buttonOver);
    savePictures (*styleSwitch, "style-switch-split-hover-surgical");
    styleSwitch->getSegment (surgical).setState (juce::Button::buttonNormal);
    set (style, surgical);
    savePictures (*styleSwitch, "style-switch-surgical");
    set (latency, 1);
    savePictures (*styleSwitch, "style-switch-surgical-live");
    set (style, split);
    savePictures (*styleSwitch, "style-switch-split-live");
}
} // namespace
