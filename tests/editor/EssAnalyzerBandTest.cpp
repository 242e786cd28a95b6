// Detection band editing on the analyser, driven by real mouse, wheel and key
// events, with the host gestures recorded from the real parameters.
#include "tests/editor/support/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using analysertest::Rig;
using namespace feeltest;
using wendrel::ui::BandTarget;

constexpr float midY = 200.0f;

void press (Rig& r, float x, int mods = left, int clicks = 1)
{
    // Presses carry a 1000 ms timestamp and a click count; a count of 2 lets the double-click that
    // follows arrive as a real second click would.
    r.analyser->mouseDown (mouseAt (*r.analyser, { x, midY }, mods, 1000, clicks));
}

void dragTo (Rig& r, float x, int mods = left)
{
    r.analyser->mouseDrag (mouseAt (*r.analyser, { x, midY }, mods));
}

void release (Rig& r, float x)
{
    // Releases carry no modifiers, and several cases release at x 0, so their expectations hold
    // wherever the pointer is let go.
    r.analyser->mouseUp (mouseAt (*r.analyser, { x, midY }, 0));
}

void wheelAt (Rig& r, float x, float deltaY, int mods = 0, std::int64_t ms = 5000)
{
    // Wheel events default to 5000 ms; later notches pass larger times so they fall inside the
    // same burst before the idle close.
    r.analyser->mouseWheelMove (mouseAt (*r.analyser, { x, midY }, mods, ms), notched (deltaY));
}

// One table row holds the starting edges in Hz, the events to send, the edges expected afterwards,
// and the host gesture log as b:/e: tokens per parameter id.
struct BandCase
{
    const char* name;
    float startLo, startHi;
    std::function<void (Rig&)> act;
    float lo, hi;          // expected plain values afterwards
    const char* gestures;  // begins and ends, in order
};

