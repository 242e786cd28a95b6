/*
 * Runs one update-check worker per JobThread. start launches a std::thread only once and hands it
 * a record with the checker, and that thread passes control to Checker::workerMain. join and the
 * destructor wait for the thread. lowerCurrentThreadPriority drops whichever thread calls it to
 * the platform's lowest priority.
 */
#include "updates/JobThread.h"

#include "updates/Checker.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/resource.h>
 #if JUCE_LINUX || JUCE_BSD
  #include <sys/syscall.h>
  #include <unistd.h>
 #endif
 #include <pthread.h>
#endif

namespace tesmar::updates
{
// The check is housekeeping: it must never compete with audio or the UI.
void JobThread::lowerCurrentThreadPriority()
{
   #if JUCE_WINDOWS
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_LOWEST);
   #elif JUCE_LINUX
    // On Linux the nice value is per thread.
    setpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid)), 19);
   #else
    sched_param param {};
    int policy = 0;

    // Only when the current policy can be read; that policy's minimum priority is then applied,
    // and the policy itself is kept.
    if (pthread_getschedparam (pthread_self(), &policy, &param) == 0)
    {
        param.sched_priority = sched_get_priority_min (policy);
        pthread_setschedparam (pthread_self(), policy, &param);
    }
   #endif
}

JobThread::JobThread (juce::String threadName)
    : name (std::move (threadName))
{
}

JobThread::~JobThread()
{
    // A std::thread that is still joinable when it is destroyed calls std::terminate, so the
    // destructor waits for the worker first.
    join();
}

bool JobThread::start (Checker& checker)
{
    if (started)
        return false;

    started = true;
    // The record is passed by value, so the new thread has its own copy of both pointers.
    thread = std::thread (&JobThread::threadMain, StartRecord { this, &checker });
    return true;
}

void JobThread::join()
{
    if (thread.joinable())
        thread.join();
}

void JobThread::threadMain (StartRecord record)
{
    juce::ignoreUnused (record.job);
    record.checker->workerMain();
}
} // namespace tesmar::updates
