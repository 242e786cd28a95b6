#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tesmar::updates
{
// Runs a callback once, timeoutMs after construction, on a thread of its own,
// unless stop() comes first. The callback never runs after stop() has returned.
// The callback runs without the internal mutex held; the owner must not hold a
// lock the callback needs while it calls stop().
class WatchdogTimer
{
public:
    // Starts the thread at once; throws std::system_error when it cannot be made.
    WatchdogTimer (int timeoutMs, std::function<void()> callback);

    // Stops and joins.
    ~WatchdogTimer();

    // Wakes and joins the thread. From the watchdog thread itself this throws
    // std::system_error (resource_deadlock_would_occur); a second call does nothing.
    void stop();

private:
    struct StartRecord;
    static void threadMain (StartRecord* record);

    std::mutex mutex;
    std::condition_variable condition;
    bool cancelled = false; // written by stop() under mutex, read by the watchdog thread under mutex
    std::thread thread;

    WatchdogTimer (const WatchdogTimer&) = delete;
    WatchdogTimer& operator= (const WatchdogTimer&) = delete;
};
} // namespace tesmar::updates
