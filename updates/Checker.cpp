/*
 * Runs a rate-limited, cancellable update check on a worker thread. startIfDue() checks the
 * environment variable, the shared checkForUpdates setting and the timing, then hands the checker
 * to a JobThread; workerMain() is the worker's body. run() builds the query URL, reads a capped
 * amount of the reply, parses it, and stores the result in cached and in the shared settings
 * before broadcasting a change. stateLock guards configuration, cache, hooks and back-off;
 * streamLock guards the worker pointer and the stream in flight, so that cancel() can abort a
 * transfer from another thread.
 */
#include "updates/Checker.h"

#include "updates/WatchdogTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tesmar::updates
{
// Aborts a transfer once the worker has been cancelled.
class Checker::ExitListener : public juce::WebInputStream::Listener
{
public:
    explicit ExitListener (Checker& c) : checker (c) {}

    bool postDataSendProgress (juce::WebInputStream&, int, int) override
    {
        // Returning false stops the send once cancel() has been requested.
        return ! checker.workerCancelled();
    }

private:
    Checker& checker;
};

namespace
{
    juce::SpinLock sharedLock;
    std::weak_ptr<Checker> sharedChecker; // under sharedLock

    // Keeps the request visible to cancel() exactly while it is in use.
    class StreamRegistration
    {
    public:
        StreamRegistration (juce::CriticalSection& l, juce::WebInputStream*& s, juce::WebInputStream& stream)
            : lock (l), slot (s)
        {
            // Set and cleared under streamLock, so cancel() sees either null or a stream that is
            // still alive.
            const juce::ScopedLock sl (lock);
            slot = &stream;
        }

        ~StreamRegistration() { clear(); }

        void clear()
        {
            const juce::ScopedLock sl (lock);
            slot = nullptr;
        }

    private:
        juce::CriticalSection& lock;
        juce::WebInputStream*& slot;

        JUCE_DECLARE_NON_COPYABLE (StreamRegistration)
    };
} // namespace

std::shared_ptr<Checker> Checker::getShared()
{
    const juce::SpinLock::ScopedLockType sl (sharedLock);

    // One checker per process while anyone holds it; a new one is made after the last holder lets
    // go.
    if (auto existing = sharedChecker.lock())
        return existing;

    std::shared_ptr<Checker> made (new Checker());
    sharedChecker = made;
    return made;
}

Checker::Checker()
    : settings (drovel3::ui::detail::SharedSettingsFile::get())
{
}

Checker::~Checker()
{
    // Cancel first and then join, so the worker never outlives the checker it uses.
    cancel();

    if (worker != nullptr)
        worker->join();

    worker.reset();
    settings.reset();
}

void Checker::configure (const juce::String& newProduct, const juce::String& newVersion,
                         const juce::String& newEndpointUrl)
{
    const juce::ScopedLock sl (stateLock);
    product = newProduct;
    currentVersion = newVersion;
    endpointUrl = newEndpointUrl;
    // stateLock is re-entrant, so loadCachedResult and settingsKey may take it again while it is
    // held here.
    loadCachedResult();
}

juce::String Checker::settingsKey (const juce::String& name) const
{
    const juce::ScopedLock sl (stateLock);
    return keyPrefix + product + "." + name;
}

void Checker::loadCachedResult()
{
    const juce::ScopedLock sl (stateLock);
    UpdateInfo info { product, currentVersion, {}, {}, {}, 0 };

    if (settings != nullptr && settings->getUserSettings() != nullptr)
    {
        info.latest = settings->getString (settingsKey ("latest"));
        info.page = settings->getString (settingsKey ("page"));
        info.download = settings->getString (settingsKey ("download"));
        // checkedAt is stored as text; when it is missing, "0" gives 0, which isDue treats as
        // never checked.
        info.checkedAt = settings->getString (settingsKey ("checkedAt"), "0").getLargeIntValue();
    }

    cached = info;
}

UpdateInfo Checker::getResult() const
{
    const juce::ScopedLock sl (stateLock);
    return cached;
}

void Checker::setHooks (Hooks newHooks)
{
    const juce::ScopedLock sl (stateLock);
    hooks = std::move (newHooks);
}

int Checker::getFailureCount() const
{
    const juce::ScopedLock sl (stateLock);
    return failures;
}

juce::int64 Checker::getNextAttemptAt() const
{
    const juce::ScopedLock sl (stateLock);
    return nextAttemptAt;
}

juce::int64 Checker::nowMs() const
{
    const juce::ScopedLock sl (stateLock);

    if (hooks.steadyNowMs)
        return hooks.steadyNowMs();

    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

juce::int64 Checker::wallNowMs() const
{
    const juce::ScopedLock sl (stateLock);
    return hooks.wallNowMs ? hooks.wallNowMs() : juce::Time::currentTimeMillis();
}

bool Checker::isAllowedByEnvironment()
{
    // Present with any value, even empty, switches the check off.
    return std::getenv ("TESMAR_NO_UPDATE_CHECK") == nullptr;
}

bool Checker::isAllowed()
{
    if (! isAllowedByEnvironment())
        return false;

    // Without a settings object the check stays allowed.
    return settings == nullptr
        || settings->getBool (drovel3::ui::detail::SharedSettingsFile::checkForUpdatesKey);
}

bool Checker::isDue()
{
    const juce::ScopedLock sl (stateLock);

    if (product.isEmpty() || currentVersion.isEmpty())
        return false;

    // A successful check less than checkIntervalMs ago in wall time blocks the check whatever the
    // back-off says.
    if (cached.checkedAt > 0 && wallNowMs() - cached.checkedAt < checkIntervalMs)
        return false;

    // A value of 0 means no back-off is pending; back-off uses the steady clock, so changing the
    // wall clock does not shorten it.
    return nextAttemptAt <= 0 || nowMs() >= nextAttemptAt;
}

bool Checker::startIfDue()
{
    if (! isAllowed() || running.load())
        return false;

    if (! isDue())
        return false;

    try
    {
        // Joins the previous worker before replacing it; running is false here, so that worker has
        // finished or is finishing.
        if (worker != nullptr)
            worker->join();

        auto next = std::make_unique<JobThread> ("Tesmar update check");
        std::unique_ptr<JobThread> previous;

        {
            // Swapped under streamLock so that cancel() never sees a half-replaced worker.
            const juce::ScopedLock sl (streamLock);
            previous = std::exchange (worker, std::move (next));
        }

        previous.reset();

        // Set before start, so a second startIfDue returns early.
        running = true;

        if (worker->start (*this))
            return true;
    }
    catch (...)
    {
    }

    // A failed start counts as a failure, so retries back off as well.
    running = false;
    recordOutcome (false);
    return false;
}

void Checker::waitForWorker()
{
    if (worker != nullptr)
        worker->join();
}

void Checker::cancel()
{
    const juce::ScopedLock sl (streamLock);

    // Only the first cancel of a worker acts.
    if (worker == nullptr || worker->cancelRequested.load())
        return;

    if (currentStream != nullptr)
        currentStream->cancel();

    worker->cancelRequested = true;
}

bool Checker::workerCancelled() const noexcept
{
    return worker != nullptr && worker->cancelRequested.load();
}

void Checker::recordOutcome (bool ok)
{
    const juce::ScopedLock sl (stateLock);

    if (ok)
    {
        failures = 0;
        nextAttemptAt = 0;
        return;
    }

    const int k = failures;
    failures = std::min (k + 1, maxFailures);
    // With k earlier failures the delay is firstBackOffMs doubled k times, with at most 9
    // doublings, capped at longestBackOffMs; the third failure (k = 2) waits 4 × firstBackOffMs
    // plus jitter.
    const auto delay = std::min (firstBackOffMs << std::min (k, 9), longestBackOffMs);
    // The +1 keeps the bound at 1 or more, so the jitter lies between 0 and delay/4.
    const auto bound = static_cast<int> (delay / 4 + 1);
    const auto extra = hooks.randomBelow ? hooks.randomBelow (bound) : jitter.nextInt (bound);
    nextAttemptAt = nowMs() + delay + extra;
}

void Checker::workerMain()
{
    JobThread::lowerCurrentThreadPriority();

    bool ok = false;

    try
    {
        ok = run();
    }
    catch (...)
    {
        ok = false;
    }

    try
    {
        recordOutcome (ok);
    }
    catch (...)
    {
    }

    // Cleared last, so that a new start cannot overlap the recordOutcome above.
    running = false;
}

bool Checker::run()
{
    juce::String productSent, versionSent, address;
    int limitMs = 0;

    {
        // Copied under the lock, so that a configure() during the request cannot change what is
        // sent.
        const juce::ScopedLock sl (stateLock);
        productSent = product;
        versionSent = currentVersion;
        address = endpointUrl;
        limitMs = hooks.requestLimitMs;
    }

    const auto platformWord = getPlatformWord();
    const auto url = juce::URL (address)
                         .withParameter ("product", productSent)
                         .withParameter ("platform", platformWord)
                         .withParameter ("version", versionSent);

    auto stream = std::make_unique<juce::WebInputStream> (url, false);
    stream->withExtraHeaders ("Accept: application/json")
        .withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (redirectsFollowed);

    // Published before connect, so that a cancel() from the watchdog or another thread can abort
    // the connection.
    StreamRegistration registration (streamLock, currentStream, *stream);
    juce::String body;
    bool ok = false;

    {
        // Calls cancel() after limitMs and is stopped before this scope ends.
        WatchdogTimer watchdog (limitMs, [this] { cancel(); });

        if (! workerCancelled())
        {
            ExitListener listener (*this);

            if (stream->connect (&listener) && stream->getStatusCode() == 200)
            {
                juce::MemoryOutputStream data;
                char block[1024];

                // Checked before each 1024-byte read, so the body can exceed bodyLimitBytes by up
                // to 1023 bytes.
                while (data.getDataSize() < static_cast<size_t> (bodyLimitBytes))
                {
                    const auto got = stream->read (block, static_cast<int> (sizeof (block)));

                    if (got <= 0)
                        break;

                    data.write (block, static_cast<size_t> (got));

                    if (workerCancelled())
                        break;
                }

                body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()),
                                               static_cast<int> (data.getDataSize()));
                ok = ! workerCancelled() && body.isNotEmpty();
            }
        }

        watchdog.stop();
    }

    // Cleared before the stream is freed, so that cancel() never touches a deleted stream.
    registration.clear();
    stream.reset();

    if (workerCancelled() || ! ok)
        return false;

    auto info = UpdateInfo::fromReply (body, productSent, versionSent);

    // No version in the reply means no usable result; the cache is left alone and the attempt
    // counts as a failure.
    if (info.latest.isEmpty())
        return false;

    info.checkedAt = wallNowMs();

    {
        const juce::ScopedLock sl (stateLock);
        cached = info;
    }

    // Built from the product the request was sent for, not from the product as configured now.
    const auto keyOf = [&] (const char* name) { return keyPrefix + productSent + "." + name; };
    settings->setString (keyOf ("latest"), info.latest);
    settings->setString (keyOf ("page"), info.page);
    settings->setString (keyOf ("download"), info.download);
    settings->setString (keyOf ("checkedAt"), juce::String (info.checkedAt));

    // Listeners are told only after both the cache and the settings hold the new result.
    sendChangeMessage();
    return true;
}
} // namespace tesmar::updates
