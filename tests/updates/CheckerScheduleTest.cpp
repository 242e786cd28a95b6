/*
 * Tests when the checker decides to start a request: the doubling back-off with jitter after
 * failures, the one-day wait after a success, the switches that turn the check off, and the single
 * checker shared per process. Clocks and the random source come from fixture hooks, so a test
 * moves time by storing into steadyMs and wallMs and fixes the jitter through randomValue.
 * recordOutcome is called directly where no network is needed. Failures are timed on the steady
 * clock, while successes use the wall clock, the time the settings file stores.
 */
#include "CheckerTestSupport.h"

#include "toolkit/SharedSettingsFile.h"

#include <set>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using namespace tesmar::updates::test;
using Reply = LocalHttpServer::Reply;
using Request = LocalHttpServer::Request;

constexpr juce::int64 minute = 60000;
constexpr juce::int64 hour = 60 * minute;

// Any 200 reply carrying a latest version counts as a success.
Reply goodReply (const Request&) { return LocalHttpServer::json (R"({"latest":"2.0"})"); }
// A 404 is a failure whatever the body.
Reply notFound (const Request&) { return LocalHttpServer::json ("{}", 404); }

TEST_F (CheckerTest, BackOffDoublesFromOneMinuteToSixHoursPlusAQuarterAtMost)
{
    // Waits after the 1st, 2nd, ... consecutive failure, in minutes.
    const juce::int64 expectedMinutes[] = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 360, 360, 360, 360, 360, 360, 360, 360, 360, 360, 360 };
    // With randomValue below zero the hook returns bound - 1, so the jitter is delay / 4; for the
    // third failure, 4 minutes = 240000 ms gives bound 60001, jitter 60000 and a next attempt at
    // start + 300000.
    randomValue = -1; // the largest jitter allowed

    for (size_t i = 0; i < std::size (expectedMinutes); ++i)
    {
        const auto delay = expectedMinutes[i] * minute;
        checker->recordOutcome (false);
        // The bound is one more than a quarter of the wait, so the largest jitter is exactly that
        // quarter.
        EXPECT_EQ (lastRandomBound.load(), delay / 4 + 1) << "failure " << i + 1;
        EXPECT_EQ (checker->getNextAttemptAt(), startSteadyMs + delay + delay / 4) << "failure " << i + 1;
        // The count stops at 16, while the wait is already capped at six hours from the tenth
        // failure.
        EXPECT_EQ (checker->getFailureCount(), std::min<int> (static_cast<int> (i) + 1, 16));
    }

    randomValue = 0; // no jitter
    checker->recordOutcome (false);
    // Without jitter the capped wait is exactly six hours.
    EXPECT_EQ (checker->getNextAttemptAt(), startSteadyMs + 6 * hour);

    checker->recordOutcome (true);
    EXPECT_EQ (checker->getFailureCount(), 0);
    EXPECT_EQ (checker->getNextAttemptAt(), 0);

    checker->recordOutcome (false);
    // After a success the next failure waits one minute again, not six hours.
    EXPECT_EQ (checker->getNextAttemptAt(), startSteadyMs + minute) << "a success starts the schedule again";
}

TEST_F (CheckerTest, TheOwnJitterStaysWithinAQuarterOfTheWait)
{
    // randomBelow is left empty here, so the jitter comes from the checker itself rather than from
    // randomValue.
    checker->setHooks ({ [this] { return steadyMs.load(); }, {}, {}, tesmar::updates::Checker::requestTimeLimitMs });
    std::set<juce::int64> seen;

    for (int i = 0; i < 200; ++i)
    {
        // The success before each failure makes every failure the first, so each wait is one
        // minute plus jitter.
        checker->recordOutcome (true);
        checker->recordOutcome (false);
        const auto wait = checker->getNextAttemptAt() - startSteadyMs;
        EXPECT_GE (wait, minute);
        EXPECT_LE (wait, minute + minute / 4);
        seen.insert (wait);
    }

    // Over 50 distinct waits in 200 tries shows that the jitter is not fixed.
    EXPECT_GT (seen.size(), 50u) << "the jitter varies";
}

