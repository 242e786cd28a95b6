// The audition gesture against hosts that call back from inside its calls, and
// the chips destroyed in the middle of a press.
#include "editor/ListenChips.h"

#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
using feeltest::HostEvent;
using feeltest::HostRecorder;
using feeltest::mouseAt;
using wendrel::ui::ListenChips;
using wendrel::ui::ListenGesture;

// Like the Listen fixture, but the chips are never made visible or rebuilt. host.onEvent lets a
// case run code while the recorder handles an event, that is, from inside the gesture's own begin,
// set or end call.
struct Reentry : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& listen = *processor.apvts.getParameter ("listen");
    std::unique_ptr<ListenChips> chips;

    Reentry()
    {
        chips = std::make_unique<ListenChips> (listen);
        chips->setBounds (0, 0, 191, 56);
    }

    void setValue (int choice)
    {
        // Disarmed first, so this write cannot set off an answer armed by an earlier case.
        host.onEvent = nullptr;
        feeltest::setPlain (listen, (float) choice);
        host.clear();
    }

    int value() const { return juce::roundToInt (feeltest::plainOf (listen)); }

    void down (int i, std::int64_t t)
    {
        auto& c = chips->getChip (i);
        c.mouseDown (mouseAt (c, { 30.0f, 28.0f }, feeltest::left, t));
    }

    void up (int i, std::int64_t t)
    {
        auto& c = chips->getChip (i);
        c.mouseUp (mouseAt (c, { 30.0f, 28.0f }, feeltest::left, t));
    }

    // Runs action once, from inside the host's answer to the first event of
    // the given kind on "listen".
    void answerOnce (HostEvent::Kind kind, std::function<void()> action)
    {
        // done lives in the mutable lambda, so only the first event of that kind on "listen" runs
        // the action. Later events, and those on other parameters, pass through untouched.
        host.onEvent = [this, kind, action, done = false] (const HostEvent& e) mutable
        {
            if (done || e.kind != kind || e.id != "listen")
                return;
            done = true;
            action();
        };
    }

    std::string sequence() const
    {
        std::string out;
        for (const auto& e : host.events)
        {
            if (! out.empty())
                out += ' ';
            if (e.kind == HostEvent::begin)
                out += "b";
            else if (e.kind == HostEvent::end)
                out += "e";
            else
                out += ("s" + juce::String (juce::roundToInt (listen.convertFrom0to1 (e.value)))).toStdString();
        }
        return out;
    }
};

// Every case presses and releases BAND quickly while the host answers once from inside a gesture
// call. For "begin answered by writing listen", starting at 0, the host writes 2 during begin. The
// gesture then never writes 1, and the release keeps 2, giving "b s2 e".
TEST_F (Reentry, HostsAnsweringFromInsideTheGestureNeverNestOrOverwrite)
{
    enum class Answer { setListen, endAudition, beginAudition, releaseMomentary };
    struct Case
    {
        const char* what;
        HostEvent::Kind when;
        Answer answer;
        int start;
        int expected;
        const char* sequence;
    };
    const Case cases[] = {
        // Someone else's value arrives while the gesture opens: the choice is never written.
        { "begin answered by writing listen", HostEvent::begin, Answer::setListen, 0, 2, "b s2 e" },
        // ... or right after the gesture's own value: it is kept at the release.
        { "set answered by writing listen", HostEvent::set, Answer::setListen, 0, 2, "b s1 s2 e" },
        // An end asked for inside a call runs once the call returns.
        { "begin answered by ending the audition", HostEvent::begin, Answer::endAudition, 3, 3, "b e" },
        { "set answered by ending the audition", HostEvent::set, Answer::endAudition, 3, 3, "b s1 s3 e" },
        { "set answered by the editor's flush", HostEvent::set, Answer::releaseMomentary, 0, 0, "b s1 s0 e" },
        // Nested begins are ignored.
        { "begin answered by another audition", HostEvent::begin, Answer::beginAudition, 0, 1, "b s1 e" },
        { "set answered by another audition", HostEvent::set, Answer::beginAudition, 0, 1, "b s1 e" },
        { "end answered by another audition", HostEvent::end, Answer::beginAudition, 0, 1, "b s1 e" },
    };

    for (const auto& c : cases)
    {
        setValue (c.start);
        // A second reference to the gesture, so the answer can call it directly.
        auto gesture = chips->gesture;
        answerOnce (c.when, [&]
        {
            switch (c.answer)
            {
                case Answer::setListen: feeltest::setPlain (listen, 2.0f); break;
                case Answer::endAudition: gesture->endAudition (false, true); break;
                case Answer::beginAudition: gesture->beginAudition (3); break;
                case Answer::releaseMomentary: chips->releaseMomentary(); break;
            }
        });

        down (0, 1000);
        up (0, 1100);
        // Disarmed before the checks and the follow-up press.
        host.onEvent = nullptr;

        EXPECT_EQ (value(), c.expected) << c.what;
        EXPECT_EQ (sequence(), c.sequence) << c.what;
        EXPECT_TRUE (host.wellFormed()) << c.what << ": " << host.summary();
        EXPECT_FALSE (gesture->isAuditioning()) << c.what;
        EXPECT_EQ (chips->getActiveChoice(), c.expected) << c.what;

        // The gesture is ready for the next press: a plain click latches VOICE.
        setValue (0);
        down (1, 2000);
        up (1, 2100);
        EXPECT_EQ (value(), 2) << c.what << ", next press";
        EXPECT_EQ (sequence(), "b s2 e") << c.what << ", next press";
    }
}

