/*
 * Drives a GestureCoalescer against a real WendrelAudioProcessor, while a HostRecorder logs each
 * begin, set and end it reports for the host. The fixture feeds a fake millisecond clock through
 * setClock and stands in for the timer by calling checkIdleNow, so idle timeouts can be stepped
 * exactly. One test restores the real counter and runs the message loop instead. The cases cover
 * how changes group into gestures, input that must send nothing, and snapping to the parameter's
 * range. They also cover calls made from inside host callbacks, destruction during a gesture,
 * stepping with a FeelSpec, and the idle timeout, including the clock wrapping around.
 */
#include "HostRecorder.h"
#include "toolkit/GestureCoalescer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using drovel3::ui::FeelSpec;
using drovel3::ui::GestureCoalescer;
using feeltest::HostEvent;
using feeltest::HostRecorder;

// Members are built in declaration order, so processor exists before host and the parameter
// references, and clockMs before the coalescer whose clock reads it.
struct Coalescer : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& amount = *processor.apvts.getParameter ("amount");
    juce::RangedAudioParameter& range = *processor.apvts.getParameter ("range");
    // Fake time read through the clock lambda; as an unsigned 32-bit value it can be set near its
    // maximum to test wrap-around.
    std::uint32_t clockMs = 100000;
    std::unique_ptr<GestureCoalescer> coalescer = makeCoalescer();

    // A fresh coalescer reading clockMs with nothing attached, used when a test needs to start
    // over.
    std::unique_ptr<GestureCoalescer> makeCoalescer()
    {
        auto c = std::make_unique<GestureCoalescer>();
        c->setClock ([this] { return clockMs; });
        return c;
    }

    // Advances the fake clock in timer periods, running the idle check each time.
    void runTimerFor (std::uint32_t ms)
    {
        // Steps of 60 ms model the timer period; the check runs only while the timer runs, as a
        // real timer callback would.
        for (std::uint32_t t = 0; t < ms; t += 60)
        {
            clockMs += 60;
            if (coalescer->isTimerRunning())
                coalescer->checkIdleNow();
        }
    }
};

// Changes at 0, 50, …, 450 ms make ten sets. The end must land between 400 and 460 ms after the
// last change, whichever 60 ms phase the idle check runs in.
TEST_F (Coalescer, TenChangesFiftyMsApartMakeOneGestureThatEndsAfterTheQuietSpell)
{
    // The idle check runs every 60 ms from some phase relative to the changes.
    for (const std::uint32_t phase : { 0u, 10u, 30u, 59u })
    {
        host.clear();
        coalescer = makeCoalescer();
        coalescer->attach (&amount);

        const std::uint32_t start = clockMs;
        std::uint32_t endAt = 0;
        host.onEvent = [&] (const HostEvent& e) { if (e.kind == HostEvent::end) endAt = clockMs; };

        // Stops as soon as an end is seen, so endAt holds the first end time, or after 2000 ms if
        // none comes.
        for (std::uint32_t ms = 0; ms <= 2000 && endAt == 0; ++ms)
        {
            clockMs = start + ms;
            if (ms % 50 == 0 && ms <= 450)
                coalescer->setValue (10.0f + static_cast<float> (ms / 50));
            if (ms % 60 == phase && coalescer->isTimerRunning())
                coalescer->checkIdleNow();
        }

        EXPECT_EQ (host.count (HostEvent::begin), 1) << phase;
        EXPECT_EQ (host.count (HostEvent::set), 10) << phase;
        EXPECT_EQ (host.count (HostEvent::end), 1) << phase;
        EXPECT_TRUE (host.wellFormed()) << host.summary();
        const auto lastChange = start + 450;
        EXPECT_GE (endAt - lastChange, 400u) << phase;
        EXPECT_LE (endAt - lastChange, 460u) << phase;
        EXPECT_FALSE (coalescer->isGestureOpen());
        EXPECT_FALSE (coalescer->isTimerRunning());
        // The lambda refers to endAt, a local of this loop body, so it must not outlive the
        // iteration.
        host.onEvent = nullptr;
    }
    EXPECT_NEAR (feeltest::plainOf (amount), 19.0f, 1e-4f);
}