TEST_F (CheckerTest, AFailedRequestHoldsTheNextAttemptBackUntilItsTime)
{
    // A jitter of 7 ms makes each expected time exact.
    randomValue = 7;
    LocalHttpServer server (notFound);
    checker->configure (product, version, endpoint (server));

    ASSERT_TRUE (attempt());
    EXPECT_EQ (checker->getFailureCount(), 1);
    // One minute for the first failure plus 7 ms of jitter.
    const auto next = startSteadyMs + minute + 7;
    ASSERT_EQ (checker->getNextAttemptAt(), next);

    // One millisecond early: startIfDue refuses and no request is sent.
    steadyMs = next - 1;
    EXPECT_FALSE (attempt());
    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_EQ (checker->getFailureCount(), 1) << "an attempt that is not due changes nothing";

    steadyMs = next;
    EXPECT_TRUE (attempt());
    EXPECT_EQ (server.getRequests().size(), 2u);
    EXPECT_EQ (checker->getFailureCount(), 2);
    // The second failure waits two minutes plus 7 ms, counted from the steady time of that
    // attempt.
    EXPECT_EQ (checker->getNextAttemptAt(), next + 2 * minute + 7);
}

TEST_F (CheckerTest, TheWorkerRunsAtTheLowestPriority)
{
    // The jitter source is asked on the worker thread when an attempt fails.
    std::atomic<int> workerNice { -100 };
    checker->setHooks ({ [this] { return steadyMs.load(); }, [this] { return wallMs.load(); },
                         [&] (int)
                         {
                             // getpriority with PRIO_PROCESS and a thread id returns that thread's
                             // nice value on Linux, so this reads the worker's own priority.
                             workerNice = getpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid)));
                             return 0;
                         },
                         tesmar::updates::Checker::requestTimeLimitMs });

    LocalHttpServer server (notFound);
    checker->configure (product, version, endpoint (server));
    ASSERT_TRUE (attempt());
    // 19 is the largest nice value on Linux, the lowest priority.
    EXPECT_EQ (workerNice.load(), 19);
    EXPECT_EQ (getpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid))), 0) << "the caller keeps its own";
}

TEST_F (CheckerTest, AfterASuccessTheNextCheckWaitsADay)
{
    LocalHttpServer server (goodReply);
    checker->configure (product, version, endpoint (server));
    ASSERT_TRUE (attempt());
    ASSERT_EQ (checker->getResult().checkedAt, startWallMs);

    // One millisecond short of a day since the success, so nothing starts.
    wallMs = startWallMs + 24 * hour - 1;
    EXPECT_FALSE (attempt());
    wallMs = startWallMs + 24 * hour;
    EXPECT_TRUE (attempt());
    EXPECT_EQ (server.getRequests().size(), 2u);
    EXPECT_EQ (checker->getResult().checkedAt, startWallMs + 24 * hour);
}

TEST_F (CheckerTest, ACheckRecordedInTheSettingsFileCountsForTheDayRule)
{
    // A check recorded 23 hours before the start of the test.
    const auto checkedAt = juce::String (startWallMs - 23 * hour);
    sandbox.writeSettings ({ { "updates.WNDL.latest", "1.9" }, { "updates.WNDL.checkedAt", checkedAt.toRawUTF8() } });
    LocalHttpServer server (goodReply);
    checker->configure (product, version, endpoint (server));
    // The stored answer is loaded as the result before any attempt.
    EXPECT_EQ (checker->getResult().latest, "1.9");

    EXPECT_FALSE (attempt()) << "23 hours ago";
    // One hour on, the stored check is exactly 24 hours old and the next attempt is due.
    wallMs = startWallMs + hour;
    EXPECT_TRUE (attempt()) << "24 hours ago";
    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_EQ (checker->getResult().latest, "2.0");
}

