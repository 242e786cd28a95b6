/*
 * Tests the shared settings object: its storage options, true as the default for unset booleans,
 * writes that reach the file at once, booleans read as the integer value of the stored text, and
 * one object shared while anyone holds it. Each test builds a SettingsSandbox and uses its
 * getSettingsFile, readStored and writeSettings to inspect or seed the stored file. get() returns
 * a shared_ptr, and the object made after the last holder lets go reads the file again.
 */
#include "toolkit/SharedSettingsFile.h"

#include "tests/support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using drovel3::ui::detail::SharedSettingsFile;
using wendrel::test::SettingsSandbox;

TEST (SharedSettingsFile, StorageOptionsAreTheToolkitsOwn)
{
    const auto o = SharedSettingsFile::makeOptions();
    EXPECT_EQ (o.applicationName, "TesmarUI");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.folderName, "Tesmar Audio");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    // The options keep a 3000 ms save delay, yet the next test expects setBool to be on disk
    // before the object is released.
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

TEST (SharedSettingsFile, WithoutAFileEveryKeyReadsTrueAndNothingIsWritten)
{
    SettingsSandbox sandbox;
    auto settings = SharedSettingsFile::get();

    EXPECT_TRUE (settings->getBool ("showTooltips"));
    EXPECT_TRUE (settings->getBool ("checkForUpdates"));
    // "neverWritten" shows that the true default holds for any key, not only for known ones.
    EXPECT_TRUE (settings->getBool ("neverWritten"));

    settings.reset();
    // Reading alone never creates the file, even after the last holder releases the object.
    EXPECT_FALSE (sandbox.getSettingsFile().exists());
}

TEST (SharedSettingsFile, SetBoolWritesTheUserFileAtOnce)
{
    SettingsSandbox sandbox;
    auto settings = SharedSettingsFile::get();

    ASSERT_TRUE (settings->setBool (SharedSettingsFile::showTooltipsKey, false));

    // Saved before the object goes away: the value is on disk while it is held.
    ASSERT_TRUE (sandbox.getSettingsFile().existsAsFile());
    EXPECT_EQ (sandbox.readStored ("showTooltips"), "0");
    EXPECT_FALSE (settings->getBool ("showTooltips"));
    EXPECT_TRUE (settings->getBool ("checkForUpdates"));

    ASSERT_TRUE (settings->setBool ("checkForUpdates", true));
    EXPECT_EQ (sandbox.readStored ("checkForUpdates"), "1");

    ASSERT_TRUE (settings->setString ("updates.X.latest", "2.0"));
    EXPECT_EQ (sandbox.readStored ("updates.X.latest"), "2.0");
    EXPECT_EQ (settings->getString ("updates.X.latest"), "2.0");
    // The second argument is what getString returns for a key that is not stored.
    EXPECT_EQ (settings->getString ("updates.X.page", "none"), "none");
}

TEST (SharedSettingsFile, BoolIsTheIntegerReadingOfTheStoredText)
{
    struct Case { const char* stored; bool expected; };
    // Nonzero integers read true ("2", "-1"). Text with no leading number reads as 0 and so false
    // ("abc", "", "true"). Leading space is skipped, so " 7" reads 7 and true.
    const Case cases[] = {
        { "0", false }, { "1", true }, { "2", true }, { "-1", true },
        { "abc", false }, { "", false }, { "true", false }, { " 7", true },
    };

    for (const auto& c : cases)
    {
        // A fresh sandbox per case, so no case sees another case's file or object.
        SettingsSandbox sandbox;
        sandbox.writeSettings ({ { "checkForUpdates", c.stored } });
        auto settings = SharedSettingsFile::get();
        EXPECT_EQ (settings->getBool ("checkForUpdates"), c.expected) << "stored \"" << c.stored << "\"";
        EXPECT_TRUE (settings->getBool ("showTooltips"));
    }
}

TEST (SharedSettingsFile, OneObjectWhileHeldAndAFreshOneThatRereadsTheFileAfter)
{
    SettingsSandbox sandbox;
    auto first = SharedSettingsFile::get();
    auto second = SharedSettingsFile::get();
    ASSERT_EQ (first.get(), second.get());

    EXPECT_TRUE (first->getBool ("showTooltips")); // opens the file (none yet)
    sandbox.writeSettings ({ { "showTooltips", "0" } });
    // An object that is already open keeps what it read, so a later change on disk is not seen.
    EXPECT_TRUE (second->getBool ("showTooltips")) << "an open file is not read again";

    const std::weak_ptr<SharedSettingsFile> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired());
    second.reset();
    EXPECT_TRUE (watch.expired()) << "destroyed when the last holder lets go";

    auto fresh = SharedSettingsFile::get();
    // The new object reads the file again and sees the "0" written while the first one was held.
    EXPECT_FALSE (fresh->getBool ("showTooltips"));
}

TEST (SharedSettingsFile, ASettingWrittenByOneHolderIsSeenByTheNextObject)
{
    SettingsSandbox sandbox;
    // Each get() here is a temporary released at the end of its statement, so every line works on
    // a new object that must read what the previous one wrote.
    SharedSettingsFile::get()->setBool ("showTooltips", false);
    EXPECT_FALSE (SharedSettingsFile::get()->getBool ("showTooltips"));
    SharedSettingsFile::get()->setBool ("showTooltips", true);
    EXPECT_TRUE (SharedSettingsFile::get()->getBool ("showTooltips"));
}

TEST (SharedSettingsFile, ThreadsRacingToGetItShareOneObject)
{
    SettingsSandbox sandbox;
    constexpr int numThreads = 8;
    std::vector<std::shared_ptr<SharedSettingsFile>> got (numThreads);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
    {
        threads.emplace_back ([&, i]
        {
            ready.fetch_add (1);
            // Spins until all eight threads have started, so their get() calls race as closely as
            // possible.
            while (ready.load() < numThreads) {}
            got[static_cast<size_t> (i)] = SharedSettingsFile::get();
            // Reads and writes from several threads go through JUCE's property lock.
            got[static_cast<size_t> (i)]->setString ("updates.T.n" + juce::String (i), juce::String (i));
            juce::ignoreUnused (got[static_cast<size_t> (i)]->getBool ("showTooltips"));
        });
    }

    for (auto& t : threads)
        t.join();

    for (const auto& p : got)
        EXPECT_EQ (p.get(), got.front().get());

    // Each thread's own key, "updates.T.n0" to "updates.T.n7", must be in the file, so no write
    // was lost.
    for (int i = 0; i < numThreads; ++i)
        EXPECT_EQ (sandbox.readStored ("updates.T.n" + juce::String (i)), juce::String (i));
}
} // namespace
