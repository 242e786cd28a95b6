#pragma once

#include "toolkit/SharedSettingsFile.h"
#include "updates/JobThread.h"
#include "updates/UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tesmar::updates
{
// The process-wide background update check. It asks the update endpoint at most
// once a day whether a newer version exists, keeps the answer in the toolkit's
// shared settings file and tells its listeners (on the message thread) when a
// check succeeded. Failures back off exponentially with jitter. The check is off
// while "checkForUpdates" is false or "TESMAR_NO_UPDATE_CHECK" exists.
//
// Public operations are for the message thread; the request runs on a worker at
// the lowest priority, bounded by a watchdog.
class Checker : public juce::ChangeBroadcaster
{
public:
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int requestTimeLimitMs = 12000;
    static constexpr int redirectsFollowed = 2;
    static constexpr int bodyLimitBytes = 16384;
    static constexpr juce::int64 checkIntervalMs = 86400000;
    static constexpr juce::int64 firstBackOffMs = 60000;
    static constexpr juce::int64 longestBackOffMs = 21600000;
    static constexpr int maxFailures = 16;

    // Clocks, jitter and the request limit; tests replace them to run the
    // schedule without waiting. Every function may be called on the worker.
    struct Hooks
    {
        std::function<juce::int64()> steadyNowMs;  // back-off clock; empty = steady clock
        std::function<juce::int64()> wallNowMs;    // once-a-day rule and checkedAt; empty = juce::Time
        std::function<int (int)> randomBelow;      // jitter, uniform in [0, n); empty = own juce::Random
        int requestLimitMs = requestTimeLimitMs; // watchdog
    };

    // The process's checker, made on first use.
    static std::shared_ptr<Checker> getShared();

    // Cancels a running request and joins its worker.
    ~Checker() override;

    // Sets what is sent with the query and loads the cached answer.
    void configure (const juce::String& product, const juce::String& currentVersion,
                    const juce::String& endpointUrl);

    // Reads the last successful answer for the configured product from the settings.
    void loadCachedResult();

    // Starts a background check when one is allowed and due; true when one started.
    bool startIfDue();

    // A copy of the last successful answer.
    UpdateInfo getResult() const;

    // Cancels the running request, if any. Safe from any thread.
    void cancel();

    // Records an attempt's outcome: success clears the back-off, failure extends it.
    // Called by the worker.
    void recordOutcome (bool ok);

    // The settings key of name for the configured product: "updates.<product>.<name>".
    juce::String settingsKey (const juce::String& name) const;

    void setHooks (Hooks newHooks);

    bool isRunning() const noexcept { return running.load(); }
    int getFailureCount() const;
    juce::int64 getNextAttemptAt() const;

    // Blocks until the current attempt, if any, has ended.
    void waitForWorker();

private:
    friend class JobThread;
    class ExitListener;

    Checker();

    static bool isAllowedByEnvironment();
    bool isAllowed();
    bool isDue();
    bool workerCancelled() const noexcept;
    juce::int64 nowMs() const;
    juce::int64 wallNowMs() const;
    void workerMain();
    bool run();

    juce::CriticalSection stateLock;
    juce::CriticalSection streamLock;

    juce::WebInputStream* currentStream = nullptr; // under streamLock: set and cleared by the worker, used by cancel()

    // Under stateLock: written by configure (message thread) and read by the worker.
    juce::String product;
    juce::String currentVersion;
    juce::String endpointUrl;
    const juce::String keyPrefix { "updates." };

    // Under stateLock: written by recordOutcome (worker, or startIfDue when no
    // worker could start), read by startIfDue.
    juce::int64 nextAttemptAt = 0;
    juce::int32 failures = 0;

    UpdateInfo cached; // under stateLock: written by the worker and loadCachedResult, read by anyone

    std::shared_ptr<drovel3::ui::detail::SharedSettingsFile> settings; // set once; its keys use the property set's own lock

    std::atomic<bool> running { false }; // set by startIfDue, cleared by the worker

    // The pointer is swapped by startIfDue (message thread) under streamLock, only
    // while no worker runs; the worker reads it without the lock.
    std::unique_ptr<JobThread> worker;

    Hooks hooks;          // under stateLock
    juce::Random jitter;  // under stateLock

    JUCE_DECLARE_NON_COPYABLE (Checker)
};
} // namespace tesmar::updates