TEST (EssAnalyzerBand, RulesThroughRealEvents)
{
    // Wheel rows use a notch of 0.42. Up widens by a semitone each side (4000 → ≈3775.5, 8000 →
    // ≈8475.7), down narrows (≈4237.8, ≈7551.0), and Shift steps a tenth of a semitone (≈3977.0,
    // ≈8046.3). The two-semitone floor row ends at 5657/5039 ≈ 1.1226, just over 2^(2/12) ≈
    // 1.1225. The narrow 5000..5600 band (ratio 1.12) is widened by the wheel to 5946/4719 ≈ 1.26,
    // about four semitones.
    const BandCase cases[] = {
        { "low edge dragged into the high edge stops two semitones below it", 4500, 10000,
          [] (Rig& r)
          {
              // The drag past the high edge is limited: 10000 × 2^(−2/12) ≈ 8908.99, and the
              // expected 8908 keeps at least two semitones, the same bound edgeLimits (0) reports.
              press (r, r.xOf (4500));
              dragTo (r, r.xOf (9000));
              dragTo (r, r.xOf (15000));
              release (r, r.xOf (15000));
          },
          8908, 10000, "b:bandLo e:bandLo" },
        { "high edge dragged into the low edge stops two semitones above it", 4500, 10000,
          [] (Rig& r)
          {
              // 4500 × 2^(2/12) ≈ 5051.08, so the high edge stops at 5052, no closer than two
              // semitones.
              press (r, r.xOf (10000));
              dragTo (r, r.xOf (2000));
              release (r, r.xOf (2000));
          },
          4500, 5052, "b:bandHi e:bandHi" },
        { "an edge drag over a tenth of the plot multiplies the edge by a tenth power of the span", 1000, 4000,
          [] (Rig& r)
          {
              press (r, r.xOf (1000));
              // getWidth() − 34 is the plot width, 1066 at the default 1100, the same plotW the
              // layout test uses. The axis is logarithmic from 24 Hz to 20 kHz, so a drag over 0.1
              // of it multiplies the edge by (20000/24)^0.1.
              dragTo (r, r.xOf (1000) + 0.1f * static_cast<float> (r.analyser->getWidth() - 34));
              release (r, 0);
          },
          static_cast<float> (std::round (1000.0 * std::pow (20000.0 / 24.0, 0.1))), 4000, "b:bandLo e:bandLo" },
        { "Shift makes a pixel count a quarter", 1000, 4000,
          [] (Rig& r)
          {
              press (r, r.xOf (1000));
              // With Shift the same pixel distance counts a quarter, so the exponent drops from
              // 0.1 to 0.025.
              dragTo (r, r.xOf (1000) + 0.1f * static_cast<float> (r.analyser->getWidth() - 34), left | shift);
              release (r, 0);
          },
          static_cast<float> (std::round (1000.0 * std::pow (20000.0 / 24.0, 0.025))), 4000, "b:bandLo e:bandLo" },
        { "body drag at the top of the range keeps the width", 16000, 20000,
          [] (Rig& r)
          {
              const auto x = (r.xOf (16000) + r.xOf (20000)) / 2.0f;
              press (r, x);
              // A move right is blocked at 20000, and the band keeps its edges rather than
              // shrinking.
              dragTo (r, x + 20.0f);
              EXPECT_FLOAT_EQ (r.loHz(), 16000.0f);
              EXPECT_FLOAT_EQ (r.hiHz(), 20000.0f);
              // The offset is taken from the press, not from the blocked position. A move of 30 px
              // left scales both edges by (20000/24)^(−30/1066) ≈ 0.828, giving 13241 and 16551,
              // whose ratio 1.25 equals 20000/16000.
              dragTo (r, x - 30.0f);
              release (r, x - 30.0f);
          },
          13241, 16551, "b:bandLo b:bandHi e:bandLo e:bandHi" },
        { "body drag moves both edges by the same factor", 4000, 8000,
          [] (Rig& r)
          {
              const auto x = (r.xOf (4000) + r.xOf (8000)) / 2.0f;
              press (r, x);
              // Moving by the pixel distance from 4000 Hz to 5000 Hz scales both edges by 1.25:
              // 4000 → 5000 and 8000 → 10000.
              dragTo (r, x + (r.xOf (5000) - r.xOf (4000)));
              release (r, 0);
          },
          5000, 10000, "b:bandLo b:bandHi e:bandLo e:bandHi" },
        { "one wheel notch widens 4000..8000 by a semitone each side", 4000, 8000,
          [] (Rig& r) { wheelAt (r, r.xOf (5600), 0.42f); },
          3775, 8476, "b:bandLo b:bandHi" },
        { "one wheel notch down narrows it", 4000, 8000,
          [] (Rig& r) { wheelAt (r, r.xOf (5600), -0.42f); },
          4238, 7551, "b:bandLo b:bandHi" },
        { "a Shift notch snaps the half-width to a tenth of a semitone", 4000, 8000,
          [] (Rig& r) { wheelAt (r, r.xOf (5600), 0.42f, shift); },
          3977, 8046, "b:bandLo b:bandHi" },
        { "the wheel never makes the band narrower than two semitones", 5000, 5700,
          [] (Rig& r) { wheelAt (r, r.xOf (5340), -2.0f); },
          5039, 5657, "b:bandLo b:bandHi" },
        { "the wheel outside the band changes nothing", 4500, 10000,
          [] (Rig& r) { wheelAt (r, r.xOf (2000), 0.42f); },
          4500, 10000, "" },
        { "the wheel with Ctrl changes nothing", 4500, 10000,
          [] (Rig& r) { wheelAt (r, r.xOf (7000), 0.42f, ctrl); },
          4500, 10000, "" },
        { "double-click on the body resets both edges as one closed gesture each", 3000, 15000,
          [] (Rig& r)
          {
              const auto x = r.xOf (7000);
              // A single click comes first, then the second press with count 2 and
              // mouseDoubleClick, in the order a real double-click arrives. The reset returns both
              // edges to 4500 and 10000, each as its own begin/end pair.
              press (r, x);
              release (r, x);
              press (r, x, left, 2);
              r.analyser->mouseDoubleClick (mouseAt (*r.analyser, { x, midY }, left, 1000, 2));
              release (r, x);
          },
          4500, 10000, "b:bandLo b:bandHi e:bandLo e:bandHi" },
        { "double-click on an edge resets only it, limited by the other edge", 3000, 5000,
          [] (Rig& r)
          {
              // The low edge's reset value 4500 lies above 5000 × 2^(−2/12) ≈ 4454.5, so it is
              // limited to 4454.
              const auto x = r.xOf (3000);
              press (r, x, left, 2);
              r.analyser->mouseDoubleClick (mouseAt (*r.analyser, { x, midY }, left, 1000, 2));
              release (r, x);
          },
          4454, 5000, "b:bandLo e:bandLo" },
        { "a band narrower than two semitones is not moved by a body drag", 5000, 5600,
          [] (Rig& r)
          {
              // 5600/5000 = 1.12 is below 2^(2/12) ≈ 1.1225, so the body drag is refused and no
              // gesture starts.
              const auto x = (r.xOf (5000) + r.xOf (5600)) / 2.0f;
              press (r, x);
              dragTo (r, x + 40.0f);
              release (r, x + 40.0f);
          },
          5000, 5600, "" },
        { "nor by the arrow keys on the body", 5000, 5600,
          [] (Rig& r)
          {
              const auto x = (r.xOf (5000) + r.xOf (5600)) / 2.0f;
              press (r, x);
              release (r, x);
              // The key is still reported as handled, though nothing moves.
              EXPECT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::rightKey)));
          },
          5000, 5600, "" },
        { "an edge drag repairs a narrow band", 5000, 5600,
          [] (Rig& r)
          {
              // A press 3 px right of the high edge grabs it, since the reach is 7 px. The 1 px
              // drag inward is limited to 5000 × 2^(2/12) ≈ 5612.3, so the edge jumps out to 5613.
              press (r, r.xOf (5600) + 3.0f);
              dragTo (r, r.xOf (5600) + 2.0f);
              release (r, 0);
          },
          5000, 5613, "b:bandHi e:bandHi" },
        { "the wheel repairs a narrow band", 5000, 5600,
          [] (Rig& r) { wheelAt (r, (r.xOf (5000) + r.xOf (5600)) / 2.0f, 0.42f); },
          4719, 5946, "b:bandLo b:bandHi" },
        { "Right moves the selected low edge up a semitone", 4500, 10000,
          [] (Rig& r)
          {
              press (r, r.xOf (4500));
              release (r, r.xOf (4500));
              // 4500 × 2^(1/12) ≈ 4767.7 → 4768. An arrow key opens a gesture and leaves it open,
              // hence only b:bandLo.
              EXPECT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::rightKey)));
          },
          4768, 10000, "b:bandLo" },
        { "Shift+Left moves the selected body down a tenth of a semitone", 4500, 10000,
          [] (Rig& r)
          {
              press (r, r.xOf (7000));
              release (r, r.xOf (7000));
              // Both edges are divided by 2^(0.1/12): 4500 → ≈4474.1 and 10000 → ≈9942.4.
              EXPECT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::leftKey, shift)));
          },
          4474, 9942, "b:bandLo b:bandHi" },
        { "arrows with Ctrl are not handled", 4500, 10000,
          [] (Rig& r)
          {
              press (r, r.xOf (4500));
              release (r, r.xOf (4500));
              // Ctrl arrows are reported as unhandled and move nothing.
              EXPECT_FALSE (r.analyser->keyPressed (key (juce::KeyPress::rightKey, ctrl)));
          },
          4500, 10000, "" },
        { "arrows with nothing selected are not handled", 4500, 10000,
          [] (Rig& r)
          {
              // A press outside the band clears the selection, so the arrow is not handled.
              press (r, r.xOf (2000));
              EXPECT_FALSE (r.analyser->keyPressed (key (juce::KeyPress::rightKey)));
          },
          4500, 10000, "" },
        { "a right-button press drags nothing", 4500, 10000,
          [] (Rig& r)
          {
              // The right button neither grabs an edge nor opens a gesture.
              press (r, r.xOf (4500), right);
              dragTo (r, r.xOf (6000), right);
          },
          4500, 10000, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets a fresh rig, so gestures, selection and value boxes do not carry over
        // between rows.
        Rig r;
        r.setBand (c.startLo, c.startHi);
        c.act (r);
        EXPECT_FLOAT_EQ (r.loHz(), c.lo);
        EXPECT_FLOAT_EQ (r.hiHz(), c.hi);
        EXPECT_EQ (r.gestures(), c.gestures);
        // Rows whose log has no end, because wheel and key edits leave their gesture open, are
        // excused from the well-formed check.
        EXPECT_TRUE (r.recorder.wellFormed() || std::string (c.gestures).find ("e:") == std::string::npos);
    }
}

