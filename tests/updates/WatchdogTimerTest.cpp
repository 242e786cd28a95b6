#include "updates/WatchdogTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace
{
using tesmar::updates::WatchdogTimer;
using Clock = std::chrono::steady_clock;

long long msSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

// Generous bound for "it happened", never a measure of speed.
constexpr auto eventually = std::chrono::seconds (10);

TEST (WatchdogTimer, ANonPositiveTimeOutFiresAtOnce)
{
    for (const int timeoutMs : { 0, -1, -12000 })
    {
        std::promise<void> fired;
        WatchdogTimer watchdog (timeoutMs, [&] { fired.set_value(); });
        EXPECT_EQ (fired.get_future().wait_for (eventually), std::future_status::ready) << timeoutMs;
        watchdog.stop();
    }
}

TEST (WatchdogTimer, StopBeforeTheDeadlineInterruptsTheWaitAndNeverFires)
{
    std::atomic<int> calls { 0 };
    const auto start = Clock::now();

    {
        WatchdogTimer watchdog (12000, [&] { ++calls; });
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        watchdog.stop();
        // Half the time-out: the join came from the interrupted wait, not the deadline.
        EXPECT_LT (msSince (start), 6000);
    }

    EXPECT_EQ (calls.load(), 0);
}

TEST (WatchdogTimer, FiresOnceAfterTheTimeOutAndALaterStopOnlyJoins)
{
    std::atomic<int> calls { 0 };
    std::promise<long long> firedAfter;
    const auto start = Clock::now();

    WatchdogTimer watchdog (50, [&]
    {
        if (++calls == 1)
            firedAfter.set_value (msSince (start));
    });

    auto future = firedAfter.get_future();
    ASSERT_EQ (future.wait_for (eventually), std::future_status::ready);
    EXPECT_GE (future.get(), 50);

    watchdog.stop();
    watchdog.stop(); // a second stop does nothing more
    EXPECT_EQ (calls.load(), 1);
}

TEST (WatchdogTimer, DestructorStopsAndJoins)
{
    std::atomic<int> calls { 0 };
    const auto start = Clock::now();
    {
        WatchdogTimer watchdog (12000, [&] { ++calls; });
    }
    EXPECT_LT (msSince (start), 6000);
    EXPECT_EQ (calls.load(), 0);
}

TEST (WatchdogTimer, StopFromTheWatchdogThreadItselfFailsInsteadOfDeadlocking)
{
    std::promise<std::error_code> result;
    std::unique_ptr<WatchdogTimer> watchdog;
    std::promise<void> constructed;
    auto constructedFuture = constructed.get_future().share();

    watchdog = std::make_unique<WatchdogTimer> (0, [&]
    {
        constructedFuture.wait();

        try
        {
            watchdog->stop();
            result.set_value ({});
        }
        catch (const std::system_error& e)
        {
            result.set_value (e.code());
        }
    });

    constructed.set_value();
    auto future = result.get_future();
    ASSERT_EQ (future.wait_for (eventually), std::future_status::ready);
    EXPECT_EQ (future.get(), std::errc::resource_deadlock_would_occur);
    watchdog.reset(); // joins normally from the owner's thread
}

TEST (WatchdogTimer, StopRacingTheDeadlineNeverLetsTheCallbackRunAfterItReturns)
{
    int ran = 0;
    for (int i = 0; i < 200; ++i)
    {
        std::atomic<bool> stopped { false };
        std::atomic<bool> ranAfterStop { false };
        std::atomic<bool> called { false };
        {
            WatchdogTimer watchdog (i % 3, [&]
            {
                called = true;
                // A slow callback: a stop() that did not wait for it would return mid-run.
                std::this_thread::sleep_for (std::chrono::microseconds (300));
                if (stopped.load())
                    ranAfterStop = true;
            });
            std::this_thread::sleep_for (std::chrono::microseconds ((i * 37) % 2500));
            watchdog.stop();
            stopped = true;
        } // the destructor joins: anything the thread still does happens before this line
        EXPECT_FALSE (ranAfterStop.load()) << "round " << i;
        ran += called.load() ? 1 : 0;
    }
    // Both sides of the race were seen: callbacks that ran before stop() and stops that came first.
    EXPECT_GT (ran, 0);
    EXPECT_LT (ran, 200);
}
} // namespace
