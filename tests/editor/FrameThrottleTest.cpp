// Which display frames the editor polls on.
#include "editor/FrameThrottle.h"

#include <gtest/gtest.h>

namespace
{
using wendrel::ui::FrameThrottle;

TEST (FrameThrottle, AcceptsAtMostOncePerTwelveAndAHalfMilliseconds)
{
    struct Tick { double t; bool polls; };
    // Frames closer and farther than the interval, then a pause.
    const Tick ticks[] {
        { 0.0, true },        // the first frame always polls
        { 0.010, false },     // 10 ms later: too soon
        { 0.0125, true },     // exactly one interval after the last poll
        { 0.0194, false },
        { 0.025, true },      // exactly one interval again (both times are exact doubles apart)
        { 0.032, false },
        { 0.0376, true },
        { 5.0, true },        // after a pause
        { 5.0124, false },
        { 4.0, false },       // a clock that went back never polls twice
    };
    FrameThrottle throttle;
    EXPECT_EQ (-1.0, throttle.lastFrameTime);
    EXPECT_EQ (0.0125, throttle.minFrameInterval);
    for (const auto& tick : ticks)
        EXPECT_EQ (tick.polls, throttle.accept (tick.t)) << tick.t;
    EXPECT_EQ (5.0, throttle.lastFrameTime);
}

TEST (FrameThrottle, SixtyHertzPollsEveryFrameOneTwentyEverySecond)
{
    for (auto [hz, expectedPolls] : { std::pair { 60.0, 60 }, std::pair { 120.0, 60 }, std::pair { 144.0, 72 } })
    {
        FrameThrottle throttle;
        int polls = 0;
        for (int frame = 0; frame < (int) hz; ++frame)
            polls += throttle.accept (10.0 + frame / hz) ? 1 : 0;
        EXPECT_EQ (expectedPolls, polls) << hz;
    }
}

TEST (FrameThrottle, OnScreenOnlyWhenVisibleAndShowing)
{
    juce::Component parent, editor;
    editor.setVisible (true);
    EXPECT_FALSE (FrameThrottle::isOnScreen (editor)); // no parent and no window

    parent.addChildComponent (editor);
    EXPECT_FALSE (FrameThrottle::isOnScreen (editor)); // the parent is not on screen

    editor.setVisible (false);
    EXPECT_FALSE (FrameThrottle::isOnScreen (editor));
}

TEST (FrameThrottle, OnScreenInAWindowUnlessMinimisedOrHidden)
{
    juce::Component editor;
    editor.setSize (200, 100);
    editor.setVisible (true);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    ASSERT_NE (nullptr, editor.getPeer());
    EXPECT_TRUE (FrameThrottle::isOnScreen (editor));

    editor.setVisible (false);
    EXPECT_FALSE (FrameThrottle::isOnScreen (editor));
    editor.setVisible (true);

    // A child of a showing window follows its parent.
    juce::Component child;
    child.setVisible (true);
    editor.addAndMakeVisible (child);
    EXPECT_TRUE (FrameThrottle::isOnScreen (child));
    editor.setVisible (false);
    EXPECT_FALSE (FrameThrottle::isOnScreen (child));
    editor.removeFromDesktop();
}
} // namespace