TEST (EssAnalyzerBand, HitTestAndLimits)
{
    Rig r;
    r.setBand (4500, 10000);
    const auto xLo = r.xOf (4500), xHi = r.xOf (10000);
    struct Hit { float x, y; BandTarget target; };
    // Edges reach 7 px either side: at 6.9 px the edge is hit, and at 7.1 px the hit falls to the
    // body inside the band or to nothing outside. Vertically, y −0.5 and 406 miss while 405.5
    // hits. x 1066, the right end of the plot, misses.
    const Hit hits[] = {
        { xLo - 6.9f, midY, BandTarget::lowEdge }, { xLo + 6.9f, midY, BandTarget::lowEdge },
        { xLo - 7.1f, midY, BandTarget::none },    { xLo + 7.1f, midY, BandTarget::body },
        { xHi + 6.9f, midY, BandTarget::highEdge }, { xHi + 7.1f, midY, BandTarget::none },
        { xHi - 7.1f, midY, BandTarget::body },    { xLo, -0.5f, BandTarget::none },
        { xLo, 406.0f, BandTarget::none },         { xLo, 405.5f, BandTarget::lowEdge },
        { 1066.0f, midY, BandTarget::none },
    };
    for (const auto& h : hits)
        EXPECT_EQ (r.analyser->hitTestBand ({ h.x, h.y }), h.target) << h.x << ", " << h.y;

    // The low edge wins where both edges are within reach.
    r.setBand (5000, 5200);
    EXPECT_EQ (r.analyser->hitTestBand ({ (r.xOf (5000) + r.xOf (5200)) / 2.0f, midY }), BandTarget::lowEdge);

    r.setBand (4500, 10000);
    // The low edge ranges from 1000 up to two semitones below the high edge, here 8908. The high
    // edge ranges from two semitones above the low edge, here 5052, up to 20000.
    EXPECT_EQ (r.analyser->edgeLimits (0), std::make_pair (1000.0f, 8908.0f));
    EXPECT_EQ (r.analyser->edgeLimits (1), std::make_pair (5052.0f, 20000.0f));
    r.setBand (15000, 20000);
    // The low edge's top is also capped at 16000, below 20000 × 2^(−2/12) ≈ 17818.
    EXPECT_EQ (r.analyser->edgeLimits (0), std::make_pair (1000.0f, 16000.0f));
    r.setBand (1000, 20000);
    // The high edge's floor is 2000, even where the low edge alone would allow ≈1122.
    EXPECT_EQ (r.analyser->edgeLimits (1), std::make_pair (2000.0f, 20000.0f));
}

