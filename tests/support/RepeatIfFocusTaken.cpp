/*
 * Runs a gtest step as attempts: in each, a fake reporter catches the step's results on this
 * thread while a ForeignFocusWatch records whether another program's window took the focus. A
 * failed attempt with a recorded taker is dropped and the step runs again; otherwise every caught
 * result is passed on to the real test. StepScope keeps a thread-local pointer to the innermost
 * running step's results, so stepHasFatalFailure sees failures that are still held back.
 */
#include "tests/support/RepeatIfFocusTaken.h"

#include "tests/support/ForeignFocusWatch.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <iostream>

namespace wendrel::test
{
namespace
{
// The failures of the innermost step now running on this thread.
thread_local const ::testing::TestPartResultArray* runningStep = nullptr;

// Scopes nest: each one saves the pointer it replaces and puts it back on exit, so an inner step
// reports to its own array and the outer one is seen again afterwards.
struct StepScope
{
    explicit StepScope (const ::testing::TestPartResultArray& results) : outer (runningStep) { runningStep = &results; }
    ~StepScope() { runningStep = outer; }
    StepScope (const StepScope&) = delete;
    StepScope& operator= (const StepScope&) = delete;

    const ::testing::TestPartResultArray* const outer;
};

// fatalOnly counts only fatal results (ASSERT); otherwise any failure counts, EXPECT ones
// included. An empty array gives false.
bool anyFailed (const ::testing::TestPartResultArray& results, bool fatalOnly)
{
    for (int i = 0; i < results.size(); ++i)
        if (fatalOnly ? results.GetTestPartResult (i).fatally_failed() : results.GetTestPartResult (i).failed())
            return true;
    return false;
}
} // namespace

bool stepHasFatalFailure()
{
    return runningStep != nullptr ? anyFailed (*runningStep, true) : ::testing::Test::HasFatalFailure();
}

void repeatIfFocusTaken (const std::function<void()>& step, juce::Component* window, int maxAttempts)
{
    for (int attempt = 1;; ++attempt)
    {
        ::testing::TestPartResultArray results;
        std::string taker;
        {
            // Watched from before the window takes the focus: a theft just before
            // the step still disturbs it while JUCE handles the focus coming back.
            ForeignFocusWatch watch;
            // The reporter is in place before focusWindow, so a focus failure also fails the
            // attempt and can be repeated.
            const ::testing::ScopedFakeTestPartResultReporter intercept (
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            const StepScope scope (results);
            if (window != nullptr)
            {
                EXPECT_TRUE (focusWindow (*window)) << "the window did not take the focus";
            }
            step();
            // Read while the watch still lives, so it covers the whole step.
            taker = watch.takenBy();
        }

        // When attempt reaches maxAttempts, the results pass through even with a taker; a
        // maxAttempts of 1 or less never repeats.
        if (anyFailed (results, false) && ! taker.empty() && attempt < maxAttempts)
        {
            std::cout << "[ REPEATED ] " << taker << " took the input focus during attempt " << attempt
                      << ", which failed; running the step again" << std::endl;
            continue;
        }

        // The attempt that counts: its results go to the test as they came.
        for (int i = 0; i < results.size(); ++i)
        {
            const auto& r = results.GetTestPartResult (i);
            const auto note = r.failed() && ! taker.empty() ? "\n(" + taker + " took the input focus during this attempt too)"
                                                             : std::string();
            // The original file, line and type are kept, so a fatal result stays fatal for
            // HasFatalFailure() after the step.
            GTEST_MESSAGE_AT_ (r.file_name(), r.line_number(), (r.message() + note).c_str(), r.type());
        }
        return;
    }
}
} // namespace wendrel::test
