#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace tesmar::updates
{
class Checker;

// Holds one worker thread of the update checker.
class JobThread
{
public:
    explicit JobThread (juce::String threadName = "Tesmar update check");
    ~JobThread();

    // Launches the worker on checker; false if this job was started before.
    // Throws std::system_error when the thread cannot be made.
    bool start (Checker& checker);

    void join();

    // Gives the calling thread the lowest priority the platform offers.
    static void lowerCurrentThreadPriority();

    const juce::String name;

    // Set by Checker::cancel under its stream lock; read by the worker and its
    // stream listener without the lock.
    std::atomic<bool> cancelRequested { false };

    // Written and read by the thread that owns the job (start, join).
    bool started = false;

private:
    struct StartRecord
    {
        JobThread* job;
        Checker* checker;
    };

    static void threadMain (StartRecord record);

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (JobThread)
};
} // namespace tesmar::updates