TEST (EssAnalyzerBand, DragKeepsItsGestureOpenWhileIdleAndWheelClosesAfter400ms)
{
    Rig r;
    // Idle time then advances only through idleFor, not real time.
    r.useFakeGestureClock();
    r.setBand (4500, 10000);

    press (r, r.xOf (7000));
    dragTo (r, r.xOf (7000) + 30.0f);
    r.idleFor (10000);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi") << "no idle close while the pointer holds the band";
    release (r, 0);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");

    r.recorder.clear();
    wheelAt (r, r.xOf (7000), 0.42f, 0, 5000);
    // The two notches are 100 ms apart, so they join one burst. The 400 ms idle close counts from
    // the later notch: 399 ms keep the gesture open and 2 more close it.
    wheelAt (r, r.xOf (7000), 0.42f, 0, 5100);
    r.idleFor (399);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi") << "a wheel burst is one gesture per edge";
    r.idleFor (2);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");
    EXPECT_TRUE (r.recorder.wellFormed());
}

TEST (EssAnalyzerBand, PressShowsTheBoxesAndEscapeHidesThem)
{
    Rig r;
    r.setBand (4500, 10000);
    // A press on the body shows both value boxes and selects the body.
    press (r, r.xOf (7000));
    EXPECT_TRUE (r.analyser->areValueEntriesShown());
    EXPECT_TRUE (r.analyser->getValueEntry (0).isVisible());
    EXPECT_TRUE (r.analyser->getValueEntry (1).isVisible());
    EXPECT_EQ (r.analyser->getSelectedTarget(), static_cast<int> (BandTarget::body));
    release (r, 0);

    // A press outside the band hides the boxes and clears the selection to −1.
    press (r, r.xOf (1500));
    EXPECT_FALSE (r.analyser->areValueEntriesShown());
    EXPECT_FALSE (r.analyser->getValueEntry (0).isVisible());
    EXPECT_EQ (r.analyser->getSelectedTarget(), -1);

    // Escape with nothing selected still hides the boxes and is consumed.
    press (r, r.xOf (7000));
    release (r, 0);
    press (r, r.xOf (1500));
    EXPECT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (r.analyser->getValueEntry (1).isVisible());
    // Ctrl+Escape is not consumed.
    EXPECT_FALSE (r.analyser->keyPressed (key (juce::KeyPress::escapeKey, ctrl)));
}

