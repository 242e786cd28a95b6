// What a host sees when a knob is used: every drag, wheel burst, reset and typed
// value recorded from the real processor's parameters, and the two halves of a
// knob (slider and value box) never holding gestures at the same time.
#include "editor/ExactKnob.h"
#include "support/KnobTable.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MiscTestSupport.h"
#include "tests/toolkit/MouseEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using feeltest::HostEvent;
using wendrel::ui::ExactKnob;
using namespace feeltest; // modifier constants and event builders

// Middle-button flag from JUCE, paired with the right-button constant so every non-left press is
// checked for doing nothing.
constexpr int middle = juce::ModifierKeys::middleButtonModifier;

// The proportion of travel one drag event moves a velocity-mode slider, written
// from the knob's drag settings (sensitivity 0.85, threshold 1 px, offset 0.05)
// and JUCE's velocity curve; a rotary knob's top speed is 200 px per event.
double velocityStep (double pixels)
{
    // Needed because the curve has a floor: a zero move would otherwise still give 0.17 × (1 + sin
    // 1.55π) ≈ 0.002 of travel upward.
    if (pixels == 0.0)
        return 0.0;

    const double maxSpeed = 200.0;
    const auto speed = std::min (std::abs (pixels), maxSpeed);
    // The sine runs from 1.5π at rest to 2π at top speed, so 1 + sin grows from 0 to 1. For a 4 px
    // event the inner term is (4 − 1)/200 + 0.05 = 0.065, sin 1.565π ≈ −0.979, and s ≈ 0.17 ×
    // 0.021 ≈ 0.0035 of travel. From 200 px up the inner term caps at 0.5 and s = 0.17.
    const auto s = 0.2 * 0.85
                   * (1.0 + std::sin (juce::MathConstants<double>::pi
                                      * (1.5 + std::min (0.5, 0.05 + std::max (0.0, speed - 1.0) / maxSpeed))));
    // Speed uses the magnitude, so the sign goes back here and downward drags mirror upward ones.
    return pixels < 0.0 ? -s : s;
}

// "amount" (0..150 %, 0.1 steps) after drag events of the given pixel motions.
float expectedAmountAfter (float start, std::initializer_list<double> motions)
{
    // Each event becomes a 0..1 proportion of the 150 % range, is stepped, clamped at the ends and
    // scaled back: from 50, one 4 px event gives about 50.53.
    double v = start;
    for (const auto d : motions)
        v = 150.0 * juce::jlimit (0.0, 1.0, v / 150.0 + velocityStep (d));
    // Rounded once, at the end, to the 0.1 interval, so 50.53 is expected as 50.5.
    return (float) (std::round (v * 10.0) / 10.0);
}

