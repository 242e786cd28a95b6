/*
 * Keeps at most one settings object alive in the process, through a weak pointer guarded by a spin
 * flag, and sends every key read and write through the lazily opened user settings file. get()
 * holds the flag while it checks and stores the weak pointer, so two threads can never each build
 * an instance.
 */
#include "toolkit/SharedSettingsFile.h"

#include <atomic>
#include <thread>

namespace drovel3::ui::detail
{
namespace
{
    // Guards the process-wide weak pointer: 0 free, 1 taken.
    std::atomic<int> instanceFlag { 0 };
    // Owns nothing: once the last shared_ptr is released, lock() yields null and the next get()
    // builds a fresh object.
    std::weak_ptr<SharedSettingsFile> instance;

    bool tryTake()
    {
        int expected = 0;
        // Acquire pairs with the release in releaseInstanceLock, so the pointer stored by the
        // previous holder is visible here; expected is reset on each call because a failed
        // exchange overwrites it with 1.
        return instanceFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }

    // One try, twenty busy tries, then a try after each yield of the time slice.
    void takeInstanceLock()
    {
        if (tryTake())
            return;

        for (int i = 0; i < 20; ++i)
            if (tryTake())
                return;

        while (! tryTake())
            std::this_thread::yield();
    }

    void releaseInstanceLock()
    {
        instanceFlag.store (0, std::memory_order_release);
    }
} // namespace

std::shared_ptr<SharedSettingsFile> SharedSettingsFile::get()
{
    takeInstanceLock();
    auto existing = instance.lock();

    if (existing != nullptr)
    {
        releaseInstanceLock();
        return existing;
    }

    std::shared_ptr<SharedSettingsFile> made;

    try
    {
        made.reset (new SharedSettingsFile());
        instance = made;
    }
    catch (...)
    {
        // The flag must be released before rethrowing, or every later get() would spin forever.
        releaseInstanceLock();
        throw;
    }

    releaseInstanceLock();
    return made;
}

juce::PropertiesFile::Options SharedSettingsFile::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TesmarUI";
    options.filenameSuffix = ".settings";
    options.folderName = "Tesmar Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

SharedSettingsFile::SharedSettingsFile()
{
    // Only records the options; no file is opened until getUserSettings().
    properties.setStorageParameters (makeOptions());
}

SharedSettingsFile::~SharedSettingsFile() = default;

juce::PropertiesFile* SharedSettingsFile::getUserSettings()
{
    // Serialises JUCE's lazy open so that two threads cannot open the file at the same moment.
    const std::lock_guard<std::mutex> lock (openLock);
    return properties.getUserSettings();
}

bool SharedSettingsFile::getBool (const juce::String& key)
{
    auto* user = getUserSettings();

    if (user == nullptr)
        return true;

    // A key missing here is looked up in the all-users fallback, then defaults to true.
    return user->getIntValue (key, 1) != 0;
}

bool SharedSettingsFile::setBool (const juce::String& key, bool value)
{
    auto* user = getUserSettings();

    if (user == nullptr)
        return false;

    user->setValue (key, value);
    // Writes now rather than waiting for the delayed save set in makeOptions.
    user->saveIfNeeded();
    return true;
}

juce::String SharedSettingsFile::getString (const juce::String& key, const juce::String& defaultValue)
{
    auto* user = getUserSettings();

    if (user == nullptr)
        return defaultValue;

    return user->getValue (key, defaultValue);
}

bool SharedSettingsFile::setString (const juce::String& key, const juce::String& value)
{
    auto* user = getUserSettings();

    if (user == nullptr)
        return false;

    user->setValue (key, value);
    user->saveIfNeeded();
    return true;
}
} // namespace drovel3::ui::detail