TEST (EssAnalyzerBand, ReturnOpensTheSelectedEdgesBox)
{
    struct Case { float hz; int box; };
    // A body selection at 7000 Hz opens the low edge's box, as the low edge itself does; the high
    // edge opens box 1.
    for (const auto& c : { Case { 10000.0f, 1 }, Case { 4500.0f, 0 }, Case { 7000.0f, 0 } })
    {
        Rig r;
        r.setBand (4500, 10000);
        press (r, r.xOf (c.hz));
        release (r, 0);
        EXPECT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::returnKey)));
        EXPECT_TRUE (r.analyser->getValueEntry (c.box).isEditing()) << c.hz;
        EXPECT_FALSE (r.analyser->getValueEntry (1 - c.box).isEditing()) << c.hz;
    }
}

struct TypedCase
{
    int box;
    const char* text;
    float highEdge;
    bool accepted;
    float expected;
};

TEST (EssAnalyzerBand, TypedValuesInHzAndKhz)
{
    // A typed value is a number with an optional Hz or kHz unit, in any case and with surrounding
    // spaces; a bare k is refused. Values outside 1000..20000 are refused and leave the edge
    // alone. Values past the other edge are clamped to two semitones from it: 15000 against a
    // 12000 high edge gives ≈10690.9 → 10690, and 3000 against 4500 gives 5052.
    const TypedCase cases[] = {
        { 0, "5 kHz", 10000, true, 5000 },
        { 0, "5khz", 10000, true, 5000 },
        { 0, " 5KHZ ", 10000, true, 5000 },
        { 0, "4200 Hz", 10000, true, 4200 },
        { 0, "4200", 10000, true, 4200 },
        { 0, "4.5k", 10000, false, 4500 },
        { 1, "25000", 10000, false, 10000 },
        { 1, "12.5 kHz", 10000, true, 12500 },
        { 0, "15000", 12000, true, 10690 },
        { 0, "999", 10000, false, 4500 },
        { 0, "inf", 10000, false, 4500 },
        { 1, "3000", 10000, true, 5052 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig r;
        r.setBand (4500, c.highEdge);
        auto& box = r.analyser->getValueEntry (c.box);
        // A click on the box starts editing, showing the current edge in whole Hz followed by "
        // Hz".
        box.mouseDown (mouseAt (box, { 10.0f, 10.0f }, left));
        ASSERT_TRUE (box.isEditing());
        EXPECT_EQ (box.getEditor().getText(), c.box == 0 ? "4500 Hz" : juce::String (static_cast<int> (c.highEdge)) + " Hz");
        box.getEditor().setText (c.text, true);
        // Return is consumed whether or not the text is accepted. A refusal shows the error state
        // and writes no gesture; an acceptance writes one closed pair.
        EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::returnKey)));
        EXPECT_EQ (box.isShowingError(), ! c.accepted);
        EXPECT_FLOAT_EQ (c.box == 0 ? r.loHz() : r.hiHz(), c.expected);
        const std::string id = c.box == 0 ? "bandLo" : "bandHi";
        EXPECT_EQ (r.gestures(), c.accepted ? "b:" + id + " e:" + id : "");
    }
}