// Fixture tying the real processor's amount parameter to a HostRecorder and an ExactKnob, so tests
// read the begin, set and end calls a host would see. clockMs is the slider's fake clock and
// eventMs stamps synthesized events 10 ms apart.
struct KnobGestures : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder host { processor };
    juce::RangedAudioParameter& amount = *processor.apvts.getParameter ("amount");
    std::unique_ptr<ExactKnob> knob;
    // Tests move this forward and then call timerCallback to make idle time pass for the slider.
    std::uint32_t clockMs = 5000;
    std::int64_t eventMs = 20000;

    KnobGestures()
    {
        const auto& k = widgettest::knobConfig ("AMOUNT");
        knob = std::make_unique<ExactKnob> (processor.apvts, k.id, k.label, k.doubleClickValue, widgettest::feelOf (k), false);
        knob->setBounds (0, 0, 100, 120); // slider (0, 15, 100, 81), box (0, 96, 100, 24)
        knob->setVisible (true);
        knob->slider.setClock ([this] { return clockMs; });
        // Starts every test at 50, then clears the recorder so this write is not counted.
        feeltest::setPlain (amount, 50.0f);
        host.clear();
    }

    float value() const { return feeltest::plainOf (amount); }
    drovel3::ui::ParameterValueEntry& box() { return knob->valueEntry; }

    juce::MouseEvent at (juce::Component& c, float x, float y, int mods, int clicks = 1)
    {
        eventMs += 10;
        return mouseAt (c, { x, y }, mods, eventMs, clicks);
    }

    void pressSlider (int mods = left) { knob->slider.mouseDown (at (knob->slider, 50, 40, mods)); }
    void releaseSlider (int mods = 0) { knob->slider.mouseUp (at (knob->slider, 50, 40, mods)); }

    // Drags upwards: each motion is the pixels moved in one event.
    void dragBy (std::initializer_list<double> motions, int mods = 0)
    {
        // Starts at the press point and subtracts each motion, so positive values move up and
        // raise the value; left is held as in a real drag.
        float y = 40.0f;
        for (const auto d : motions)
        {
            y -= (float) d;
            knob->slider.mouseDrag (at (knob->slider, 50, y, left | mods));
        }
    }

    // One notched wheel event; the tests show each moves amount one 5 % step.
    void wheelSlider() { knob->slider.mouseWheelMove (at (knob->slider, 50, 40, 0), notched (0.42f)); }
    void wheelBox() { box().mouseWheelMove (at (box(), 50, 12, 0), notched (0.42f)); }

    void startTyping (const juce::String& text)
    {
        // setText fills the editor without committing, leaving each test to choose what ends the
        // typing.
        box().mouseDown (at (box(), 50, 12, left));
        box().getEditor().setText (text, true);
    }

    void pressReturn()
    {
        box().getEditor().keyPressed (key (juce::KeyPress::returnKey));
        misctest::pump(); // the editor reports Return asynchronously
    }

    // 400 ms of idle closes an open wheel or key step gesture; a 300 ms gap in the wheel test
    // leaves the burst open.
    void quietTime()
    {
        clockMs += 400;
        knob->slider.timerCallback();
    }
};

TEST_F (KnobGestures, DragIsOneGestureMovingAtTheKnobsVelocity)
{
    pressSlider();
    EXPECT_TRUE (knob->slider.isDragActive());
    dragBy ({ 4, 4, 4, 12, 30 });
    releaseSlider();

    EXPECT_FALSE (knob->slider.isDragActive());
    // The five motions traced through velocityStep give the expected value, and the host sees
    // exactly one begin and one end around the sets.
    EXPECT_NEAR (value(), expectedAmountAfter (50.0f, { 4, 4, 4, 12, 30 }), 1e-3f);
    EXPECT_GT (value(), 50.0f);
    EXPECT_EQ (host.count (HostEvent::begin), 1);
    EXPECT_EQ (host.count (HostEvent::end), 1);
    EXPECT_GE (host.count (HostEvent::set), 1);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}

TEST_F (KnobGestures, FineDragMovesThePointerATenthAsFar)
{
    // With Shift each 10 px event counts as 1 px, hence expected motions of 1.
    pressSlider (left | shift);
    dragBy ({ 10, 10, 10, 10, 10 }, shift);
    releaseSlider (shift);
    const auto fine = value();
    EXPECT_NEAR (fine, expectedAmountAfter (50.0f, { 1, 1, 1, 1, 1 }), 1e-3f);
    EXPECT_EQ (host.summary().substr (0, 9), "b:amount ");
    EXPECT_TRUE (host.wellFormed()) << host.summary();

    feeltest::setPlain (amount, 50.0f);
    host.clear();
    pressSlider();
    dragBy ({ 10, 10, 10, 10, 10 });
    releaseSlider();
    EXPECT_NEAR (value(), expectedAmountAfter (50.0f, { 10, 10, 10, 10, 10 }), 1e-3f);
    // A 1 px event moves amount about 0.31 (51.6 after five) and a 10 px event about 1.13 (55.6
    // after five), so normal travel is more than twice fine.
    EXPECT_GT (value() - 50.0f, 2.0f * (fine - 50.0f));
}