TEST_F (CheckerTest, TheEnvironmentVariableSwitchesTheCheckOffEvenWhenEmpty)
{
    LocalHttpServer server (goodReply);
    checker->configure (product, version, endpoint (server));

    // Any value, even an empty one, switches the check off; only unsetting the variable turns it
    // back on.
    for (const char* value : { "", "0", "1" })
    {
        ::setenv ("TESMAR_NO_UPDATE_CHECK", value, 1);
        EXPECT_FALSE (attempt()) << "value \"" << value << "\"";
    }

    EXPECT_EQ (server.getRequests().size(), 0u);
    ::unsetenv ("TESMAR_NO_UPDATE_CHECK");
    EXPECT_TRUE (attempt());
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (CheckerTest, TheSettingsSwitchIsReadWhenTheCheckIsDecided)
{
    LocalHttpServer server (goodReply);
    checker.reset();
    // Written before makeChecker so the new instance starts with the switch stored as 0.
    sandbox.writeSettings ({ { "checkForUpdates", "0" } });
    checker = makeChecker();
    checker->configure (product, version, endpoint (server));
    EXPECT_FALSE (attempt()) << "stored as 0";

    // A setting changed through the shared settings object is seen by the next startIfDue without
    // configuring the checker again.
    auto settings = drovel3::ui::detail::SharedSettingsFile::get();
    settings->setBool ("checkForUpdates", true);
    EXPECT_TRUE (attempt());

    // Two days on, the day rule allows a check, so only the switch can block it.
    wallMs = startWallMs + 48 * hour;
    settings->setBool ("checkForUpdates", false);
    EXPECT_FALSE (attempt());
    EXPECT_EQ (server.getRequests().size(), 1u);
    EXPECT_EQ (checker->getFailureCount(), 0) << "a check that is not allowed changes nothing";
}

TEST_F (CheckerTest, NothingStartsUntilProductAndVersionAreKnown)
{
    LocalHttpServer server (goodReply);
    EXPECT_FALSE (attempt());
    checker->configure ("", version, endpoint (server));
    EXPECT_FALSE (attempt());
    checker->configure (product, "", endpoint (server));
    EXPECT_FALSE (attempt());
    EXPECT_EQ (server.getRequests().size(), 0u);
    EXPECT_EQ (checker->getFailureCount(), 0);
}

TEST_F (CheckerTest, ARefusedConnectionIsAFailure)
{
    // The port of a server already closed, so the connection is refused.
    int port = 0;
    {
        LocalHttpServer closed (goodReply);
        port = closed.getPort();
    }

    checker->configure (product, version, "http://127.0.0.1:" + juce::String (port) + "/api/updates");
    ASSERT_TRUE (attempt());
    EXPECT_EQ (checker->getFailureCount(), 1);
    EXPECT_EQ (checker->getResult().latest, "");
}

TEST_F (CheckerTest, OneCheckerPerProcessSharedByItsHolders)
{
    // While any holder exists, getShared returns that same instance.
    auto second = tesmar::updates::Checker::getShared();
    EXPECT_EQ (second.get(), checker.get());

    const std::weak_ptr<tesmar::updates::Checker> watch = checker;
    checker.reset();
    EXPECT_FALSE (watch.expired());
    second.reset();
    EXPECT_TRUE (watch.expired());

    // All holders were released, so this is a new instance with no failures and no product.
    checker = makeChecker();
    EXPECT_EQ (checker->getFailureCount(), 0);
    // Keys have the form updates.<product>.<name>; with no product the middle part is empty.
    EXPECT_EQ (checker->settingsKey ("latest"), "updates..latest");
    checker->configure ("WNDL", "1", "http://127.0.0.1:1/api/updates");
    EXPECT_EQ (checker->settingsKey ("checkedAt"), "updates.WNDL.checkedAt");
}
} // namespace
