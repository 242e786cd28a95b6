#include "updates/WatchdogTimer.h"

#include <chrono>
#include <memory>
#include <system_error>

namespace tesmar::updates
{
struct WatchdogTimer::StartRecord
{
    WatchdogTimer* owner;
    int timeoutMs;
    std::function<void()> callback;
};

WatchdogTimer::WatchdogTimer (int timeoutMs, std::function<void()> callback)
{
    auto record = std::make_unique<StartRecord> (StartRecord { this, timeoutMs, std::move (callback) });
    // On failure std::thread throws and the record dies with this scope.
    thread = std::thread (&WatchdogTimer::threadMain, record.get());
    record.release();
}

WatchdogTimer::~WatchdogTimer()
{
    stop();
}

void WatchdogTimer::stop()
{
    // Joining itself would never return; say so the way std::thread::join would.
    if (thread.joinable() && thread.get_id() == std::this_thread::get_id())
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            cancelled = true;
        }

        throw std::system_error (std::make_error_code (std::errc::resource_deadlock_would_occur));
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        cancelled = true;
    }

    condition.notify_one();

    if (thread.joinable())
        thread.join();
}

void WatchdogTimer::threadMain (StartRecord* rawRecord)
{
    const std::unique_ptr<StartRecord> record (rawRecord);
    auto& self = *record->owner;

    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock (self.mutex);

    auto deadline = Clock::now();

    if (record->timeoutMs > 0)
    {
        const auto wanted = std::chrono::duration_cast<Clock::duration> (std::chrono::milliseconds (record->timeoutMs));
        deadline = (Clock::time_point::max() - deadline > wanted) ? deadline + wanted : Clock::time_point::max();
    }

    constexpr long long longestWaitMs = 86400000;

    while (! self.cancelled)
    {
        const auto now = Clock::now();

        if (now >= deadline)
            break;

        // Round the remaining time up so that a wake-up never lands just short of the deadline.
        auto remaining = std::chrono::ceil<std::chrono::milliseconds> (deadline - now);

        if (remaining.count() > longestWaitMs)
            remaining = std::chrono::milliseconds (longestWaitMs);

        self.condition.wait_for (lock, remaining);
    }

    if (self.cancelled)
        return;

    lock.unlock();
    record->callback(); // an empty callback throws std::bad_function_call here
}
} // namespace tesmar::updates