TEST_F (KnobGestures, WheelBurstIsOneGestureOfWholeSteps)
{
    // Three notched events of 5 each take 50 to 65. The 300 ms pause does not split them: one
    // begin, three sets, one end.
    wheelSlider();
    wheelSlider();
    clockMs += 300;
    knob->slider.timerCallback();
    wheelSlider();
    EXPECT_TRUE (knob->slider.isStepGestureOpen());
    quietTime();
    EXPECT_FALSE (knob->slider.isStepGestureOpen());
    EXPECT_NEAR (value(), 65.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount s:amount s:amount s:amount e:amount");
}

TEST_F (KnobGestures, DoubleClickReturnsToTheDefaultAsItsOwnGesture)
{
    // The real sequence: down, up, down (two clicks), double-click, up.
    pressSlider();
    // The first click is a gesture with no set. The second press opens one that the double-click
    // ends before its own reset to the default of 100, and the last release sends nothing.
    releaseSlider();
    knob->slider.mouseDown (at (knob->slider, 50, 40, left, 2));
    knob->slider.mouseDoubleClick (at (knob->slider, 50, 40, left, 2));
    releaseSlider();
    EXPECT_NEAR (value(), 100.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount e:amount b:amount e:amount b:amount s:amount e:amount");
    EXPECT_FALSE (knob->slider.isDragActive());
}

TEST_F (KnobGestures, CtrlClickAndAltClickReturnToTheDefaultOutsideProTools)
{
    // The reset-click behaviour tested here holds only outside Pro Tools.
    ASSERT_FALSE (juce::PluginHostType().isProTools());
    for (const int mods : { ctrl, alt })
    {
        feeltest::setPlain (amount, 50.0f);
        host.clear();
        pressSlider (left | mods);
        dragBy ({ 20, 20 }, mods); // no drag follows a reset-click
        releaseSlider (mods);
        EXPECT_NEAR (value(), 100.0f, 1e-3f) << mods;
        EXPECT_EQ (host.summary(), "b:amount s:amount e:amount") << mods;
    }

    // With another key as well it is a plain drag (Shift makes it fine).
    feeltest::setPlain (amount, 50.0f);
    host.clear();
    // Ctrl with Shift is not a reset but a fine drag, so 10 px counts as 1.
    pressSlider (left | ctrl | shift);
    dragBy ({ 10 }, ctrl | shift);
    releaseSlider();
    EXPECT_NEAR (value(), expectedAmountAfter (50.0f, { 1 }), 1e-3f);
    EXPECT_TRUE (host.wellFormed());
}

TEST_F (KnobGestures, RightAndMiddleClicksDoNothing)
{
    // Right and middle presses, alone or with left, must not drag, must not reset on double-click
    // and must not reach the host.
    for (const int mods : { right, middle, left | right, left | middle })
    {
        pressSlider (mods);
        EXPECT_FALSE (knob->slider.isDragActive()) << mods;
        dragBy ({ 20, 20 }, mods);
        knob->slider.mouseDoubleClick (at (knob->slider, 50, 40, mods, 2));
        releaseSlider (mods);
    }
    EXPECT_NEAR (value(), 50.0f, 1e-3f);
    EXPECT_TRUE (host.events.empty()) << host.summary();

    // And a disabled knob ignores the left button too.
    knob->slider.setEnabled (false);
    pressSlider();
    dragBy ({ 20 });
    releaseSlider();
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

TEST_F (KnobGestures, TypedValueIsOneGesture)
{
    startTyping ("75 %");
    pressReturn();
    EXPECT_NEAR (value(), 75.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

// Each side ends the other's edit before changing anything.
TEST_F (KnobGestures, ClickingTheBoxDuringAWheelBurstEndsTheBurstFirst)
{
    // One wheel event opens a burst, and clicking the box must end it before the editor opens; the
    // typed 20 then goes out as its own gesture.
    wheelSlider();
    box().mouseDown (at (box(), 50, 12, left));
    EXPECT_FALSE (knob->slider.isStepGestureOpen());
    EXPECT_TRUE (box().isEditing());
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");

    box().getEditor().setText ("20", true);
    pressReturn();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");
    EXPECT_NEAR (value(), 20.0f, 1e-3f);
}

TEST_F (KnobGestures, PressingTheKnobWhileTypingCancelsTheTyping)
{
    // Pressing the slider closes the editor without committing 140, so the result is just 50 moved
    // by one 4 px event.
    startTyping ("140");
    pressSlider();
    EXPECT_FALSE (box().isEditing());
    dragBy ({ 4 });
    releaseSlider();
    misctest::pump();
    EXPECT_NEAR (value(), expectedAmountAfter (50.0f, { 4 }), 1e-3f) << "the typed 140 is dropped";
    EXPECT_EQ (host.count (HostEvent::begin), 1);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}

TEST_F (KnobGestures, KeyStepOnTheSliderCancelsTheTyping)
{
    startTyping ("140");
    // The slider handles Up, closes the box editor and steps 50 to 55 in a gesture that quietTime
    // closes.
    EXPECT_TRUE (knob->slider.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_FALSE (box().isEditing());
    quietTime();
    EXPECT_NEAR (value(), 55.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

TEST_F (KnobGestures, PressingTheKnobEndsTheBoxWheelGestureFirst)
{
    wheelBox();
    EXPECT_TRUE (box().coalescer.isGestureOpen());
    pressSlider();
    EXPECT_FALSE (box().coalescer.isGestureOpen());
    // The box's wheel gesture ends before the press begins the drag. A press and release without
    // motion send a begin and end with no set.
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount");
    releaseSlider();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount e:amount");
}

TEST_F (KnobGestures, UsingTheBoxDuringADragEndsTheDragFirst)
{
    using Action = std::function<void (KnobGestures&)>;
    const std::pair<const char*, Action> actions[] = {
        { "wheel", [] (KnobGestures& t) { t.wheelBox(); } },
        { "arrow key", [] (KnobGestures& t) { t.box().keyPressed (key (juce::KeyPress::upKey)); } },
        { "click to type", [] (KnobGestures& t) { t.box().mouseDown (t.at (t.box(), 50, 12, left)); } },
    };

    for (const auto& [name, action] : actions)
    {
        SCOPED_TRACE (name);
        feeltest::setPlain (amount, 50.0f);
        host.clear();
        pressSlider();
        dragBy ({ 6 });
        action (*this);
        EXPECT_FALSE (knob->slider.isDragActive());
        // The first 26 characters are the drag that the action ended (begin, set, end), ahead of
        // anything from the box.
        EXPECT_EQ (host.summary().substr (0, 26), "b:amount s:amount e:amount");
        releaseSlider(); // the release of the ended drag does nothing more
        // Closes whatever the action opened in the box, so begin and end counts can be compared.
        box().finishGesture();
        box().cancelEdit();
        EXPECT_EQ (host.count (HostEvent::begin), host.count (HostEvent::end));
        EXPECT_TRUE (host.wellFormed()) << host.summary();
    }
}

TEST_F (KnobGestures, BoxArrowDuringASliderWheelBurstEndsTheBurstFirst)
{
    wheelSlider();
    // The slider's burst (50 to 55) ends first; the box's step back to 50 is a gesture of its own,
    // closed by finishGesture.
    EXPECT_TRUE (box().keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_FALSE (knob->slider.isStepGestureOpen());
    box().finishGesture();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");
    EXPECT_NEAR (value(), 50.0f, 1e-3f);
}

// Whatever is open when the knob is hidden, loses focus, is told to end its edits or
// is destroyed gets closed at once: every host gesture ends and no typing is applied.
TEST_F (KnobGestures, EndingInTheMiddleOfEveryEditClosesEverything)
{
    using Step = std::function<void (KnobGestures&)>;
    // Five ways to leave an edit open, crossed with three ways to end it: fifteen cases.
    const std::pair<const char*, Step> opens[] = {
        { "drag", [] (KnobGestures& t) { t.pressSlider(); t.dragBy ({ 6 }); } },
        { "fine drag", [] (KnobGestures& t) { t.pressSlider (left | shift); t.dragBy ({ 6 }, shift); } },
        { "slider wheel burst", [] (KnobGestures& t) { t.wheelSlider(); } },
        { "box wheel burst", [] (KnobGestures& t) { t.wheelBox(); } },
        { "typing", [] (KnobGestures& t) { t.startTyping ("12"); } },
    };
    const std::pair<const char*, Step> ends[] = {
        { "hide the knob", [] (KnobGestures& t) { t.knob->setVisible (false); } },
        { "end edits", [] (KnobGestures& t) { t.knob->endEdits(); } },
        { "destroy the knob", [] (KnobGestures& t) { t.knob.reset(); } },
    };

    for (const auto& [openName, open] : opens)
        for (const auto& [endName, end] : ends)
        {
            SCOPED_TRACE (juce::String (openName) + ", then " + endName);
            // An earlier case may have destroyed the knob, so it is rebuilt with the same
            // parameter, label and default.
            if (knob == nullptr)
                knob = std::make_unique<ExactKnob> (processor.apvts, "amount", "AMOUNT", 100.0,
                                                    widgettest::feelOf (widgettest::knobConfig ("AMOUNT")), false);
            knob->setBounds (0, 0, 100, 120);
            knob->setVisible (true);
            knob->slider.setClock ([this] { return clockMs; });
            feeltest::setPlain (amount, 50.0f);
            host.clear();

            open (*this);
            // Taken after opening: a drag's change stays, but the typed 12 must never be applied
            // by ending.
            const auto valueBefore = value();
            end (*this);
            misctest::pump();

            EXPECT_EQ (host.count (HostEvent::begin), host.count (HostEvent::end)) << host.summary();
            EXPECT_TRUE (host.wellFormed()) << host.summary();
            EXPECT_NEAR (value(), valueBefore, 1e-3f) << "nothing applied by ending";
            // After destruction only the host checks apply.
            if (knob != nullptr)
            {
                EXPECT_FALSE (knob->slider.isDragActive());
                EXPECT_FALSE (knob->slider.isStepGestureOpen());
                EXPECT_FALSE (knob->valueEntry.coalescer.isGestureOpen());
                EXPECT_FALSE (knob->valueEntry.isEditing());

                // The release of an ended drag sends nothing.
                const auto n = host.events.size();
                releaseSlider();
                EXPECT_EQ (host.events.size(), n);
            }
        }
}

TEST_F (KnobGestures, HidingOrBlurringTheSliderAloneEndsItsDrag)
{
    // Ends the drag either by hiding the slider or by a direct focus loss, with the knob itself
    // untouched; the slider is shown again for the next pass.
    for (const bool hide : { true, false })
    {
        host.clear();
        pressSlider();
        dragBy ({ 6 });
        if (hide)
            knob->slider.setVisible (false);
        else
            knob->slider.focusLost (juce::Component::focusChangedDirectly);
        EXPECT_FALSE (knob->slider.isDragActive());
        EXPECT_TRUE (host.wellFormed()) << host.summary();
        knob->slider.setVisible (true);
    }
}

TEST_F (KnobGestures, EndEditsStopsWhenTheHostDeletesTheKnob)
{
    wheelBox();
    // The recorder deletes the knob inside the first end notification, so endEdits must stop
    // without touching the knob afterwards.
    host.onEvent = [this] (const HostEvent& e)
    {
        if (e.kind == HostEvent::end)
            knob.reset();
    };
    knob->endEdits();
    host.onEvent = nullptr;
    EXPECT_EQ (knob, nullptr);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}
} // namespace
