/*
 * Tests SegmentSelector against a parameter of the real processor, with a HostRecorder logging the
 * begin, set and end gesture events that the host receives. The fixture builds a 300x45 horizontal
 * selector with three segments on stereoMode, and clears the log after every build or parameter
 * write so each check sees only the events of its own input. Clicks, arrow keys and the wheel are
 * delivered straight to the component's handlers. gestureTo then demands one complete gesture
 * carrying the normalised value of the target index. Free-standing tests check hit geometry and
 * value rounding on plain float parameters. Painting tests sample channels of rendered images, one
 * test routes input through a real window's peer, and the last test writes a PNG.
 */
#include "HostRecorder.h"
#include "MouseEvents.h"
#include "toolkit/GlassPalette.h"
#include "toolkit/SegmentSelector.h"

#include "GrabFocus.h"
#include "MiscTestSupport.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using misctest::pump;
using drovel3::glass::SegmentSelector;
using feeltest::HostRecorder;
using feeltest::mouseAt;
namespace palette = drovel3::glass::palette;

// A selector on "stereoMode" (Stereo, Mid Focus, Sides) of the real processor.
struct Selector : public ::testing::Test
{
    // Members are initialised in declaration order, so the processor must come before host and
    // stereoMode, which both refer to it.
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& stereoMode = *processor.apvts.getParameter ("stereoMode");
    // Held by pointer so that make can replace it with a freshly built selector.
    std::unique_ptr<SegmentSelector> selector;

    Selector() { make ("DETECT"); }

    void make (const juce::String& title)
    {
        // The false argument asks for a horizontal layout; the three labels give three segments.
        selector = std::make_unique<SegmentSelector> (stereoMode, juce::StringArray { "STEREO", "MID", "SIDES" },
                                                      false, title);
        selector->setBounds (0, 0, 300, 45); // track from y = 17, 28 high; segments 100 wide
        // Any events caused while building are cleared here, so tests count only their own input.
        host.clear();
    }

    void setIndex (int index)
    {
        // Clearing afterwards drops the events caused by this write itself.
        feeltest::setPlain (stereoMode, (float) index);
        host.clear();
    }

    int index() const { return juce::roundToInt (feeltest::plainOf (stereoMode)); }

    // The default y of 30 lies inside the track (17 to 44). The release is sent with no modifiers,
    // as a real mouse-up would be.
    void click (float x, float y = 30.0f, int mods = feeltest::left)
    {
        selector->mouseDown (mouseAt (*selector, { x, y }, mods));
        selector->mouseUp (mouseAt (*selector, { x, y }, 0));
    }

    void wheel (juce::MouseWheelDetails w)
    {
        selector->mouseWheelMove (mouseAt (*selector, { 150, 30 }, 0), w);
    }

    // One complete gesture carrying the normalised value of an index.
    std::string gestureTo (int target) const
    {
        // Returns a description rather than a bool, so a failing EXPECT_EQ prints the events or
        // the value it actually saw.
        if (host.events.size() != 3 || host.summary() != "b:stereoMode s:stereoMode e:stereoMode")
            return "events: " + host.summary();
        const float expected = stereoMode.convertTo0to1 ((float) target);
        // A tolerance of 1e-6 absorbs float rounding in the conversion to the normalised range.
        if (std::abs (host.events[1].value - expected) > 1e-6f)
            return "value " + std::to_string (host.events[1].value);
        return "ok";
    }
};

TEST_F (Selector, StartsFromTheParameterWithAccessibleTexts)
{
    // The index is written before make, so the new selector must pick up the value while it is
    // being built.
    setIndex (2);
    make ("DETECT");
    EXPECT_EQ (selector->getSelected(), 2);
    // -1 means that no segment is hovered.
    EXPECT_EQ (selector->getHovered(), -1);
    EXPECT_EQ (selector->getTitle(), "DETECT");
    EXPECT_EQ (selector->getDescription(), "STEREO, MID, SIDES");
    EXPECT_TRUE (selector->getWantsKeyboardFocus());
    EXPECT_EQ (selector->accent.getARGB(), 0xffff4a2bu);
    EXPECT_EQ (selector->accentHighlight.getARGB(), 0xffff7d57u);
    EXPECT_TRUE (host.events.empty());

    // An empty title falls back to "Selector".
    make ({});
    EXPECT_EQ (selector->getTitle(), "Selector");
}