TEST (EssAnalyzerBand, ValueBoxesIgnoreTheWheelAndSwallowArrows)
{
    Rig r;
    r.setBand (4500, 10000);
    auto& box = r.analyser->getValueEntry (0);
    // The wheel over a box does not reach the band.
    box.mouseWheelMove (mouseAt (box, { 5.0f, 5.0f }, 0), notched (0.42f));
    EXPECT_FLOAT_EQ (r.loHz(), 4500.0f);
    for (const auto code : { juce::KeyPress::leftKey, juce::KeyPress::upKey, juce::KeyPress::rightKey, juce::KeyPress::downKey })
    {
        // Plain and Shift arrows are swallowed by the box and the band stays put; Ctrl arrows and
        // letters come back unhandled.
        EXPECT_TRUE (box.keyPressed (key (code)));
        EXPECT_TRUE (box.keyPressed (key (code, shift)));
        EXPECT_FALSE (box.keyPressed (key (code, ctrl)));
    }
    EXPECT_FALSE (box.keyPressed (key ('a')));
    EXPECT_FLOAT_EQ (r.loHz(), 4500.0f);
    EXPECT_EQ (r.gestures(), "");

    // Starting to type in one box ends the band gesture and cancels the other box.
    auto& other = r.analyser->getValueEntry (1);
    other.beginEdit();
    ASSERT_TRUE (other.isEditing());
    // A wheel over the band while a box is editing closes that box.
    wheelAt (r, r.xOf (7000), 0.42f);
    EXPECT_FALSE (other.isEditing()) << "the wheel over the band closes typed entries";
    // The notch at 5100 ms joins the same burst, so no extra begin is logged.
    wheelAt (r, r.xOf (7000), 0.42f, 0, 5100);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi");
    other.beginEdit();
    // beginEdit on one box closes the open wheel gesture and cancels the other box.
    box.beginEdit();
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");
    EXPECT_TRUE (box.isEditing());
    EXPECT_FALSE (other.isEditing());
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (box.isEditing());
}

