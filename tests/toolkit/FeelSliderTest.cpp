/*
 * Tests of FeelSlider's drag, wheel, key, click and hook behaviour, each judged by the plain value
 * of the "amount" parameter and by the events HostRecorder logs for the host. The Slider fixture
 * binds a 100 px rotary FeelSlider with a grid feel (step 1, fine step 0.1) to "amount" through
 * FeelSliderAttachment. It gives the slider a clock that reads clockMs, so tests move time by hand
 * and call timerCallback themselves. Input goes straight to the slider's mouse and key methods,
 * with no window or peer.
 */
#include "HostRecorder.h"
#include "MouseEvents.h"
#include "toolkit/FeelSlider.h"
#include "toolkit/FeelSliderAttachment.h"

#include <gtest/gtest.h>

namespace
{
using drovel3::ui::FeelSlider;
using drovel3::ui::FeelSpec;
using feeltest::HostEvent;
using feeltest::HostRecorder;
using feeltest::mouseAt;
using namespace feeltest; // modifier constants

// doubleClickValue 100 is the value the reset-click and double-click tests expect.
FeelSpec gridFeel (double step, double fine)
{
    FeelSpec f;
    f.mode = FeelSpec::Grid;
    f.step = step;
    f.fineStep = fine;
    f.doubleClickValue = 100.0;
    return f;
}

// A slider bound to "amount" (0..150, 0.1) the way a knob binds it; dragging one
// pixel right or up moves it by one unit.
struct Slider : public ::testing::Test
{
    // Members start in this order: makeSlider reads clockMs through this, and the attachment binds
    // to *slider, so both must come after. In reverse, the attachment is destroyed before the
    // slider.
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& amount = *processor.apvts.getParameter ("amount");
    std::uint32_t clockMs = 5000;
    std::unique_ptr<FeelSlider> slider = makeSlider();
    std::unique_ptr<juce::SliderParameterAttachment> attachment =
        std::make_unique<drovel3::ui::FeelSliderAttachment> (amount, *slider);

    // The host log is cleared after the setup's own change to 50, so tests see only their own
    // events.
    Slider()
    {
        feeltest::setPlain (amount, 50.0f);
        host.clear();
    }

    std::unique_ptr<FeelSlider> makeSlider()
    {
        auto s = std::make_unique<FeelSlider>();
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Over the range 0..150, 150 px of travel gives one unit per pixel.
        s->setMouseDragSensitivity (150);
        s->setBounds (0, 0, 100, 100);
        s->setFeel (gridFeel (1.0, 0.1));
        s->setClock ([this] { return clockMs; });
        return s;
    }

    // Needs at least one move, because it reads the first and the last. The press uses the first
    // move's modifiers; the release, with no button held, is at the last x.
    void drag (std::initializer_list<std::pair<float, int>> moves)
    {
        slider->mouseDown (mouseAt (*slider, { 50, 50 }, left | moves.begin()->second));
        for (const auto& [x, mods] : moves)
            slider->mouseDrag (mouseAt (*slider, { x, 50 }, left | mods));
        slider->mouseUp (mouseAt (*slider, { (moves.end() - 1)->first, 50 }, (moves.end() - 1)->second));
    }

    float value() const { return feeltest::plainOf (amount); }

