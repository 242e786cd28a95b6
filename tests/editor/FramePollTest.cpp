// The editor's display-frame poll: when it drains the processor's FIFOs and
// what the analyser learns from the event feed.
#include "tests/editor/support/EditorShellHarness.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;

int inputReady (EditorShellHarness& h) { return h.processor->inputFifo.getNumReady(); }
int outputReady (EditorShellHarness& h) { return h.processor->outputFifo.getNumReady(); }

TEST (FramePoll, ThrottledToTwelveAndAHalfMillisecondsWhileShowing)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());

    struct Step { double t; bool drains; };
    const Step steps[] {
        { 0.0, true },      // the first frame on screen polls
        { 0.010, false },   // 10 ms later: nothing drained
        { 0.0125, true },   // exactly 12.5 ms after the first
        { 0.020, false },
        { 0.030, true },
    };
    for (const auto& step : steps)
    {
        h.playSpeech (0.02);
        const int before = inputReady (h);
        ASSERT_GT (before, 0);
        ASSERT_GT (outputReady (h), 0);
        h.editor->onFrame (step.t);
        SCOPED_TRACE (step.t);
        if (step.drains)
        {
            EXPECT_EQ (0, inputReady (h));
            EXPECT_EQ (0, outputReady (h));
            EXPECT_EQ (step.t, h.editor->getFrameThrottle().lastFrameTime);
        }
        else
        {
            EXPECT_EQ (before, inputReady (h));
        }
    }
}

TEST (FramePoll, HiddenOrUnshownEditorDrainsNothing)
{
    {
        EditorShellHarness h; // never put on screen: no parent, no window
        h.playSpeech (0.05);
        const int before = inputReady (h);
        h.editor->onFrame (1.0);
        EXPECT_EQ (before, inputReady (h));
        EXPECT_EQ (-1.0, h.editor->getFrameThrottle().lastFrameTime);
    }
    {
        EditorShellHarness h;
        ASSERT_TRUE (h.showInWindow());
        h.editor->setVisible (false);
        h.playSpeech (0.05);
        const int before = inputReady (h);
        h.editor->onFrame (1.0);
        EXPECT_EQ (before, inputReady (h));
        EXPECT_EQ (-1.0, h.editor->getFrameThrottle().lastFrameTime);

        // Shown again, the first poll drains what accumulated.
        h.editor->setVisible (true);
        h.editor->onFrame (1.001);
        EXPECT_EQ (0, inputReady (h));
    }
    {
        // Inside a parent that is not on screen (a host's hidden wrapper).
        EditorShellHarness h;
        juce::Component wrapper;
        wrapper.addAndMakeVisible (*h.editor);
        h.playSpeech (0.05);
        const int before = inputReady (h);
        h.editor->onFrame (1.0);
        EXPECT_EQ (before, inputReady (h));
        wrapper.removeChildComponent (h.editor.get());
    }
}

TEST (FramePoll, NewEventsFlashAndANewEpochDoesNot)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    double now = 50.0;
    h.editor->getAnalyzer().setClock ([&now] { return now; });

    std::uint64_t epoch = 0, count = 0;
    double t = 10.0;
    for (int i = 0; i < 400 && count == 0; ++i)
    {
        h.playSpeech (1.0 / 60.0, 400);
        h.processor->engine.feed.readHeader (epoch, count);
    }
    ASSERT_GT (count, 0u);
    h.editor->onFrame (t);
    EXPECT_EQ (50.0, h.editor->getAnalyzer().getLastEventTime()); // new event: flash starts now

    // Prepared again: a new epoch with no events clears the flash time.
    h.processor->prepareToPlay (h.sampleRate, 512);
    now = 51.0;
    h.editor->onFrame (t += 0.02);
    EXPECT_EQ (-10.0, h.editor->getAnalyzer().getLastEventTime());
}

TEST (FramePoll, RideLineEasesTowardTheLiveThreshold)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    h.processor->liveThresholdDb.store (-40.0f);
    const float start = h.editor->getAnalyzer().getRideLevelDb();
    h.editor->onFrame (1.0);
    const float once = h.editor->getAnalyzer().getRideLevelDb();
    EXPECT_NEAR (start + 0.35f * (-40.0f - start), once, 1e-3f);
    h.editor->onFrame (1.005); // throttled: no easing
    EXPECT_EQ (once, h.editor->getAnalyzer().getRideLevelDb());
}
} // namespace
