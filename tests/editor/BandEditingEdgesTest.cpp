// Band editing at its edges: a drag whose analyser loses the keyboard focus, wheel
// movements too small for a step, the wheel where it does not act on the band,
// arrow keys while a value box is open, and modifier clicks on the value boxes.
#include "tests/editor/support/AnalyzerTestSupport.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PeerInput.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using analysertest::Rig;
using namespace feeltest;

// Height inside the plot, used wherever a pointer must land over the band; the wheel case at y 415
// lies lower, among the frequency labels.
constexpr float midY = 200.0f;

// Calls the analyser's wheel handler directly at (x, y) in its own coordinates, with modifier
// flags and an event time in ms, so no window or desktop hit-testing takes part.
void wheelAt (Rig& r, float x, float y, juce::MouseWheelDetails wheel, int mods, std::int64_t ms)
{
    r.analyser->mouseWheelMove (mouseAt (*r.analyser, { x, y }, mods, ms), wheel);
}

//==============================================================================
// A small window that takes the keyboard focus away from the editor's window.
struct OtherWindow : public juce::Component
{
    // Asks for keyboard focus and then goes on the desktop as a visible temporary window, so
    // focusWindow can hand the focus to it and away from the editor's window.
    OtherWindow()
    {
        setWantsKeyboardFocus (true);
        setBounds (900, 700, 120, 80);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }
    // Leaving the desktop on destruction lets other.reset() close the window before the next run
    // builds a new editor.
    ~OtherWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// One way to take the focus from the analyser; steal returns false when the focus could not be
// moved, and the test turns that into a failed assertion.
struct FocusThief
{
    const char* name;
    std::function<bool (editortest::EditorShellHarness&, wendrel::test::PeerInput&)> steal;
};

// Each thief runs against a freshly built editor. A drag on the band body opens and sets both
// edges' gestures; losing the focus must then end both while the button is still down, clear the
// drag target, and leave the band alone for the rest of the drag and the release.
TEST (BandEditingEdges, ADragEndsItsGesturesWhenTheAnalyserLosesTheFocus)
{
    // Declared outside the repeated lambda because the second thief creates the window through a
    // captured reference, and the window must outlive steal for the focus to stay with it.
    std::unique_ptr<OtherWindow> other;
    const FocusThief thieves[] = {
        { "Tab moves the focus to the next control",
          [] (editortest::EditorShellHarness&, wendrel::test::PeerInput& in)
          {
              in.key (juce::KeyPress (juce::KeyPress::tabKey));
              return true;
          } },
        { "another window takes the focus",
          [&other] (editortest::EditorShellHarness&, wendrel::test::PeerInput&)
          {
              other = std::make_unique<OtherWindow>();
              return wendrel::test::focusWindow (*other);
          } },
    };

    for (const auto& thief : thieves)
        wendrel::test::repeatIfFocusTaken ([&]
        {
            // A failing ASSERT returns from the lambda before the reset at its end, so a window
            // left behind by an earlier run is closed here before the new editor is shown.
            other.reset();
            SCOPED_TRACE (thief.name);
            editortest::EditorShellHarness h;
            ASSERT_TRUE (h.showInWindow());
            ASSERT_TRUE (wendrel::test::focusWindow (*h.editor));
            auto& analyser = h.editor->getAnalyzer();
            HostRecorder host (*h.processor);
            wendrel::test::PeerInput in (*h.editor);

            // 7000 Hz at midY is over the band body, so the drag moves both edges: begin and set
            // for bandLo, then for bandHi.
            const auto body = in.at (analyser, { analyser.frequencyToX (7000.0), midY });
            in.press (body);
            // The press must give the analyser the keyboard focus, or the thief would have nothing
            // to take.
            ASSERT_TRUE (analyser.hasKeyboardFocus (false));
            in.dragTo (body.translated (30.0f, 0.0f));
            ASSERT_EQ (host.summary(), "b:bandLo s:bandLo b:bandHi s:bandHi");
            // Captured after the first drag step, so the later check shows that nothing after the
            // focus loss moved the low edge.
            const auto lo = plainOf (*h.processor->apvts.getParameter ("bandLo"));

            ASSERT_TRUE (thief.steal (h, in));
            EXPECT_FALSE (analyser.hasKeyboardFocus (false));
            EXPECT_EQ (host.summary(), "b:bandLo s:bandLo b:bandHi s:bandHi e:bandLo e:bandHi") << "before the button is released";
            EXPECT_EQ (analyser.getDragTarget(), -1);

            // The pointer moving on and the release change nothing more.
            in.dragTo (body.translated (60.0f, 0.0f));
            in.release (body.translated (60.0f, 0.0f));
            EXPECT_FLOAT_EQ (plainOf (*h.processor->apvts.getParameter ("bandLo")), lo);
            // Exactly two ends: the release after the focus loss must not end the gestures a
            // second time.
            EXPECT_EQ (host.count (HostEvent::end), 2);
            EXPECT_TRUE (host.wellFormed());
            other.reset();
        });
}

//==============================================================================
TEST (BandEditingEdges, AWheelMovementBelowOneStepKeepsBothEdgesGesturesOpen)
{
    Rig r;
    r.useFakeGestureClock();
    r.setBand (4000, 8000);
    // 5600 Hz lies between the edges at 4000 and 8000, over the body, so the wheel step moves both
    // edges and opens both gestures.
    const auto x = r.xOf (5600);

    wheelAt (r, x, midY, notched (0.42f), 0, 5000);
    ASSERT_EQ (r.gestures(), "b:bandLo b:bandHi");
    const auto lo = r.loHz(), hi = r.hiHz();

    r.idleFor (300);
    wheelAt (r, x, midY, smooth (0.03f), 0, 5300); // half of one smooth step
    EXPECT_FLOAT_EQ (r.loHz(), lo) << "too small to move the band";
    EXPECT_FLOAT_EQ (r.hiHz(), hi);

    r.idleFor (300); // 600 ms after the step, 300 ms after the small movement
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi") << "both edges' gestures were kept alive";
    // Still open 600 ms after the step, then closed between 300 and 401 ms after the small
    // movement. So the timeout counts from the last wheel movement, even one that moved nothing.
    r.idleFor (101);
    EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi e:bandLo e:bandHi");
    EXPECT_TRUE (r.recorder.wellFormed());
}

//==============================================================================
// Records the wheel events that reach the analyser's parent.
struct WheelCatcher : public juce::Component
{
    // Count of wheel events, plus the position in the parent's coordinates and the vertical delta
    // of the last one, so a case can check that the event arrived once, translated, with its delta
    // unchanged.
    int wheels = 0;
    juce::Point<float> position;
    float deltaY = 0.0f;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        ++wheels;
        position = e.position;
        deltaY = w.deltaY;
    }
};