    // Each wheel event gets a later time than the one before. An event repeated with the same time
    // counts once (see DuplicateWheelEventsAndWheelWhileHeldDoNothing).
    std::int64_t wheelTime = 10000;
    void wheelBy (juce::MouseWheelDetails w, int mods = 0)
    {
        wheelTime += 20;
        slider->mouseWheelMove (mouseAt (*slider, { 50, 50 }, mods, wheelTime), w);
    }
};

// Modifier changes in mid-drag stay within one gesture: a single begin and a single end.
TEST_F (Slider, ShiftDragIsTenTimesSlowerAndReleasingShiftDoesNotJump)
{
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    slider->mouseDrag (mouseAt (*slider, { 60, 50 }, left));
    EXPECT_NEAR (value(), 60.0f, 1e-3f);
    slider->mouseDrag (mouseAt (*slider, { 80, 50 }, left | shift)); // 20 px fine: +2
    EXPECT_NEAR (value(), 62.0f, 1e-3f);
    slider->mouseDrag (mouseAt (*slider, { 85, 50 }, left));         // Shift released: 5 px = +5
    EXPECT_NEAR (value(), 67.0f, 1e-3f);
    slider->mouseDrag (mouseAt (*slider, { 85, 40 }, left | shift)); // up 10 px fine: +1
    EXPECT_NEAR (value(), 68.0f, 1e-3f);
    slider->mouseUp (mouseAt (*slider, { 85, 40 }, shift));

    EXPECT_EQ (host.count (HostEvent::begin), 1);
    EXPECT_EQ (host.count (HostEvent::end), 1);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}

TEST_F (Slider, WheelBurstIsOneGestureEndingAfterTheQuietTime)
{
    // phase shifts the 60 ms timer ticks against the wheel notches at 0, 100, 200 and 300 ms, so
    // the end time is checked for three alignments. Four notches take 50 to 54, with one set each.
    for (const std::uint32_t phase : { 0u, 25u, 59u })
    {
        host.clear();
        feeltest::setPlain (amount, 50.0f);
        host.clear();

        const auto start = clockMs;
        std::uint32_t endAt = 0;
        host.onEvent = [&] (const HostEvent& e) { if (e.kind == HostEvent::end) endAt = clockMs; };

        // One millisecond per pass, until the end is seen or 2000 ms pass.
        for (std::uint32_t ms = 0; ms <= 2000 && endAt == 0; ++ms)
        {
            clockMs = start + ms;
            if (ms % 100 == 0 && ms <= 300)
                wheelBy (feeltest::notched (0.42f));
            if (ms % 60 == phase && slider->isTimerRunning())
                slider->timerCallback();
        }
        host.onEvent = nullptr;

        EXPECT_NEAR (value(), 54.0f, 1e-3f);
        EXPECT_EQ (host.summary(), "b:amount s:amount s:amount s:amount s:amount e:amount");
        // If no end came, endAt stays 0, the unsigned difference wraps to a huge number and the
        // upper bound fails.
        EXPECT_GE (endAt - (start + 300), 400u);
        EXPECT_LE (endAt - (start + 300), 460u);
        EXPECT_FALSE (slider->isStepGestureOpen());
    }
}

// The notch at 0 ms and a smooth movement at 300 ms that makes no step: the burst is still open at
// 600 ms but closed at 700 ms, and only the notch sets a value.
TEST_F (Slider, SmallSmoothWheelTravelKeepsTheBurstOpen)
{
    wheelBy (feeltest::notched (0.42f));
    clockMs += 300;
    wheelBy (feeltest::smooth (0.01f)); // no whole step, but the burst is still alive
    clockMs += 300;
    slider->timerCallback();
    EXPECT_TRUE (slider->isStepGestureOpen());
    clockMs += 100;
    slider->timerCallback();
    EXPECT_FALSE (slider->isStepGestureOpen());
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

TEST_F (Slider, WheelClosesAnOpenTextBoxKeepingWhatWasTyped)
{
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    slider->showTextBox();
    juce::Label* box = nullptr;
    for (auto* child : slider->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The text is set without notification, so the value stays 50 until the box closes.
    editor->setText ("70", false);

    // The wheel commits the typed 70 before stepping, giving 71.
    wheelBy (feeltest::notched (0.42f));
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    EXPECT_NEAR (value(), 71.0f, 1e-3f); // the typed 70, then one step
}

TEST_F (Slider, ClickDuringABurstEndsItAtOnce)
{
    wheelBy (feeltest::notched (0.42f));
    wheelBy (feeltest::notched (0.42f));
    // The press ends the burst before it opens a gesture of its own, and no timer is left running.
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    EXPECT_EQ (host.summary(), "b:amount s:amount s:amount e:amount b:amount");
    slider->mouseUp (mouseAt (*slider, { 50, 50 }, 0));
    EXPECT_TRUE (host.wellFormed());
    EXPECT_FALSE (slider->isTimerRunning());
}

TEST_F (Slider, DuplicateWheelEventsAndWheelWhileHeldDoNothing)
{
    const auto e = mouseAt (*slider, { 50, 50 }, 0, 777);
    slider->mouseWheelMove (e, feeltest::notched (0.42f));
    slider->mouseWheelMove (e, feeltest::notched (0.42f));
    // The same event object twice, both at time 777, steps only once: 50 becomes 51.
    EXPECT_NEAR (value(), 51.0f, 1e-3f);

    // A wheel event while the left button is held changes nothing.
    slider->mouseWheelMove (mouseAt (*slider, { 50, 50 }, left, 900), feeltest::notched (0.42f));
    EXPECT_NEAR (value(), 51.0f, 1e-3f);

    wheelBy (feeltest::notched (-0.84f), shift); // fine: two steps of 0.1
    EXPECT_NEAR (value(), 50.8f, 1e-3f);
    // Closes the burst by hand, so the summary ends with its end.
    slider->endStepGesture();
    EXPECT_EQ (host.summary(), "b:amount s:amount s:amount e:amount");
}

TEST_F (Slider, ArrowKeysStepThroughTheFeel)
{
    // Each case starts from 50. Plain arrows step 1, Shift steps 0.1; Ctrl, or Alt with Shift, is
    // not consumed and changes nothing.
    struct Case { int code, mods; bool consumed; float expected; };
    const Case cases[] = {
        { juce::KeyPress::upKey, 0, true, 51.0f },
        { juce::KeyPress::rightKey, 0, true, 51.0f },
        { juce::KeyPress::downKey, 0, true, 49.0f },
        { juce::KeyPress::leftKey, 0, true, 49.0f },
        { juce::KeyPress::upKey, shift, true, 50.1f },
        { juce::KeyPress::leftKey, shift, true, 49.9f },
        { juce::KeyPress::upKey, ctrl, false, 50.0f }, // left to juce::Slider
        { juce::KeyPress::upKey, alt | shift, false, 50.0f },
    };
    for (const auto& c : cases)
    {
        feeltest::setPlain (amount, 50.0f);
        host.clear();
        EXPECT_EQ (slider->keyPressed (feeltest::key (c.code, c.mods)), c.consumed) << c.code << " " << c.mods;
        EXPECT_NEAR (value(), c.expected, 1e-3f) << c.code << " " << c.mods;
        // Ends each case's burst, so every begin has its end and the next case starts with none
        // open.
        slider->endStepGesture();
        EXPECT_TRUE (host.wellFormed()) << host.summary();
    }
}

TEST_F (Slider, ProportionalStepsFollowTheTravel)
{
    slider->setFeel (FeelSpec {}); // 5 % of the travel
    feeltest::setPlain (amount, 100.0f);
    EXPECT_TRUE (slider->keyPressed (feeltest::key (juce::KeyPress::upKey)));
    EXPECT_NEAR (value(), 105.0f, 1e-3f);
    feeltest::setPlain (amount, 149.0f);
    // Near the top the step stops at the maximum: 149 goes to 150.
    EXPECT_TRUE (slider->keyPressed (feeltest::key (juce::KeyPress::upKey)));
    EXPECT_NEAR (value(), 150.0f, 1e-3f);
    slider->endStepGesture();
}

TEST_F (Slider, ResetClickWithExactlyTheResetKey)
{
    // Ctrl-click (this host is not Pro Tools) and Alt-click return to the double-click value.
    for (const int mods : { ctrl, alt })
    {
        feeltest::setPlain (amount, 50.0f);
        host.clear();
        slider->mouseDown (mouseAt (*slider, { 50, 50 }, left | mods));
        slider->mouseUp (mouseAt (*slider, { 50, 50 }, mods));
        EXPECT_NEAR (value(), 100.0f, 1e-3f) << mods;
        EXPECT_EQ (host.summary(), "b:amount s:amount e:amount") << mods;
    }

    // Moving after a reset-click (following an earlier drag) changes nothing.
    drag ({ { 70.0f, 0 } });
    host.clear();
    const auto before = value();
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left | ctrl));
    slider->mouseDrag (mouseAt (*slider, { 90, 50 }, left | ctrl));
    slider->mouseUp (mouseAt (*slider, { 90, 50 }, ctrl));
    EXPECT_NEAR (value(), 100.0f, 1e-3f);
    EXPECT_TRUE (host.wellFormed()) << before << " " << host.summary();

    // With an extra modifier it is a normal (fine) drag.
    feeltest::setPlain (amount, 50.0f);
    host.clear();
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left | ctrl | shift));
    slider->mouseDrag (mouseAt (*slider, { 60, 50 }, left | ctrl | shift));
    slider->mouseUp (mouseAt (*slider, { 60, 50 }, ctrl | shift));
    // A Ctrl+Shift drag of 10 px at the fine step is 10 × 0.1 = +1, which gives 51.
    EXPECT_NEAR (value(), 51.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

TEST_F (Slider, DoubleClickReturnsAsOneGestureAfterEndingABurst)
{
    // The up key leaves a burst open at 51; the double-click ends it, then resets as a separate
    // gesture.
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey));
    slider->mouseDoubleClick (mouseAt (*slider, { 50, 50 }, left, 1000, 2));
    EXPECT_NEAR (value(), 100.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");
}

