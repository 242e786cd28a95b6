/*
 * Tests the update checker's network request against a local HTTP server: what it sends, which
 * replies count as a success, how far redirects are followed, and how a request that never gets an
 * answer is ended. Each test configures the shared checker with a product, a version and the
 * server's URL, runs one attempt, then reads the server's recorded requests, the checker's result
 * and failure count, and the sandboxed settings file. A success stores the answer under the
 * product's keys and broadcasts a change through the message loop. A failure writes nothing and
 * schedules a retry.
 */
#include "CheckerTestSupport.h"

#include <chrono>
#include <future>

namespace
{
using namespace tesmar::updates::test;
using Reply = LocalHttpServer::Reply;
using Request = LocalHttpServer::Request;

// Steady-clock milliseconds since start, truncated by duration_cast; used to bound how long ending
// a stalled request took.
long long msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

TEST_F (CheckerTest, AGoodReplyIsCachedInTheSettingsFileAndBroadcast)
{
    LocalHttpServer server ([] (const Request&)
    {
        // The latest value carries surrounding spaces and the download object has one link per
        // platform, so this reply checks both trimming and the choice of the platform's link.
        return LocalHttpServer::json (R"({"latest":" 1.4.0 ","page":"https://tesmar.invalid/wendrel",)"
                                      R"("download":{"win":"https://tesmar.invalid/w.exe","mac":"https://tesmar.invalid/m.pkg",)"
                                      R"("linux":"https://tesmar.invalid/l.tar.gz"}})");
    });

    ChangeCounter changes;
    checker->addChangeListener (&changes);
    // configure must come before attempt: until product and version are set, startIfDue starts
    // nothing.
    checker->configure (product, version, endpoint (server));
    ASSERT_TRUE (attempt());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/updates");
    // The query carries product, platform and the configured version; the platform named here is
    // the one whose download link is expected below.
    EXPECT_EQ (requests[0].query, "product=WNDL&platform=linux&version=1.0.0");
    EXPECT_EQ (requests[0].headers.count ("accept"), 1u);
    EXPECT_EQ (requests[0].headers.at ("accept"), "application/json");

    const auto result = checker->getResult();
    EXPECT_EQ (result.product, "WNDL");
    EXPECT_EQ (result.currentVersion, "1.0.0");
    EXPECT_EQ (result.latest, "1.4.0");
    EXPECT_EQ (result.page, "https://tesmar.invalid/wendrel");
    EXPECT_EQ (result.download, "https://tesmar.invalid/l.tar.gz");
    // checkedAt comes from the wall-clock hook, not the real clock, so it equals the fixture's
    // start value exactly.
    EXPECT_EQ (result.checkedAt, startWallMs);
    EXPECT_EQ (checker->getFailureCount(), 0);
    // Zero means no retry is pending, because a success clears the back-off.
    EXPECT_EQ (checker->getNextAttemptAt(), 0);

    // On disk at once, under the product's keys.
    EXPECT_EQ (sandbox.readStored ("updates.WNDL.latest"), "1.4.0");
    EXPECT_EQ (sandbox.readStored ("updates.WNDL.page"), "https://tesmar.invalid/wendrel");
    EXPECT_EQ (sandbox.readStored ("updates.WNDL.download"), "https://tesmar.invalid/l.tar.gz");
    // The stored text is the decimal form of startWallMs.
    EXPECT_EQ (sandbox.readStored ("updates.WNDL.checkedAt"), "1800000000000");

    // The broadcast is delivered through the message loop, so the loop is pumped for up to 5 s
    // until the counter sees it.
    EXPECT_TRUE (changes.waitForOne (5000));
    checker->removeChangeListener (&changes);

    // A new checker (after every holder let go) loads the cached answer again.
    checker.reset();
    // getShared gives a new instance only because no holder is left; makeChecker installs the test
    // hooks on it again.
    checker = makeChecker();
    checker->configure (product, version, endpoint (server));
    // No attempt has run on this instance, so the result can only come from the settings file
    // written above.
    const auto reloaded = checker->getResult();
    EXPECT_EQ (reloaded.latest, "1.4.0");
    EXPECT_EQ (reloaded.page, "https://tesmar.invalid/wendrel");
    EXPECT_EQ (reloaded.download, "https://tesmar.invalid/l.tar.gz");
    EXPECT_EQ (reloaded.checkedAt, startWallMs);
}

// One reply the server gives and the result the checker should end with after a single attempt.
struct ServerCase
{
    const char* name;
    // Called inside the server's handler, so each request builds its reply fresh.
    std::function<Reply()> reply;
    const char* latest; // empty: the attempt fails
    // Expected download link; empty when the reply has none for this platform or the attempt
    // fails.
    const char* download;
};

// Used by bodyOverTheLimit; the 16000-byte filler of bodyJustUnderTheLimit still parses, so the
// limit lies between the two sizes.
std::string bigReply()
{
    // A valid object of about 20000 bytes: cut at the body limit it no longer parses.
    return R"({"latest":"9.9","page":")" + std::string (20000, 'p') + R"("})";
}

// gtest prints a failing parameter through PrintTo; printing the name alone avoids printing the
// std::function member.
void PrintTo (const ServerCase& c, std::ostream* os) { *os << c.name; }

class CheckerReplies : public CheckerTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P (CheckerReplies, SucceedOnlyOnAUsableReply)
{
    const auto& c = GetParam();
    // The handler captures the case by reference; GetParam's reference stays valid for the whole
    // test body.
    LocalHttpServer server ([&] (const Request&) { return c.reply(); });

    ChangeCounter changes;
    checker->addChangeListener (&changes);
    checker->configure (product, version, endpoint (server));
    // attempt is true on a fresh checker whatever the reply; the outcome shows only in the failure
    // count and result.
    ASSERT_TRUE (attempt());
    EXPECT_EQ (server.getRequests().size(), 1u);

    // An empty expected latest marks a case that must fail.
    const bool shouldSucceed = std::string (c.latest).size() > 0;
    EXPECT_EQ (checker->getFailureCount(), shouldSucceed ? 0 : 1);
    EXPECT_EQ (checker->getResult().latest, juce::String (c.latest));
    EXPECT_EQ (checker->getResult().download, juce::String (c.download));
    // On failure this compares against an empty string while the settings file does not exist at
    // all.
    EXPECT_EQ (sandbox.readStored ("updates.WNDL.latest"), juce::String (c.latest));

    if (shouldSucceed)
    {
        EXPECT_EQ (checker->getNextAttemptAt(), 0);
        EXPECT_EQ (sandbox.readStored ("updates.WNDL.checkedAt"), juce::String (startWallMs));
        EXPECT_TRUE (changes.waitForOne (5000));
    }
    else
    {
        EXPECT_EQ (checker->getResult().checkedAt, 0);
        EXPECT_FALSE (sandbox.getSettingsFile().exists()) << "a failure writes nothing";
        // The first failure waits at least one minute of steady time; jitter only adds to it,
        // hence GE.
        EXPECT_GE (checker->getNextAttemptAt(), startSteadyMs + 60000);
        // Pumps the message loop for 20 ms so that a change message posted by mistake would be
        // delivered and counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (changes.count, 0);
    }

    checker->removeChangeListener (&changes);
}

// The last argument names each instance after its case. The cases show that a platform-named
// version key and the plain version key stand in only when latest is empty, a key for another
// platform is ignored, a blank latest of spaces fails outright, and a non-object, empty, 404,
// oversized or cut-off reply fails.
INSTANTIATE_TEST_SUITE_P (Server, CheckerReplies, ::testing::Values (
    ServerCase { "latest", [] { return LocalHttpServer::json (R"({"latest":"1.2.0","download":{"linux":"L"}})"); }, "1.2.0", "L" },
    ServerCase { "platformVersionKey", [] { return LocalHttpServer::json (R"({"linuxVersion":" 1.5 "})"); }, "1.5", "" },
    ServerCase { "versionKey", [] { return LocalHttpServer::json (R"({"latest":"","version":" 2.0 "})"); }, "2.0", "" },
    ServerCase { "windowsKeyIsNotOurs", [] { return LocalHttpServer::json (R"({"winVersion":"1.5","download":{"win":"W"}})"); }, "", "" },
    ServerCase { "blankLatest", [] { return LocalHttpServer::json (R"({"latest":"   ","version":"2.0"})"); }, "", "" },
    ServerCase { "jsonArray", [] { return LocalHttpServer::json (R"([{"latest":"1.2.0"}])"); }, "", "" },
    ServerCase { "emptyObject", [] { return LocalHttpServer::json ("{}"); }, "", "" },
    ServerCase { "emptyBody", [] { return LocalHttpServer::json (""); }, "", "" },
    ServerCase { "notFound", [] { return LocalHttpServer::json (R"({"latest":"1.2.0"})", 404); }, "", "" },
    ServerCase { "bodyOverTheLimit", [] { return LocalHttpServer::json (bigReply()); }, "", "" },
    ServerCase { "bodyJustUnderTheLimit", []
                 {
                     // 16000 filler bytes keep this body under the limit, while bigReply's 20000
                     // go over it.
                     auto body = R"({"latest":"7.0","page":")" + std::string (16000, 'p') + R"("})";
                     return LocalHttpServer::json (body);
                 }, "7.0", "" },
    ServerCase { "closedMidBody", []
                 {
                     auto reply = LocalHttpServer::json (R"({"latest":"1.2.0","page":"https://tesmar.invalid/p"})");
                     // Expected to fail although the JSON itself would be usable.
                     reply.kind = Reply::Kind::cutBody;
                     return reply;
                 }, "", "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A chain of n redirects in front of the endpoint: /hopN/... -> /hopN-1/... -> ... -> /api/updates.
Reply redirectChain (const Request& request)
{
    // rfind at position 0 matches only at the start, so this tests for a /hop prefix.
    if (request.path.rfind ("/hop", 0) == 0)
    {
        // Reads the single digit after "/hop": "/hop2/api/updates" gives n = 2 and redirects to
        // "/hop1/api/updates?" plus the query.
        const int n = request.path[4] - '0';
        const auto next = n > 1 ? "/hop" + std::to_string (n - 1) + "/api/updates" : std::string ("/api/updates");
        // The query is passed along so the final request still carries product, platform and
        // version.
        return LocalHttpServer::redirect (next + "?" + request.query);
    }

    return LocalHttpServer::json (R"({"latest":"3.1"})");
}

TEST_F (CheckerTest, FollowsTwoRedirectsButNotThree)
{
    LocalHttpServer server (redirectChain);

    checker->configure (product, version, endpoint (server, "/hop2/api/updates"));
    ASSERT_TRUE (attempt());
    // Two redirects plus the final endpoint make three requests.
    EXPECT_EQ (server.getRequests().size(), 3u);
    EXPECT_EQ (checker->getResult().latest, "3.1");
    EXPECT_EQ (checker->getFailureCount(), 0);

    checker.reset();
    // Without deleting it, the checkedAt stored by the success above would make the next attempt
    // not due for a day.
    sandbox.getSettingsFile().deleteFile();
    checker = makeChecker();
    checker->configure (product, version, endpoint (server, "/hop3/api/updates"));
    ASSERT_TRUE (attempt());
    // With three hops the server sees /hop3, /hop2 and /hop1 only; the checker never requests
    // /api/updates.
    EXPECT_EQ (server.getRequests().size(), 3u + 3u) << "the third redirect is not followed";
    EXPECT_EQ (checker->getResult().latest, "");
    EXPECT_EQ (checker->getFailureCount(), 1);
}

TEST_F (CheckerTest, TheWatchdogEndsARequestThatNeverGetsAnAnswer)
{
    // Must be set before installHooks, which copies the field into the hooks at that moment.
    requestLimitMs = 1000;
    installHooks (*checker);

    LocalHttpServer server ([] (const Request&) { Reply r; r.kind = Reply::Kind::neverAnswer; return r; });
    checker->configure (product, version, endpoint (server));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE (attempt());
    const auto elapsed = msSince (start);

    // At least the 1000 ms limit passed before the attempt ended.
    EXPECT_GE (elapsed, 1000);
    // Well before the 5 s stall limit of the connection itself: the watchdog ended it.
    EXPECT_LT (elapsed, 4000);
    EXPECT_EQ (checker->getFailureCount(), 1);
    EXPECT_EQ (checker->getResult().latest, "");

    // On a busy machine the watchdog may end the attempt before the request is
    // even sent; when it did reach the server, the connection must be closed.
    if (! server.getRequests().empty())
    {
        // Proves the checker closed its side of the connection instead of leaving it open.
        EXPECT_TRUE (server.waitForClientToLeave (5000));
    }
}

TEST_F (CheckerTest, LettingGoOfTheLastHolderCancelsAHangingRequestAndJoins)
{
    // Signals that the first request reached the server; once guards set_value, which throws if
    // called a second time.
    std::promise<void> requested;
    std::atomic<bool> once { false };
    LocalHttpServer server ([&] (const Request&)
    {
        if (! once.exchange (true))
            requested.set_value();

        Reply r;
        r.kind = Reply::Kind::neverAnswer;
        return r;
    });

    checker->configure (product, version, endpoint (server));
    // startIfDue is called directly because attempt waits for the worker, and this worker never
    // finishes by itself.
    ASSERT_TRUE (checker->startIfDue());
    EXPECT_FALSE (checker->startIfDue()) << "one request at a time";
    // Waits until the request is really in flight, so the reset below has a hanging request to
    // cancel.
    ASSERT_EQ (requested.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready);

    // Observes whether resetting the only holder destroys the instance.
    const std::weak_ptr<tesmar::updates::Checker> watch = checker;
    const auto start = std::chrono::steady_clock::now();
    checker.reset(); // the destructor cancels and joins; a running thread left behind would abort the process
    const auto elapsed = msSince (start);

    EXPECT_TRUE (watch.expired());
    EXPECT_LT (elapsed, 4000) << "well before the 12 s request limit and the 5 s stall limit";
    EXPECT_TRUE (server.waitForClientToLeave (5000));
    // A cancelled request records nothing in the settings file.
    EXPECT_FALSE (sandbox.getSettingsFile().exists());
}
} // namespace
