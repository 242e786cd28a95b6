/*
 * Shared fixture for the checker tests: it takes the process-wide checker and installs hooks that
 * read the steady clock, the wall clock and the jitter from atomics the test sets, so time moves
 * only when a test stores a new value. SetUp clears the opt-out environment variable and keeps
 * loopback addresses away from any proxy, and TearDown drops the fixture's hold on the checker.
 * attempt runs one check to completion, and ChangeCounter counts broadcasts by pumping the message
 * loop.
 */
#pragma once

#include "updates/Checker.h"

#include "LocalHttpServer.h"
#include "tests/support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace tesmar::updates::test
{
using wendrel::test::SettingsSandbox;

// A checker in a settings sandbox, with clocks and jitter under the test's control.
class CheckerTest : public ::testing::Test
{
protected:
    static constexpr juce::int64 startSteadyMs = 5'000'000;
    static constexpr juce::int64 startWallMs = 1'800'000'000'000;
    static constexpr const char* product = "WNDL";
    static constexpr const char* version = "1.0.0";

    void SetUp() override
    {
        ::unsetenv ("TESMAR_NO_UPDATE_CHECK");
        ::setenv ("no_proxy", "127.0.0.1,localhost", 1);
        checker = makeChecker();
    }

    void TearDown() override
    {
        checker.reset();
        ::unsetenv ("TESMAR_NO_UPDATE_CHECK");
    }

    std::shared_ptr<Checker> makeChecker()
    {
        // getShared returns the existing instance if another holder still has one.
        auto c = Checker::getShared();
        installHooks (*c);
        return c;
    }

    void installHooks (Checker& c)
    {
        Checker::Hooks hooks;
        hooks.steadyNowMs = [this] { return steadyMs.load(); };
        hooks.wallNowMs = [this] { return wallMs.load(); };
        hooks.randomBelow = [this] (int bound)
        {
            lastRandomBound = bound;
            const int r = randomValue.load();
            // A negative randomValue yields bound - 1, the largest allowed; otherwise the stored
            // value is returned unchecked against the bound.
            return r < 0 ? bound - 1 : r;
        };
        // Copied now, so a test that lowers requestLimitMs must call installHooks again
        // afterwards.
        hooks.requestLimitMs = requestLimitMs;
        c.setHooks (hooks);
    }

    // Starts an attempt if due and waits for its worker; true when one started.
    bool attempt()
    {
        const bool started = checker->startIfDue();
        // Also returns when nothing started, so attempt works for refused attempts too.
        checker->waitForWorker();
        EXPECT_FALSE (checker->isRunning());
        return started;
    }

    std::string endpoint (const LocalHttpServer& server, const std::string& path = "/api/updates") const
    {
        return server.urlFor (path);
    }

    SettingsSandbox sandbox;
    std::atomic<juce::int64> steadyMs { startSteadyMs };
    std::atomic<juce::int64> wallMs { startWallMs };
    std::atomic<int> randomValue { 0 }; // < 0: the largest value allowed
    // Stays -1 until the checker first asks for jitter.
    std::atomic<int> lastRandomBound { -1 };
    int requestLimitMs = Checker::requestTimeLimitMs;
    std::shared_ptr<Checker> checker; // after the sandbox: let go before HOME is restored
};

// Counts change messages delivered on the message thread.
struct ChangeCounter : juce::ChangeListener
{
    // Called on the thread pumping the message loop, the same one that reads count, so a plain int
    // suffices.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    bool waitForOne (int timeoutMs)
    {
        // The deadline uses JUCE's millisecond counter, so it does not depend on the wall clock.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

        while (count == 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return count > 0;
    }

    int count = 0;
};
} // namespace tesmar::updates::test