TEST_F (Slider, RealDoubleClickSequenceNeverNestsGestures)
{
    // Each press opens a gesture. The second one's gesture ends before the double-click's reset
    // opens its own, and the last release adds nothing.
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left, 1000, 1));
    slider->mouseUp (mouseAt (*slider, { 50, 50 }, 0, 1050, 1));
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left, 1150, 2));
    slider->mouseDoubleClick (mouseAt (*slider, { 50, 50 }, left, 1150, 2));
    slider->mouseUp (mouseAt (*slider, { 50, 50 }, 0, 1200, 2));
    EXPECT_NEAR (value(), 100.0f, 1e-3f);
    EXPECT_EQ (host.summary(), "b:amount e:amount b:amount e:amount b:amount s:amount e:amount");
}

TEST_F (Slider, DragSnapsToTheDetentAndTheGrid)
{
    auto feel = gridFeel (1.0, 0.1);
    feel.snapInterval = 1.0;
    feel.snapTolerance = 0.15;
    feel.detent = 0.0;
    feel.detentTolerance = 0.35;
    slider->setFeel (feel);
    // With 10 px per unit, a value within 0.35 of the detent at 0 goes to 0, and one within 0.15
    // of a whole number goes to that number.
    slider->setMouseDragSensitivity (1500); // 10 px per unit

    struct Case { float x; int mods; float expected; };
    const Case cases[] = {
        { 53.0f, 0, 0.0f },      // 0.3: detent
        { 46.5f, 0, 0.0f },      // -0.35 clamps to 0 first
        { 54.0f, 0, 0.4f },
        { 71.4f, 0, 2.0f },      // 2.14: grid
        { 72.0f, 0, 2.2f },
        { 68.6f, 0, 2.0f },      // 1.86
        { 503.0f, shift, 4.5f }, // fine: 45.3 px -> 4.53, never snapped (4.5 after the 0.1 interval)
    };
    for (const auto& c : cases)
    {
        feeltest::setPlain (amount, 0.0f);
        host.clear();
        drag ({ { c.x, c.mods } });
        EXPECT_NEAR (value(), c.expected, 1e-3f) << c.x;
        EXPECT_TRUE (host.wellFormed()) << host.summary();
    }

    // Dragging on from a detent continues from the unsnapped value.
    feeltest::setPlain (amount, 0.0f);
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    slider->mouseDrag (mouseAt (*slider, { 53, 50 }, left));
    EXPECT_NEAR (value(), 0.0f, 1e-3f);
    // From 50, 5 px is 0.5: the drag goes on from the unsnapped 0.3 and not from the snapped 0.
    slider->mouseDrag (mouseAt (*slider, { 55, 50 }, left));
    EXPECT_NEAR (value(), 0.5f, 1e-3f);
    slider->mouseUp (mouseAt (*slider, { 55, 50 }, 0));
}