TEST_F (Selector, ClicksSendOneCompleteGestureAlsoOnTheSelectedSegment)
{
    struct Case { float x; int start; int target; };
    // x = 299 is the last pixel of the third segment and x = 0 the first pixel of the first; with
    // 100 px per segment, x = 150 falls in segment 1.
    const Case cases[] = {
        { 150.0f, 0, 1 }, { 299.0f, 0, 2 }, { 0.0f, 2, 0 },
        { 50.0f, 0, 0 },  // already selected: the gesture is still sent
        { 250.0f, 2, 2 },
    };
    for (const auto& c : cases)
    {
        setIndex (c.start);
        click (c.x);
        EXPECT_EQ (gestureTo (c.target), "ok") << c.x;
        EXPECT_EQ (index(), c.target);
        EXPECT_EQ (selector->getSelected(), c.target);
    }

    // Right button too; the title band and outside the track do nothing.
    setIndex (0);
    click (250.0f, 30.0f, feeltest::right);
    EXPECT_EQ (gestureTo (2), "ok");
    setIndex (0);
    // y = 10 lies in the title band above the track, and y = 45 is one row below the 45-high
    // component.
    click (250.0f, 10.0f);
    click (250.0f, 45.0f);
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

TEST_F (Selector, ArrowKeysMoveByOneAndLeaveModifiedKeysToOthers)
{
    using juce::KeyPress;
    struct Case { int start; KeyPress key; bool handled; int target; };
    // Plain arrows at either end still return true but send nothing. Modified arrows and other
    // keys return false, so they stay free for other handlers.
    const Case cases[] = {
        { 0, feeltest::key (KeyPress::rightKey), true, 1 },
        { 1, feeltest::key (KeyPress::downKey), true, 2 },
        { 2, feeltest::key (KeyPress::leftKey), true, 1 },
        { 1, feeltest::key (KeyPress::upKey), true, 0 },
        { 2, feeltest::key (KeyPress::rightKey), true, -1 }, // at the end: handled, nothing sent
        { 0, feeltest::key (KeyPress::leftKey), true, -1 },
        { 0, feeltest::key (KeyPress::upKey), true, -1 },
        { 1, feeltest::key (KeyPress::rightKey, feeltest::shift), false, -1 },
        { 1, feeltest::key (KeyPress::leftKey, feeltest::ctrl), false, -1 },
        { 1, feeltest::key (KeyPress::downKey, feeltest::alt), false, -1 },
        { 1, feeltest::key (KeyPress::homeKey), false, -1 },
        { 1, feeltest::key ('a'), false, -1 },
    };
    for (const auto& c : cases)
    {
        setIndex (c.start);
        EXPECT_EQ (selector->keyPressed (c.key), c.handled) << c.key.getTextDescription();
        // A negative target means that no event at all is expected.
        if (c.target < 0)
            EXPECT_TRUE (host.events.empty()) << c.key.getTextDescription() << ": " << host.summary();
        else
            EXPECT_EQ (gestureTo (c.target), "ok") << c.key.getTextDescription();
    }
}

TEST_F (Selector, WheelStepsAgainstTheDirectionOfTheList)
{
    // A notched click of 0.42 is one step; a step up moves towards the first segment.
    struct Case { int start; float deltaY; int target; };
    // Starting from 0, three steps down would pass the last segment, so the selector stops at 2;
    // starting from 2, two steps up reach 0.
    const Case cases[] = {
        { 0, 0.42f, -1 },        // +1 on the first segment: stays, nothing sent
        { 0, -3 * 0.42f, 2 },    // -3 on the first of three: the last
        { 2, 0.42f, 1 },
        { 1, -0.42f, 2 },
        { 2, 2 * 0.42f, 0 },
        { 2, -0.42f, -1 },
    };
    for (const auto& c : cases)
    {
        setIndex (c.start);
        wheel (feeltest::notched (c.deltaY));
        if (c.target < 0)
            EXPECT_TRUE (host.events.empty()) << c.deltaY << ": " << host.summary();
        else
            EXPECT_EQ (gestureTo (c.target), "ok") << c.deltaY;
    }

    // A smooth wheel below one step sends nothing until the travel adds up.
    setIndex (1);
    // One smooth move of -0.05 is below a step; the second one adds up to a single step down, from
    // 1 to 2.
    wheel (feeltest::smooth (-0.05f));
    EXPECT_TRUE (host.events.empty());
    wheel (feeltest::smooth (-0.05f));
    EXPECT_EQ (gestureTo (2), "ok");
}

TEST_F (Selector, HoverFollowsTheMouse)
{
    // x = 120 falls in segment 1; the later y = 5 lies in the title band, so hovering clears
    // there.
    selector->mouseMove (mouseAt (*selector, { 120, 30 }, 0));
    EXPECT_EQ (selector->getHovered(), 1);
    selector->mouseMove (mouseAt (*selector, { 120, 5 }, 0));
    EXPECT_EQ (selector->getHovered(), -1);
    selector->mouseMove (mouseAt (*selector, { 220, 30 }, 0));
    EXPECT_EQ (selector->getHovered(), 2);
    // The exit clears the hover whatever position it reports.
    selector->mouseExit (mouseAt (*selector, { 320, 30 }, 0));
    EXPECT_EQ (selector->getHovered(), -1);
}

TEST (SegmentSelector, SegmentGeometry)
{
    // The range only matters for building the selector; hit geometry depends on the labels, the
    // orientation, the title and the size.
    juce::AudioParameterFloat param ("p", "P", 0.0f, 5.0f, 0.0f);
    struct Case { int labels; bool vertical; const char* title; int w, h; int x, y; int segment; };
    const Case cases[] = {
        { 3, false, "", 300, 40, 0, 0, 0 },
        { 3, false, "", 300, 40, 99, 39, 0 },
        { 3, false, "", 300, 40, 100, 0, 1 },
        { 3, false, "", 300, 40, 299, 20, 2 },
        { 3, false, "", 300, 40, 300, 20, -1 },
        { 3, false, "", 300, 40, -1, 20, -1 },
        { 3, false, "", 300, 40, 10, 40, -1 },
        { 3, false, "T", 300, 40, 50, 16, -1 },  // title band and gap: 17 px
        { 3, false, "T", 300, 40, 50, 17, 0 },
        { 3, false, "T", 300, 16, 50, 15, -1 },  // H = 16: no track at all
        { 3, false, "T", 300, 16, 50, 16, -1 },
        { 4, true, "T", 100, 117, 50, 41, 0 },   // 25 px per segment below 17
        { 4, true, "T", 100, 117, 50, 42, 1 },
        { 4, true, "T", 100, 117, 99, 116, 3 },
        { 4, true, "", 100, 100, 0, 75, 3 },
        { 0, false, "", 100, 20, 99, 10, 0 },    // no labels: one empty segment
    };
    for (const auto& c : cases)
    {
        juce::StringArray labels;
        for (int i = 0; i < c.labels; ++i)
            labels.add ("L" + juce::String (i));
        SegmentSelector s (param, labels, c.vertical, c.title);
        s.setSize (c.w, c.h);
        // Vertical trace: 117 px minus the 17 px title band leaves 100 px, which gives 25 px per
        // segment. So y = 41 (row 24 of the track) is in segment 0 and y = 42 is in segment 1.
        EXPECT_EQ (s.segmentAt ({ c.x, c.y }), c.segment)
            << c.labels << (c.vertical ? "v" : "h") << " '" << c.title << "' " << c.w << "x" << c.h
            << " at " << c.x << "," << c.y;
    }
}

TEST (SegmentSelector, ParameterValuesRoundHalfAwayFromZeroAndClamp)
{
    // With a range of -2 to 10 but only three labels, the cases show clamping: 7 and 10 give the
    // last segment, -2 gives the first, 0.5 rounds up to 1 and -0.4 rounds to 0.
    juce::AudioParameterFloat param ("p", "P", -2.0f, 10.0f, 0.0f);
    SegmentSelector s (param, { "A", "B", "C" }, false, {});
    struct Case { float value; int selected; };
    const Case cases[] = { { 0.0f, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 1.5f, 2 }, { 1.49f, 1 },
                           { 7.0f, 2 }, { 10.0f, 2 }, { -2.0f, 0 }, { -0.4f, 0 } };
    for (const auto& c : cases)
    {
        // The check right after this expects the selector to follow the parameter without pumping
        // the message loop.
        param.setValueNotifyingHost (param.convertTo0to1 (c.value));
        EXPECT_EQ (s.getSelected(), c.selected) << c.value;
    }
}

juce::Image snapshot (juce::Component& c)
{
    // The base colour is filled first, so translucent parts of the selector composite over the
    // same background the editor uses.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (palette::base);
    c.paintEntireComponent (g, true);
    return image;
}

TEST_F (Selector, PaintsTheLitChipUnderTheSelectedSegmentOnly)
{
    for (int s = 0; s < 3; ++s)
    {
        setIndex (s);
        const auto image = snapshot (*selector);
        for (int i = 0; i < 3; ++i)
        {
            // Near the left end of the segment, clear of its label: accent red or the dark track.
            const auto px = image.getPixelAt (i * 100 + 12, 17 + 10);
            if (i == s)
                EXPECT_GT ((int) px.getRed(), (int) px.getGreen() + 60) << s << "/" << i;
            else
                EXPECT_LT ((int) px.getRed(), 0x40) << s << "/" << i;
        }
    }

    // An owner's accent is used at the next paint.
    setIndex (1);
    // The accent fields are read at paint time, so the fresh snapshot below needs no repaint call.
    selector->accent = juce::Colour (0xff7ed4e6);
    selector->accentHighlight = juce::Colour (0xff7ed4e6).brighter (0.3f);
    // The same sample point as above, 12 px into segment 1 and 10 rows into the track.
    const auto px = snapshot (*selector).getPixelAt (112, 27);
    EXPECT_GT ((int) px.getBlue(), (int) px.getRed() + 30);
}

// The extreme red channel inside a segment's label area: the brightest for labels
// on the dark track, the darkest for the label on the lit chip.
int labelInk (const juce::Image& image, int segment, bool darkest)
{
    // Starts at the opposite extreme so that the first pixel always replaces it. The scanned area
    // spans x 25 to 74 of the segment and y 24 to 37, which lies inside the track.
    int extreme = darkest ? 255 : 0;
    for (int x = segment * 100 + 25; x < segment * 100 + 75; ++x)
        for (int y = 24; y < 38; ++y)
        {
            const int red = image.getPixelAt (x, y).getRed();
            extreme = darkest ? juce::jmin (extreme, red) : juce::jmax (extreme, red);
        }
    return extreme;
}

TEST_F (Selector, LabelsAreInkWhenSelectedBrightWhenHoveredMutedOtherwise)
{
    struct Case { int selected; int hovered; };
    // Includes hovered equal to selected, where the chip's ink must still win over the hover
    // brightness.
    const Case cases[] = { { 0, -1 }, { 1, 2 }, { 2, 2 }, { 0, 1 } };
    for (const auto& c : cases)
    {
        setIndex (c.selected);
        if (c.hovered >= 0)
            selector->mouseMove (mouseAt (*selector, { (float) c.hovered * 100.0f + 50.0f, 30.0f }, 0));
        else
            selector->mouseExit (mouseAt (*selector, { 150.0f, 100.0f }, 0));
        const auto image = snapshot (*selector);

        for (int i = 0; i < 3; ++i)
        {
            if (i == c.selected) // ink (0x0b) on the lit chip, hovered or not
                EXPECT_LT (labelInk (image, i, true), 0x30) << c.selected << "/" << c.hovered << "/" << i;
            else if (i == c.hovered) // textBright (0xf2)
                EXPECT_GT (labelInk (image, i, false), 0xd0) << c.selected << "/" << c.hovered << "/" << i;
            else // muted (0x79)
                EXPECT_NEAR (labelInk (image, i, false), 0x79, 0x18) << c.selected << "/" << c.hovered << "/" << i;
        }
    }
}

TEST_F (Selector, NoTrackHeightMeansNoChip)
{
    // A height of 16 leaves no track, so row 15 must show no chip; sampling every 7 px covers the
    // full width.
    selector->setSize (300, 16);
    const auto image = snapshot (*selector);
    for (int x = 0; x < 300; x += 7)
        EXPECT_LT ((int) image.getPixelAt (x, 15).getRed(), 0x40) << x;
}

// A window with selectors, for focus, keys and wheel through the window's own handling.
class SelectorWindow : public juce::Component
{
public:
    explicit SelectorWindow (SegmentSelector& s) : selector (s)
    {
        setOpaque (true);
        setSize (400, 100);
        addAndMakeVisible (selector);
        selector.setBounds (50, 30, 300, 45);
        // Made a temporary window and brought to the front, so the peer can take the keyboard
        // focus.
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
    }
    // Taken off the desktop before the component is destroyed.
    ~SelectorWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (palette::base); }

    SegmentSelector& selector;
};

