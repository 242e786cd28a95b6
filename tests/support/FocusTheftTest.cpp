// The watch for another program taking the input focus, and the repeat of a step
// that failed while that happened, against a real second program on the display.
#include "tests/support/ForeignFocusWatch.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using wendrel::test::ForeignFocusWatch;
using wendrel::test::pumpUntil;

// The thief program, started beside the test: it maps a window of its own and
// gives it the input focus, and goes when this object does.
class FocusThief
{
public:
    FocusThief()
    {
        int in[2] = { -1, -1 }, out[2] = { -1, -1 };
        if (::pipe (in) != 0 || ::pipe (out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, in[1]);
        posix_spawn_file_actions_addclose (&actions, out[0]);
        char* const argv[] = { const_cast<char*> (WENDREL_FOCUS_THIEF), nullptr };
        if (posix_spawn (&pid, WENDREL_FOCUS_THIEF, &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (in[0]);
        ::close (out[1]);
        input = in[1];
        output = out[0];
    }

    ~FocusThief()
    {
        if (input >= 0)
            ::close (input); // the thief's signal to go
        if (pid > 0)
        {
            int status = 0;
            for (int waited = 0; waited < 5000 && ::waitpid (pid, &status, WNOHANG) == 0; waited += 10)
                ::usleep (10000);
            if (::waitpid (pid, &status, WNOHANG) == 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
            }
        }
        if (output >= 0)
            ::close (output);
    }

    FocusThief (const FocusThief&) = delete;
    FocusThief& operator= (const FocusThief&) = delete;

    // What the thief said once it had (or had not) taken the focus; bounded.
    std::string report (int timeoutMs = 10000)
    {
        std::string line;
        pollfd ready { output, POLLIN, 0 };
        while (line.find ('\n') == std::string::npos && ::poll (&ready, 1, timeoutMs) > 0)
        {
            char buffer[64];
            const auto n = ::read (output, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            line.append (buffer, static_cast<size_t> (n));
        }
        return line.substr (0, line.find ('\n'));
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
};

// A window of this process that wants the keyboard focus.
struct OwnWindow : public juce::Component
{
    explicit OwnWindow (int x)
    {
        setWantsKeyboardFocus (true);
        setBounds (x, 300, 200, 120);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }
    ~OwnWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// Lets the watch's own connection see what the X server did.
bool noticedWithin (ForeignFocusWatch& watch, int timeoutMs)
{
    return pumpUntil ([&watch] { return ! watch.takenBy().empty(); }, timeoutMs);
}

TEST (ForeignFocusWatch, NamesAnotherProgramThatTakesTheFocus)
{
    OwnWindow window (100);
    ASSERT_TRUE (wendrel::test::focusWindow (window));

    ForeignFocusWatch watch;
    EXPECT_EQ (watch.takenBy(), "");
    FocusThief thief;
    ASSERT_EQ (thief.report(), "focused");
    ASSERT_TRUE (noticedWithin (watch, 10000));
    EXPECT_NE (watch.takenBy().find ("wendrel_focus_t"), std::string::npos) << watch.takenBy();
}

// Our windows handing the focus to each other, and the focus falling back to the
// root when our focused window closes, are what the product and the tests do.
TEST (ForeignFocusWatch, OurOwnWindowsTakingTheFocusAndClosingAreNoTheft)
{
    auto first = std::make_unique<OwnWindow> (100);
    ASSERT_TRUE (wendrel::test::focusWindow (*first));

    ForeignFocusWatch watch;
    auto second = std::make_unique<OwnWindow> (400);
    ASSERT_TRUE (wendrel::test::focusWindow (*second));
    ASSERT_TRUE (wendrel::test::focusWindow (*first));
    ASSERT_TRUE (wendrel::test::focusWindow (*second));
    second.reset();
    first.reset();

    // Anything taken would have been seen by now: a thief started afterwards is.
    FocusThief thief;
    ASSERT_EQ (thief.report(), "focused");
    ASSERT_TRUE (noticedWithin (watch, 10000));
    EXPECT_NE (watch.takenBy().find ("wendrel_focus_t"), std::string::npos)
        << "the first window named is the thief's, not one of ours: " << watch.takenBy();
}

bool holdsTheFocus (juce::Component& window)
{
    return window.getPeer() != nullptr && window.getPeer()->isFocused() && window.hasKeyboardFocus (true);
}

// A step that needs the focus, with the thief taking it during the first attempt:
// the first attempt's failure is set aside and the second attempt counts.
TEST (RepeatIfFocusTaken, RunsAStepAgainThatFailedWhileAnotherProgramHeldTheFocus)
{
    OwnWindow window (100);
    int attempts = 0;
    std::unique_ptr<FocusThief> thief;
    wendrel::test::repeatIfFocusTaken ([&]
    {
        ++attempts;
        if (attempts == 1)
        {
            thief = std::make_unique<FocusThief>();
            ASSERT_EQ (thief->report(), "focused");
            pumpUntil ([&window] { return ! holdsTheFocus (window); });
        }
        EXPECT_TRUE (holdsTheFocus (window));
    }, &window);
    EXPECT_EQ (attempts, 2);
}

// Catches what a call reports to gtest instead of failing this test with it.
void catchReports (::testing::TestPartResultArray& results, const std::function<void()>& call)
{
    const ::testing::ScopedFakeTestPartResultReporter catcher (
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    call();
}

// Our own failures stay failures, fatal ones fatal: nothing else took the focus.
TEST (RepeatIfFocusTaken, AFailureWithoutATheftIsReportedAfterOneAttempt)
{
    OwnWindow window (100);
    int attempts = 0;
    bool seenFatal = false, seenByGtest = true;
    ::testing::TestPartResultArray reported;
    catchReports (reported, [&]
    {
        wendrel::test::repeatIfFocusTaken ([&]
        {
            ++attempts;
            [] { FAIL() << "our own fault"; }();
            seenFatal = wendrel::test::stepHasFatalFailure();
            seenByGtest = HasFatalFailure();
        }, &window);
    });
    EXPECT_EQ (attempts, 1);
    ASSERT_EQ (reported.size(), 1);
    EXPECT_TRUE (reported.GetTestPartResult (0).fatally_failed());
    EXPECT_NE (std::string (reported.GetTestPartResult (0).message()).find ("our own fault"), std::string::npos);
    EXPECT_TRUE (seenFatal);
    EXPECT_FALSE (seenByGtest) << "the step's failure waits to be judged";
}

// A thief in every attempt: the last attempt's failure is reported, and says so.
// Each thief stays to the end, as a real program's window stays for a while.
TEST (RepeatIfFocusTaken, GivesUpAfterItsAttemptsAndSaysWhoTookTheFocus)
{
    OwnWindow window (100);
    int attempts = 0;
    std::vector<std::unique_ptr<FocusThief>> thieves;
    ::testing::TestPartResultArray reported;
    catchReports (reported, [&]
    {
        wendrel::test::repeatIfFocusTaken ([&]
        {
            ++attempts;
            auto& thief = *thieves.emplace_back (std::make_unique<FocusThief>());
            ASSERT_EQ (thief.report(), "focused");
            pumpUntil ([&window] { return ! holdsTheFocus (window); });
            EXPECT_TRUE (holdsTheFocus (window)) << "the step's own check";
        }, &window, 3);
    });
    EXPECT_EQ (attempts, 3);
    ASSERT_EQ (reported.size(), 1);
    const std::string message = reported.GetTestPartResult (0).message();
    EXPECT_NE (message.find ("the step's own check"), std::string::npos) << message;
    EXPECT_NE (message.find ("wendrel_focus_t"), std::string::npos) << message;
    EXPECT_NE (message.find ("took the input focus during this attempt too"), std::string::npos) << message;
}
} // namespace