TEST_F (Slider, InteractionHookRunsFirstAndMayDeleteTheSlider)
{
    std::vector<std::string> seen;
    // Records how many host events exist when the hook runs: the first key's hook sees none, so it
    // runs before that key's first event.
    slider->onInteraction = [&] { seen.push_back ("hook@" + std::to_string (host.events.size())); };
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey));
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey)); // same burst: no hook
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    slider->mouseUp (mouseAt (*slider, { 50, 50 }, 0));
    EXPECT_EQ (seen, (std::vector<std::string> { "hook@0", "hook@4" }));

    // A hook that deletes the slider leaves no further calls on it.
    const auto deleting = [this] { attachment.reset(); slider.reset(); };
    // Inputs 0 to 3 are a press, a key, a wheel and a double-click, each on a fresh slider whose
    // hook deletes it. No host event may follow, and the calls go through raw because the member
    // is already null by then.
    for (int input = 0; input < 4; ++input)
    {
        attachment.reset(); // it refers to the slider being replaced
        slider = makeSlider();
        attachment = std::make_unique<drovel3::ui::FeelSliderAttachment> (amount, *slider);
        slider->onInteraction = deleting;
        host.clear();
        auto* raw = slider.get();
        if (input == 0)
            raw->mouseDown (mouseAt (*raw, { 50, 50 }, left));
        else if (input == 1)
            raw->keyPressed (feeltest::key (juce::KeyPress::downKey));
        else if (input == 2)
            raw->mouseWheelMove (mouseAt (*raw, { 50, 50 }, 0, 4242), feeltest::notched (0.42f));
        else
            raw->mouseDoubleClick (mouseAt (*raw, { 50, 50 }, left, 1000, 2));
        EXPECT_EQ (slider, nullptr) << input;
        EXPECT_TRUE (host.events.empty()) << input << " " << host.summary();
    }
}