TEST_F (Selector, InARealWindowKeysAndWheelArriveThroughThePeer)
{
    // The keys reach the selector only while its window holds the focus.
    wendrel::test::repeatIfFocusTaken ([this]
    {
        // The selector is rebuilt on every run of the body, so a repeated attempt starts from a
        // clean selector.
        make ("DETECT");
        SelectorWindow window (*selector);
        ASSERT_TRUE (wendrel::test::focusWindow (window));
        ASSERT_TRUE (selector->getWantsKeyboardFocus());
        ASSERT_TRUE (drovel3::glass::test::grabFocus (*selector));
        auto* peer = window.getPeer();

        // Cleared after the window setup, so the focus changes made by the setup add no events.
        setIndex (0);
        EXPECT_TRUE (peer->handleKeyPress (feeltest::key (juce::KeyPress::rightKey)));
        EXPECT_EQ (gestureTo (1), "ok");

        host.clear();
        // (200, 60) is in window coordinates; with the selector at (50, 30) this is local (150,
        // 30), inside the track.
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 200.0f, 60.0f },
                                juce::Time::currentTimeMillis(), feeltest::notched (-0.42f));
        EXPECT_EQ (gestureTo (2), "ok");

        // The focus ring crosses the title gap above the track; a selector in the
        // same state without the focus shows no ring there.
        const auto focused = window.createComponentSnapshot ({ 50, 30, 300, 45 }, true, 1.0f);
        // An unfocused twin in the same state, painted off-screen at the same size, gives the
        // baseline for the comparison.
        SegmentSelector other (stereoMode, { "STEREO", "MID", "SIDES" }, false, "DETECT");
        other.setBounds (0, 0, 300, 45);
        juce::Image unfocused (juce::Image::ARGB, 300, 45, true);
        {
            juce::Graphics g (unfocused);
            g.fillAll (palette::base);
            other.paintEntireComponent (g, true);
        }
        for (const int x : { 60, 150, 240 })
        {
            // Row 15 lies in the gap between the title band and the track at 17.
            EXPECT_GT ((int) focused.getPixelAt (x, 15).getRed(), (int) unfocused.getPixelAt (x, 15).getRed() + 40) << x;
            EXPECT_EQ (focused.getPixelAt (x, 5), unfocused.getPixelAt (x, 5)) << x; // the title band is untouched
        }
        // Checks every event recorded since the last clear for well-formed gestures.
        EXPECT_TRUE (host.wellFormed());
    });
}