TEST (EssAnalyzerBand, BoxLayoutFollowsTheBandCentre)
{
    struct LayoutCase { int w; float lo, hi; juce::Rectangle<int> low, high; };
    // s = clamp (w / 1100, 1, 1.35): total, height and gap 202, 42, 6 scaled and rounded.
    const auto centreLeft = [] (int w, float lo, float hi, int total)
    {
        const auto plotW = w - 34.0;
        const auto x = [&] (double f) { return plotW * std::log (f / 24.0) / std::log (20000.0 / 24.0); };
        const auto c = (x (lo) + x (hi)) / 2.0;
        // The pair is centred on the mean x of the two edges and clamped to keep 6 px from both
        // ends of the plot. The max keeps the upper bound at 6 when the plot is narrower than the
        // pair.
        return static_cast<int> (std::lround (std::clamp (c - total / 2.0, 6.0, std::max (plotW - total - 6.0, 6.0))));
    };
    // At width 1100 the scale is 1: boxes are 98 × 42, and the second sits 104 px right (98 + 6).
    // 16000..20000 clamps to 1066 − 202 − 6, and 1000..2000 centres at 545. At 1760 the scale caps
    // at 1.35, giving 273 total and 132 × 57 boxes. A width of 150 pins the pair at 6.
    const LayoutCase cases[] = {
        { 1100, 4500, 10000, { centreLeft (1100, 4500, 10000, 202), 26, 98, 42 }, { centreLeft (1100, 4500, 10000, 202) + 104, 26, 98, 42 } },
        { 1100, 16000, 20000, { 1066 - 202 - 6, 26, 98, 42 }, { 1066 - 202 - 6 + 104, 26, 98, 42 } },
        { 1100, 1000, 2000, { 545, 26, 98, 42 }, { 649, 26, 98, 42 } },
        { 880, 4500, 10000, { centreLeft (880, 4500, 10000, 202), 26, 98, 42 }, { centreLeft (880, 4500, 10000, 202) + 104, 26, 98, 42 } },
        { 1760, 4500, 10000, { centreLeft (1760, 4500, 10000, 273), 26, 132, 57 }, { centreLeft (1760, 4500, 10000, 273) + 140, 26, 132, 57 } },
        { 150, 4500, 10000, { 6, 26, 98, 42 }, { 110, 26, 98, 42 } },
    };
    for (const auto& c : cases)
    {
        Rig r (c.w, 424);
        r.setBand (c.lo, c.hi); // the attachments relayout the boxes
        EXPECT_EQ (r.analyser->getValueEntry (0).getBounds(), c.low) << c.w << " " << c.lo;
        EXPECT_EQ (r.analyser->getValueEntry (1).getBounds(), c.high) << c.w << " " << c.lo;
        EXPECT_FLOAT_EQ (r.analyser->getValueEntry (0).getScale(), std::clamp (static_cast<float> (c.w) / 1100.0f, 1.0f, 1.35f));
    }
}

TEST (EssAnalyzerBand, TooltipsAndCursorFollowTheHoveredTarget)
{
    Rig r;
    r.setBand (4500, 10000);
    struct Case { float hz; const char* starts; juce::MouseCursor::StandardCursorType cursor; };
    const Case cases[] = {
        { 7000, "DETECTION BAND", juce::MouseCursor::DraggingHandCursor },
        { 4500, "BAND EDGE", juce::MouseCursor::LeftRightResizeCursor },
        { 10000, "BAND EDGE", juce::MouseCursor::LeftRightResizeCursor },
        { 1500, "", juce::MouseCursor::NormalCursor },
    };
    for (const auto& c : cases)
    {
        // Hovering the body gives the hand cursor and the DETECTION BAND tooltip, an edge gives
        // the left-right resize cursor, and outside the band gives neither.
        r.analyser->mouseMove (mouseAt (*r.analyser, { r.xOf (c.hz), midY }, 0));
        EXPECT_TRUE (r.analyser->getTooltip().startsWith (c.starts)) << c.hz;
        EXPECT_EQ (r.analyser->getTooltip().isEmpty(), juce::String (c.starts).isEmpty());
        EXPECT_TRUE (r.analyser->getMouseCursor() == juce::MouseCursor (c.cursor)) << c.hz;
    }
    r.analyser->mouseMove (mouseAt (*r.analyser, { r.xOf (7000), midY }, 0));
    EXPECT_EQ (r.analyser->getTooltip(), juce::String::fromUTF8 (
        "DETECTION BAND \xe2\x80\x94 drag to move both edges, width kept; wheel widens or narrows it around its centre; "
        "Shift = fine; double-click resets"));
    // Leaving the component clears the hover target to −1.
    r.analyser->mouseExit (mouseAt (*r.analyser, { -5.0f, midY }, 0));
    EXPECT_EQ (r.analyser->getHoverTarget(), -1);
    EXPECT_EQ (r.analyser->getValueEntry (0).getTooltip(),
               "Exact band edge in Hz or kHz; limited by the other edge. Enter commits; Escape cancels.");
}