// A host may delete the slider (with its whole editor) from a drag's end. JUCE's
// own mouse handling goes on using the slider after it notifies the end, so the
// end reaches the host only once that handling has returned.
struct DragEnd
{
    // name gives the instantiated test its name; end ends the open drag.
    const char* name;
    void (*end) (FeelSlider&);
};

const DragEnd dragEnds[] = {
    { "Release", [] (FeelSlider& s) { s.mouseUp (mouseAt (s, { 60, 50 }, 0)); } },
    { "DoubleClickOverTheDragItsSecondPressOpened",
      [] (FeelSlider& s) { s.mouseDoubleClick (mouseAt (s, { 60, 50 }, left, 1000, 2)); } },
    { "PressWhoseReleaseNeverCame", [] (FeelSlider& s) { s.mouseDown (mouseAt (s, { 60, 50 }, left)); } },
};

struct HostDeletesSliderAtDragEnd : public Slider, public ::testing::WithParamInterface<DragEnd>
{
};

// Opens a drag worth +10, then has the host delete the slider when the end arrives; exactly one
// end must reach the host.
TEST_P (HostDeletesSliderAtDragEnd, AndNothingTouchesItAfterwards)
{
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    slider->mouseDrag (mouseAt (*slider, { 60, 50 }, left));
    ASSERT_EQ (host.summary(), "b:amount s:amount");

    host.onEvent = [this] (const HostEvent& e)
    {
        if (e.kind == HostEvent::end)
        {
            // The attachment goes first, because it refers to the slider.
            attachment.reset();
            slider.reset();
        }
    };
    GetParam().end (*slider);
    host.onEvent = nullptr;

    EXPECT_EQ (slider, nullptr);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

INSTANTIATE_TEST_SUITE_P (Slider, HostDeletesSliderAtDragEnd, ::testing::ValuesIn (dragEnds),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (Slider, HookCanVetoByDisablingTheSlider)
{
    // Disabling inside the hook stops the key and the press from reaching the host at all.
    slider->onInteraction = [this] { slider->setEnabled (false); };
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey));
    slider->mouseDown (mouseAt (*slider, { 50, 50 }, left));
    EXPECT_TRUE (host.events.empty()) << host.summary();
    EXPECT_FALSE (slider->keyPressed (feeltest::key (juce::KeyPress::upKey))); // disabled now
}

TEST_F (Slider, ForeignDragStartEndsTheBurstAndRunsTheHook)
{
    int hooks = 0;
    slider->onInteraction = [&] { ++hooks; };
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey));
    EXPECT_EQ (hooks, 1);
    {
        // e.g. the text box or an accessibility client changing the value
        const juce::Slider::ScopedDragNotification foreign (*slider);
        slider->setValue (70.0, juce::sendNotificationSync);
    }
    EXPECT_EQ (hooks, 2);
    EXPECT_FALSE (slider->isStepGestureOpen());
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");
}

TEST_F (Slider, DestructionEndsAnOpenBurst)
{
    struct DragCounter : public juce::Slider::Listener
    {
        int started = 0, ended = 0;
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
    } counter;

    // With the attachment gone, only this listener sees the drag.
    attachment.reset();
    slider->addListener (&counter);
    // The key opens a drag that nothing closes before the slider is destroyed.
    slider->keyPressed (feeltest::key (juce::KeyPress::upKey));
    EXPECT_EQ (counter.started, 1);
    EXPECT_EQ (counter.ended, 0);
    slider.reset();
    EXPECT_EQ (counter.ended, 1);
}

TEST_F (Slider, DisabledSliderIgnoresKeysAndSteps)
{
    slider->setEnabled (false);
    EXPECT_FALSE (slider->keyPressed (feeltest::key (juce::KeyPress::upKey)));
    // stepBy, like the keys and the wheel, must log nothing while the slider is disabled.
    slider->stepBy (3, false);
    slider->mouseWheelMove (mouseAt (*slider, { 50, 50 }, 0, 31337), feeltest::notched (0.42f));
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

} // namespace