// Destroying the chips while BAND is held puts back the value from before the press (2) and closes
// the gesture.
TEST_F (Reentry, DestroyingTheChipsDuringAHeldAuditionRestoresAndClosesTheGesture)
{
    setValue (2);
    down (0, 1000);
    EXPECT_EQ (value(), 1);
    const std::weak_ptr<ListenGesture> weak = chips->gesture;
    chips.reset();
    EXPECT_EQ (value(), 2);
    EXPECT_EQ (sequence(), "b s1 s2 e");
    EXPECT_TRUE (host.wellFormed());
    // The weak pointer expiring shows the chips held the gesture's only reference.
    EXPECT_TRUE (weak.expired()); // nothing else held it

    // A value written by someone else during the hold is left alone.
    chips = std::make_unique<ListenChips> (listen);
    setValue (0);
    down (2, 1000);
    // Someone else's write during the hold of REMOVED (3). Destroying the chips then keeps 1 and
    // does not put 0 back.
    feeltest::setPlain (listen, 1.0f);
    chips.reset();
    EXPECT_EQ (value(), 1);
    EXPECT_EQ (sequence(), "b s3 s1 e");

    // A gesture held elsewhere (the editor's shortcut keys) outlives the chips
    // and does nothing more.
    chips = std::make_unique<ListenChips> (listen);
    setValue (0);
    auto kept = chips->gesture;
    chips.reset();
    // Once the chips are gone, calls on the kept gesture change nothing and send no events.
    kept->beginAudition (1);
    kept->endAudition (false, false);
    EXPECT_EQ (value(), 0);
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

// The chips are destroyed from inside the host's answer. During begin no choice has been written,
// so just "b e" and the value stays 2. During the press's set, 1 has gone out and 2 is put back.
TEST_F (Reentry, HostsDestroyingTheChipsFromInsideTheGestureLeaveNothingOpen)
{
    struct Case
    {
        const char* what;
        HostEvent::Kind when;
        int start;
        int expected;
        const char* sequence;
    };
    const Case cases[] = {
        { "destroyed while the gesture begins", HostEvent::begin, 2, 2, "b e" },
        { "destroyed while the choice goes out", HostEvent::set, 2, 2, "b s1 s2 e" },
    };
    for (const auto& c : cases)
    {
        // New chips each case, because the previous case's answer destroyed them.
        chips = std::make_unique<ListenChips> (listen);
        chips->setBounds (0, 0, 191, 56);
        setValue (c.start);
        answerOnce (c.when, [this] { chips.reset(); });
        down (0, 1000);
        host.onEvent = nullptr;
        EXPECT_EQ (chips, nullptr) << c.what;
        EXPECT_EQ (value(), c.expected) << c.what;
        EXPECT_EQ (sequence(), c.sequence) << c.what;
        EXPECT_TRUE (host.wellFormed()) << c.what;
    }

    // Destroyed while a release writes its value.
    chips = std::make_unique<ListenChips> (listen);
    setValue (0);
    down (0, 1000);
    // Armed only after the press, so it fires on the release's set and not the press's.
    answerOnce (HostEvent::set, [this] { chips.reset(); });
    // Taken before the release, because the chip is destroyed inside its own mouseUp.
    auto& chip = chips->getChip (0);
    chip.mouseUp (mouseAt (chip, { 30.0f, 28.0f }, feeltest::left, 2000)); // long: turns off
    host.onEvent = nullptr;
    EXPECT_EQ (chips, nullptr);
    EXPECT_EQ (value(), 0);
    EXPECT_EQ (sequence(), "b s1 s0 e");
    EXPECT_TRUE (host.wellFormed());
}

// A write from another thread during a press counts as someone else's, so the release keeps 3. The
// thread is joined first, so the write has finished before the release.
TEST_F (Reentry, ChangesFromOtherThreadsAreCountedAsSomeoneElses)
{
    setValue (0);
    down (0, 1000);
    std::thread automation ([this] { listen.setValueNotifyingHost (listen.convertTo0to1 (3.0f)); });
    automation.join();
    up (0, 1100);
    EXPECT_EQ (value(), 3);
    EXPECT_TRUE (host.wellFormed());
}
} // namespace