// Destroying the analyser in the middle of every kind of edit leaves no gesture open.
TEST (EssAnalyzerBand, DestroyedMidEditClosesEveryGesture)
{
    const std::function<void (Rig&)> edits[] = {
        [] (Rig& r) { press (r, r.xOf (7000)); dragTo (r, r.xOf (7000) + 25.0f); },
        [] (Rig& r) { press (r, r.xOf (4500)); dragTo (r, r.xOf (4500) + 25.0f); },
        [] (Rig& r) { wheelAt (r, r.xOf (7000), 0.42f); },
        [] (Rig& r) { press (r, r.xOf (4500)); release (r, 0); r.analyser->keyPressed (key (juce::KeyPress::rightKey)); },
        [] (Rig& r)
        {
            auto& box = r.analyser->getValueEntry (0);
            box.beginEdit();
            box.getEditor().setText ("5 kHz", true);
        },
    };
    int index = 0;
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (index++);
        Rig r;
        r.setBand (4500, 10000);
        edit (r);
        // Destroying the analyser closes every open gesture, and typed but uncommitted text is
        // dropped.
        r.analyser.reset();
        EXPECT_TRUE (r.recorder.wellFormed()) << r.recorder.summary();
        EXPECT_EQ (r.recorder.count (feeltest::HostEvent::begin), r.recorder.count (feeltest::HostEvent::end));
        EXPECT_NE (r.loHz(), 5000.0f) << "typing is not committed by destruction";
    }
}

// A host that deletes the editor from inside a gesture callback must not crash it.
TEST (EssAnalyzerBand, DeletedFromInsideAHostCallback)
{
    const std::function<void (Rig&)> edits[] = {
        [] (Rig& r) { press (r, r.xOf (7000)); dragTo (r, r.xOf (7000) + 25.0f); },
        [] (Rig& r) { wheelAt (r, r.xOf (7000), 0.42f); },
        [] (Rig& r) { press (r, r.xOf (7000)); release (r, 0); r.analyser->keyPressed (key (juce::KeyPress::leftKey)); },
        [] (Rig& r) { press (r, r.xOf (7000), left, 2); r.analyser->mouseDoubleClick (mouseAt (*r.analyser, { r.xOf (7000), midY }, left, 1000, 2)); },
    };
    for (const auto& edit : edits)
    {
        Rig r;
        r.setBand (3000, 15000);
        // The recorder deletes the analyser at the first begin, from inside the host callback. The
        // edit in progress must then stop without touching the destroyed component.
        r.recorder.onEvent = [&r] (const feeltest::HostEvent& e)
        {
            if (e.kind == feeltest::HostEvent::begin)
                r.analyser.reset();
        };
        edit (r);
        // A null analyser shows the callback ran, so each edit did send a begin.
        EXPECT_EQ (r.analyser, nullptr);
        EXPECT_TRUE (r.recorder.wellFormed()) << r.recorder.summary();
    }
}

TEST (EssAnalyzerBand, HidingEndsTheEdit)
{
    Rig r;
    r.setBand (4500, 10000);
    r.analyser->setVisible (true);
    press (r, r.xOf (7000));
    dragTo (r, r.xOf (7000) + 25.0f);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi");
    // Hiding closes the drag's gestures and clears the drag target.
    r.analyser->setVisible (false);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");
    EXPECT_EQ (r.analyser->getDragTarget(), -1);

    r.analyser->setVisible (true);
    auto& box = r.analyser->getValueEntry (1);
    box.beginEdit();
    ASSERT_TRUE (box.isEditing());
    // Hiding also cancels a typed entry.
    r.analyser->setVisible (false);
    EXPECT_FALSE (box.isEditing());

    // The editor's flush of pending edits.
    r.recorder.clear();
    wheelAt (r, r.xOf (7000), 0.42f);
    // finishBandEdit closes the open wheel burst at once, without waiting for the idle close.
    r.analyser->finishBandEdit();
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");
}
} // namespace