// setClock (nullptr) switches to the real counter, and the loop pumps the message loop in 20 ms
// slices, up to about two seconds, until the timer sends the end.
TEST_F (Coalescer, RealTimerEndsTheGestureWhenTheMessageLoopRuns)
{
    coalescer->setClock (nullptr); // the real millisecond counter
    coalescer->attach (&amount);
    const auto started = juce::Time::getMillisecondCounter();
    coalescer->setValue (42.0f);
    ASSERT_TRUE (coalescer->isTimerRunning());

    // The owner may go away from inside the end the timer sends.
    host.onEvent = [&] (const HostEvent& e) { if (e.kind == HostEvent::end) coalescer.reset(); };

    for (int i = 0; i < 100 && host.count (HostEvent::end) == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
    // The end may not arrive before at least 400 ms of real time have passed since the change.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 400u);
    EXPECT_EQ (coalescer, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // no tick may reach the dead state
}

// Before attach, setValue and step send nothing. Once attached, NaN and infinities, a zero-step
// step and a bare touch still open no gesture and start no timer.
TEST_F (Coalescer, NonFiniteValuesAndDetachedCoalescersSendNothing)
{
    coalescer->setValue (1.0f); // detached
    coalescer->step (1, FeelSpec {}, false);
    coalescer->attach (&amount);
    coalescer->setValue (std::numeric_limits<float>::quiet_NaN());
    coalescer->setValue (std::numeric_limits<float>::infinity());
    coalescer->setValue (-std::numeric_limits<float>::infinity());
    coalescer->step (0, FeelSpec {}, false);
    coalescer->touch();
    EXPECT_TRUE (host.events.empty()) << host.summary();
    EXPECT_FALSE (coalescer->isGestureOpen());
    EXPECT_FALSE (coalescer->isTimerRunning());

    coalescer->endGesture(); // nothing open: sends nothing
    EXPECT_TRUE (host.events.empty());
    EXPECT_FALSE (coalescer->isTimerRunning());
}

// Every setValue sends a set, even a repeat of 6. Values snap to the 0.1 interval (3.04 becomes 3)
// and clamp to the range (99 becomes 24), and the host sees them normalised, e.g. 6 / 24 = 0.25.
TEST_F (Coalescer, SendsEveryValueEvenWhenUnchangedAndSnapsToTheRange)
{
    coalescer->attach (&range); // 0..24, interval 0.1
    coalescer->setValue (6.0f);
    coalescer->setValue (6.0f);
    coalescer->setValue (3.04f);
    coalescer->setValue (99.0f);
    coalescer->endGesture();
    ASSERT_EQ (host.summary(), "b:range s:range s:range s:range s:range e:range");
    EXPECT_NEAR (host.events[1].value, 6.0f / 24.0f, 1e-6f);
    EXPECT_NEAR (host.events[2].value, 6.0f / 24.0f, 1e-6f);
    EXPECT_NEAR (host.events[3].value, 3.0f / 24.0f, 1e-6f);
    EXPECT_NEAR (host.events[4].value, 1.0f, 1e-6f);
}

// Re-attaching the same parameter keeps the open gesture. Attaching another ends it first, attach
// (nullptr) ends the range gesture, and the later setValue sends nothing.
TEST_F (Coalescer, AttachKeepsOrEndsTheGesture)
{
    coalescer->attach (&amount);
    coalescer->setValue (50.0f);
    coalescer->attach (&amount);
    EXPECT_TRUE (coalescer->isGestureOpen());
    EXPECT_EQ (host.summary(), "b:amount s:amount");

    coalescer->attach (&range);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
    EXPECT_FALSE (coalescer->isGestureOpen());

    coalescer->setValue (3.0f);
    coalescer->attach (nullptr);
    coalescer->setValue (4.0f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:range s:range e:range");
    EXPECT_TRUE (host.wellFormed());
}

// An end asked for while the set callback runs is sent only after that set returns, and it also
// stops the idle timer.
TEST_F (Coalescer, EndRequestedInsideTheValueCallbackIsSentRightAfterIt)
{
    coalescer->attach (&amount);
    host.onEvent = [&] (const HostEvent& e)
    {
        if (e.kind == HostEvent::set)
            coalescer->endGesture();
    };
    coalescer->setValue (20.0f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
    EXPECT_FALSE (coalescer->isGestureOpen());
    EXPECT_FALSE (coalescer->isTimerRunning());

    // The next change opens a fresh gesture (and is ended the same way).
    coalescer->setValue (30.0f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");
}

// Ending inside the begin callback means the value is never applied, so the parameter keeps its
// old value and no set is sent.
TEST_F (Coalescer, EndRequestedInsideTheBeginCallbackDropsTheValue)
{
    coalescer->attach (&amount);
    host.onEvent = [&] (const HostEvent& e)
    {
        if (e.kind == HostEvent::begin)
            coalescer->endGesture();
    };
    const auto before = amount.getValue();
    coalescer->setValue (20.0f);
    EXPECT_EQ (host.summary(), "b:amount e:amount");
    EXPECT_EQ (amount.getValue(), before);
    EXPECT_FALSE (coalescer->isGestureOpen());
    EXPECT_FALSE (coalescer->isTimerRunning());
}

// Attaching another parameter inside begin ends the old gesture without a set, and the new
// parameter stays attached.
TEST_F (Coalescer, RetargetInsideTheBeginCallbackDropsTheValue)
{
    coalescer->attach (&amount);
    host.onEvent = [&] (const HostEvent& e)
    {
        if (e.kind == HostEvent::begin)
            coalescer->attach (&range);
    };
    coalescer->setValue (20.0f);
    EXPECT_EQ (host.summary(), "b:amount e:amount");
    EXPECT_EQ (coalescer->getParameter(), &range);
}

// setValue, step and touch called from any host callback, including the end, are ignored, so the
// parameter keeps the outer call's 20.
TEST_F (Coalescer, ChangesMadeFromInsideCallbacksAreIgnored)
{
    coalescer->attach (&amount);
    host.onEvent = [&] (const HostEvent& e)
    {
        coalescer->setValue (77.0f);
        coalescer->step (3, FeelSpec {}, false);
        coalescer->touch();
        if (e.kind == HostEvent::end)
            coalescer->setValue (88.0f);
    };
    coalescer->setValue (20.0f);
    coalescer->endGesture();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
    EXPECT_NEAR (feeltest::plainOf (amount), 20.0f, 1e-4f);
}

// The destructor sends the end for a gesture still open.
TEST_F (Coalescer, DestructionEndsTheOpenGesture)
{
    coalescer->attach (&amount);
    coalescer->setValue (20.0f);
    coalescer.reset();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

// When destroyed inside the set callback, the end is held back until that set returns and is then
// still sent.
TEST_F (Coalescer, DestructionFromInsideACallbackEndsTheGestureWhenTheCallbackReturns)
{
    coalescer->attach (&amount);
    host.onEvent = [&] (const HostEvent& e)
    {
        if (e.kind == HostEvent::set)
        {
            coalescer.reset();
            EXPECT_EQ (host.count (HostEvent::end), 0); // deferred until the set returns
        }
    };
    coalescer->setValue (20.0f);
    EXPECT_EQ (coalescer, nullptr);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");

    // Destroyed inside the begin callback: the value is dropped, the gesture still ends.
    host.clear();
    coalescer = makeCoalescer();
    coalescer->attach (&range);
    host.onEvent = [&] (const HostEvent& e) { if (e.kind == HostEvent::begin) coalescer.reset(); };
    coalescer->setValue (3.0f);
    EXPECT_EQ (host.summary(), "b:range e:range");
}

// The current value is first snapped to the range's 0.1 interval, so 1.23 steps as 1.2 and goes up
// to the next 0.5 line, 1.5. Going -3 from 0.7 passes 0.5 and 0.0 and then clamps, and 23.8 + 5
// stops at 24. The fine cases use steps of 0.1.
TEST_F (Coalescer, GridStepsFromTheSnappedCurrentValue)
{
    FeelSpec grid;
    grid.mode = FeelSpec::Grid;
    grid.step = 0.5;
    grid.fineStep = 0.1;

    struct Case { float start; int steps; bool fine; float expected; };
    const Case cases[] = {
        { 1.2f, +1, false, 1.5f },
        { 1.2f, -3, false, 0.0f },  // 1.0, 0.5, 0.0
        { 0.7f, -3, false, 0.0f },  // 0.5, 0.0, then clamped
        { 1.2f, +2, true, 1.4f },
        { 23.8f, +5, false, 24.0f },
        { 1.23f, +1, false, 1.5f }, // 1.2 after snapping to the interval
    };
    for (const auto& c : cases)
    {
        // Each case resets the plain value and re-attaches, after the previous case's endGesture
        // has closed its gesture.
        feeltest::setPlain (range, c.start);
        host.clear();
        coalescer->attach (&range);
        coalescer->step (c.steps, grid, c.fine);
        coalescer->endGesture();
        ASSERT_EQ (host.summary(), "b:range s:range e:range") << c.start << " " << c.steps;
        // Recorded values are normalised, so multiplying by the 0..24 span gives plain units.
        EXPECT_NEAR (host.events[1].value * 24.0f, c.expected, 1e-4f) << c.start << " " << c.steps;
    }
}

// On a skewed range, a proportional step moves by 0.05 in normalised space, not by 5 % of the
// plain span.
TEST_F (Coalescer, ProportionalStepsMoveEvenlyInNormalisedSpace)
{
    auto& bandLo = *processor.apvts.getParameter ("bandLo"); // skewed 1000..16000
    const auto& r = bandLo.getNormalisableRange();
    feeltest::setPlain (bandLo, 4500.0f);
    const auto p0 = static_cast<double> (bandLo.getValue());

    const FeelSpec feel; // Proportional, 0.05 / 0.01
    coalescer->attach (&bandLo);
    coalescer->step (2, feel, false);

    // Independent computation: the next two 0.05 grid lines above p0, snapped to 1 Hz.
    auto q = std::ceil (p0 / 0.05 + 1e-9);
    if (std::abs (p0 / 0.05 - std::round (p0 / 0.05)) < 0.001)
        q = std::round (p0 / 0.05) + 1.0;
    const auto expectedPlain = std::round (r.convertFrom0to1 (static_cast<float> ((q + 1.0) * 0.05)));
    // A half-hertz tolerance covers the 1 Hz rounding of the snapped result.
    EXPECT_NEAR (feeltest::plainOf (bandLo), expectedPlain, 0.5);

    // A non-positive step moves nothing but still counts as a change.
    FeelSpec still;
    still.step = 0.0;
    host.clear();
    const auto before = bandLo.getValue();
    coalescer->step (3, still, false);
    EXPECT_EQ (bandLo.getValue(), before);
    // The gesture is still open from the first step, so only a set, with no begin, is recorded.
    EXPECT_EQ (host.summary(), "s:bandLo");
}

// touch restarts the idle time: 150 ms after the touch the gesture is open, 400 ms after it is
// closed.
TEST_F (Coalescer, TouchKeepsTheGestureAlive)
{
    coalescer->attach (&amount);
    coalescer->setValue (20.0f);
    clockMs += 300;
    coalescer->touch();
    clockMs += 150;
    coalescer->checkIdleNow(); // 450 ms after the change, 150 after the touch
    EXPECT_TRUE (coalescer->isGestureOpen());
    clockMs += 250;
    coalescer->checkIdleNow();
    EXPECT_FALSE (coalescer->isGestureOpen());
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

// With the largest timeout, ten hours of fake time do not end the gesture. After setting 400 ms,
// 460 ms of timer ticks do.
TEST_F (Coalescer, LargestIdleTimeoutNeverEndsByTimer)
{
    coalescer->setIdleTimeout (std::numeric_limits<int>::max());
    coalescer->attach (&amount);
    coalescer->setValue (20.0f);
    clockMs += 3600u * 1000u * 10u;
    coalescer->checkIdleNow();
    EXPECT_TRUE (coalescer->isGestureOpen());
    coalescer->endGesture();
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");

    coalescer->setIdleTimeout (400);
    coalescer->setValue (30.0f);
    runTimerFor (460);
    EXPECT_FALSE (coalescer->isGestureOpen());
}

// Elapsed time uses unsigned subtraction: from 0xffffff00 to 0x10 is 272 ms and to 0x100 is 512
// ms, across the wrap.
TEST_F (Coalescer, IdleCheckSurvivesTheMillisecondCounterWrapping)
{
    clockMs = 0xffffff00u;
    coalescer->attach (&amount);
    coalescer->setValue (20.0f);
    clockMs = 0x00000010u; // 272 ms later
    coalescer->checkIdleNow();
    EXPECT_TRUE (coalescer->isGestureOpen());
    clockMs = 0x00000100u; // 512 ms later
    coalescer->checkIdleNow();
    EXPECT_FALSE (coalescer->isGestureOpen());
}

// The before-gesture hook runs before the begin (no events recorded yet, hence hook@0) and only
// when a gesture opens. A hook that ends the gesture, or calls setValue again, cancels the change,
// so nothing reaches the host.
TEST_F (Coalescer, BeforeGestureHookRunsFirstAndCanAbortTheChange)
{
    std::vector<std::string> order;
    coalescer->setBeforeGesture ([&] { order.push_back ("hook@" + std::to_string (host.events.size())); });
    coalescer->attach (&amount);
    coalescer->setValue (20.0f);
    coalescer->setValue (21.0f); // gesture already open: no hook
    coalescer->endGesture();
    EXPECT_EQ (order, std::vector<std::string> { "hook@0" });

    // A hook that ends the gesture (or re-enters) aborts the change.
    host.clear();
    coalescer->setBeforeGesture ([&] { coalescer->setValue (5.0f); coalescer->endGesture(); });
    coalescer->setValue (30.0f);
    EXPECT_TRUE (host.events.empty()) << host.summary();
    EXPECT_FALSE (coalescer->isGestureOpen());
}

} // namespace