TEST (SegmentSelector, RendersToPng)
{
    wendrel::WendrelAudioProcessor processor;
    auto& apvts = processor.apvts;
    // Index 1 lights the second segment of the LATENCY and DETECT selectors.
    feeltest::setPlain (*apvts.getParameter ("latencyMode"), 1.0f);
    feeltest::setPlain (*apvts.getParameter ("stereoMode"), 1.0f);

    const juce::Colour accent (0xff7ed4e6);
    SegmentSelector threshold (*apvts.getParameter ("thresholdMode"), { "RELATIVE", "ABSOLUTE" }, false, "THRESHOLD");
    SegmentSelector latency (*apvts.getParameter ("latencyMode"), { "PRECISE", "LIVE" }, false, "LATENCY");
    SegmentSelector detect (*apvts.getParameter ("stereoMode"), { "STEREO", "MID", "SIDES" }, false, "DETECT");
    // No accent is set on this one in the loop (i == 3), so it paints with its default accent.
    SegmentSelector plain (*apvts.getParameter ("style"), { "SMOOTH", "SPLIT", "SURGICAL" }, false, {});
    SegmentSelector* all[] = { &threshold, &latency, &detect, &plain };

    juce::Image image (juce::Image::ARGB, 760, 130, true);
    juce::Graphics g (image);
    g.fillAll (palette::base);
    for (int i = 0; i < 4; ++i)
    {
        auto* s = all[i];
        if (i < 3)
        {
            s->accent = accent;
            s->accentHighlight = accent.brighter (0.3f);
        }
        // Each selector is 170 wide and placed at x = 20 + i * 185, which leaves a 15 px gap
        // between neighbours.
        s->setBounds (0, 0, 170, 45);
        if (i == 2)
            s->mouseMove (mouseAt (*s, { 150, 30 }, 0)); // hover SIDES
        // Restores the origin before the next selector is painted.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (20 + i * 185, 40);
        s->paintEntireComponent (g, true);
    }

    const auto file = misctest::savePng (image, "segment_selectors.png");
    ASSERT_TRUE (file.existsAsFile());

    // Chosen points below the labels: DETECT's lit chip under MID in the owner's accent,
    // the unstyled selector's chip under SURGICAL (the default style) in the default accent, and plain track
    // under DETECT's STEREO.
    const auto detectMid = image.getPixelAt (20 + 2 * 185 + 57 + 14, 40 + 39);
    EXPECT_GT ((int) detectMid.getBlue(), (int) detectMid.getRed() + 30);
    // x = 127 falls in the third segment (about 113 to 170) of the unstyled selector.
    const auto plainSurgical = image.getPixelAt (20 + 3 * 185 + 127, 40 + 35);
    EXPECT_GT ((int) plainSurgical.getRed(), (int) plainSurgical.getBlue() + 60);
    const auto detectStereo = image.getPixelAt (20 + 2 * 185 + 14, 40 + 39);
    EXPECT_LT ((int) detectStereo.getRed(), 0x40);
}
} // namespace