struct WheelCase
{
    const char* name;
    double hz;     // where the pointer is, as a frequency; <= 0: at the level labels
    float y;
    int mods;
    bool disabled;
    bool passedOn; // to the parent; otherwise the band moves
};

// Ten cases on a band of 4500 to 10000 Hz. In eight, the analyser must pass the wheel to its
// parent and leave both the band and the host alone. In the other two, over the body and over the
// low edge, it acts and opens both edges' gestures.
TEST (BandEditingEdges, TheWheelGoesToTheParentWhereverItDoesNotActOnTheBand)
{
    const WheelCase cases[] = {
        { "below the band", 2000.0, midY, 0, false, true },
        { "above the band", 15000.0, midY, 0, false, true },
        { "under the band, among the frequency labels", 7000.0, 415.0f, 0, false, true },
        { "right of the plot, among the level labels", -1.0, midY, 0, false, true },
        { "over the band with Ctrl", 7000.0, midY, ctrl, false, true },
        { "over the band with Alt", 7000.0, midY, alt, false, true },
        { "over the band with a button held", 7000.0, midY, left, false, true },
        { "over the band of a disabled analyser", 7000.0, midY, 0, true, true },
        { "over the band", 7000.0, midY, 0, false, false },
        { "over an edge", 4500.0, midY, 0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig r;
        r.setBand (4500, 10000);
        WheelCatcher parent;
        parent.setSize (1200, 500);
        parent.addAndMakeVisible (*r.analyser);
        // The analyser sits at (20, 30) in the parent, so a passed-on event must arrive at (x +
        // 20, y + 30).
        r.analyser->setTopLeftPosition (20, 30);
        r.analyser->setEnabled (! c.disabled);

        const auto x = c.hz > 0.0 ? r.xOf (c.hz) : r.analyser->getPlotWidth() + 10.0f;
        wheelAt (r, x, c.y, notched (0.42f), c.mods, 5000);

        EXPECT_EQ (parent.wheels, c.passedOn ? 1 : 0);
        if (c.passedOn)
        {
            EXPECT_EQ (parent.position, juce::Point<float> (x + 20.0f, c.y + 30.0f));
            EXPECT_FLOAT_EQ (parent.deltaY, 0.42f);
            EXPECT_FLOAT_EQ (r.loHz(), 4500.0f);
            EXPECT_FLOAT_EQ (r.hiHz(), 10000.0f);
            EXPECT_EQ (r.gestures(), "");
        }
        else
        {
            // Over the low edge the wheel still opens gestures on both edges, as it does over the
            // body.
            EXPECT_EQ (r.gestures(), "b:bandLo b:bandHi");
        }
    }
}

//==============================================================================
struct ArrowCase
{
    const char* name;
    float selectHz;   // pressed to select the target
    int box;          // the box Return opens
    const char* typed;
    int keyCode, mods;
    float lo, hi;
    const char* gestures;
};

// A click selects a target and Return opens its value box; text is typed, then an arrow is
// pressed. The box must close without applying the text, and the arrow moves the selection one
// step. Right on the low edge takes 4500 to 4768 (about ×1.0596), Left on the high edge takes
// 10000 to 9439, and Shift+Left on the body scales both edges by about 0.9942, to 4474 and 9942.
TEST (BandEditingEdges, ArrowKeysCloseAnOpenValueBoxWithoutItsTextThenMove)
{
    const ArrowCase cases[] = {
        { "Right on the low edge", 4500, 0, "5 kHz", juce::KeyPress::rightKey, 0, 4768, 10000, "b:bandLo" },
        { "Left on the high edge", 10000, 1, "12 kHz", juce::KeyPress::leftKey, 0, 4500, 9439, "b:bandHi" },
        { "Shift+Left on the body", 7000, 0, "3000", juce::KeyPress::leftKey, shift, 4474, 9942, "b:bandLo b:bandHi" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig r;
        r.setBand (4500, 10000);
        // A press and release at the same spot select the target without moving it, so the band is
        // still 4500 to 10000 when the box opens.
        r.analyser->mouseDown (mouseAt (*r.analyser, { r.xOf (c.selectHz), midY }, left));
        r.analyser->mouseUp (mouseAt (*r.analyser, { r.xOf (c.selectHz), midY }, 0));
        ASSERT_TRUE (r.analyser->keyPressed (key (juce::KeyPress::returnKey)));
        auto& box = r.analyser->getValueEntry (c.box);
        ASSERT_TRUE (box.isEditing());
        auto& field = box.getEditor();
        // Types one character at a time through the field's own key handling instead of setting
        // its text.
        for (auto ch : juce::String (c.typed))
            field.keyPressed (juce::KeyPress ((int) ch, 0, ch));
        ASSERT_EQ (field.getText(), c.typed);

        // The arrow reaches the analyser while the box still holds the text; true means the
        // analyser took the key.
        EXPECT_TRUE (r.analyser->keyPressed (key (c.keyCode, c.mods)));
        EXPECT_FALSE (box.isEditing());
        EXPECT_FALSE (field.isVisible());
        EXPECT_FALSE (box.isShowingError());
        EXPECT_FALSE (r.analyser->getValueEntry (1 - c.box).isEditing());
        EXPECT_FLOAT_EQ (r.loHz(), c.lo) << "the typed text is dropped, the arrow moves the band";
        EXPECT_FLOAT_EQ (r.hiHz(), c.hi);
        EXPECT_EQ (r.gestures(), c.gestures);
    }
}

//==============================================================================
struct BoxClick
{
    const char* name;
    int box;
    int mods;
    int clicks;
    bool edits;
};

// With the band away from its defaults, no click on a value box, with or without Ctrl, single or
// double, may reset the band or reach the host. The left clicks open the box for typing; the
// Ctrl-right-click does not.
TEST (BandEditingEdges, ValueBoxesNeverResetOnAModifierClick)
{
    const BoxClick clicks[] = {
        { "Ctrl-click on the low box", 0, left | ctrl, 1, true },
        { "Ctrl-click on the high box", 1, left | ctrl, 1, true },
        { "Ctrl-double-click on the low box", 0, left | ctrl, 2, true },
        { "Ctrl-double-click on the high box", 1, left | ctrl, 2, true },
        { "Ctrl-right-click on the low box", 0, right | ctrl, 1, false },
        { "plain click on the high box", 1, left, 1, true },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        Rig r;
        r.setBand (3000, 12000); // away from the defaults a reset would restore
        auto& box = r.analyser->getValueEntry (c.box);
        // Gives the box a size, so the point (20, 20) falls inside it.
        box.setBounds (0, 0, 98, 42);
        const auto e = mouseAt (box, { 20.0f, 20.0f }, c.mods, 1000, c.clicks);
        box.mouseDown (e);
        // The double-click case adds its own callback between the press and the release, and both
        // events carry a click count of 2.
        if (c.clicks == 2)
            box.mouseDoubleClick (e);
        box.mouseUp (mouseAt (box, { 20.0f, 20.0f }, 0, 1010, c.clicks));

        EXPECT_EQ (box.isEditing(), c.edits);
        EXPECT_FLOAT_EQ (r.loHz(), 3000.0f);
        EXPECT_FLOAT_EQ (r.hiHz(), 12000.0f);
        EXPECT_EQ (r.recorder.summary(), "");
    }
}
} // namespace
