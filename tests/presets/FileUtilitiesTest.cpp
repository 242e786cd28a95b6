/*
 * Tests the preset file helpers in tesmar::files: the folder-name rule, environment lookup, the
 * default preset folders, temporary files and atomic replacement. Fault tests fork and exec the
 * separate helper binary, which can drop to another user or run under a file-size limit. Each
 * fault test then checks that the old preset is still intact and that no temporary file is left in
 * the folder. ScopedEnv restores every environment variable it touches, so each loop case starts
 * from exactly the values it sets. Tests that need root, another user or mount rights skip
 * themselves when those are not available.
 */
#include "presets/FileUtilities.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
namespace files = tesmar::files;
using presettest::fileNamesIn;
using presettest::readFile;
using presettest::TempFolder;
using presettest::writeFile;

// User and group id the child process switches to in startHelper when asOtherUser is set.
constexpr uid_t nobodyId = 65534;

// Sets or clears environment variables for one test and puts them back after it.
class ScopedEnv
{
public:
    // The old value is saved before anything changes, so the destructor can tell a variable that
    // was unset (empty optional) from one that was set to an empty string. Passing nullopt unsets
    // the variable for the test.
    ScopedEnv (const char* name, std::optional<std::string> value) : key (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    // Puts back the saved text, or unsets the variable when it did not exist at construction.
    ~ScopedEnv()
    {
        if (previous)
            ::setenv (key.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (key.c_str());
    }

private:
    // A copy of the name, so the destructor does not depend on the caller's pointer still being
    // valid.
    std::string key;
    // Empty when the variable was unset at construction.
    std::optional<std::string> previous;
};

// Default options run the helper as the current user with no file-size limit.
struct HelperOptions
{
    bool asOtherUser = false;
    // RLIM_INFINITY means startHelper sets no limit in the child.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Starts the helper without waiting for it and returns the child's pid; the caller must waitpid
// it. The helper path from TESMAR_ATOMIC_WRITE_HELPER goes first in argv, followed by the given
// arguments.
pid_t startHelper (const std::vector<std::string>& args, const HelperOptions& options)
{
    std::vector<std::string> all { TESMAR_ATOMIC_WRITE_HELPER };
    all.insert (all.end(), args.begin(), args.end());
    // argv holds pointers into the strings in all, so all must stay alive until execv; both live
    // on in the child until the exec.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    // execv needs a null pointer to end the argument list.
    argv.push_back (nullptr);

    const auto pid = ::fork();

    // Only the child runs this block: it applies the options and then replaces itself with the
    // helper.
    if (pid == 0)
    {
        if (options.fileSizeLimit != RLIM_INFINITY)
        {
            // Soft and hard limits are set to the same value, so the helper cannot raise its own
            // limit.
            const rlimit limit { options.fileSizeLimit, options.fileSizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            ::signal (SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        }

        // Privileges are dropped only when running as root. Supplementary groups are cleared first
        // and setuid comes last, because after setuid the process can no longer change its groups.
        // Exit code 3 marks a failed drop. A non-root caller runs the helper unchanged.
        if (options.asOtherUser && ::getuid() == 0
            && (::setgroups (0, nullptr) != 0 || ::setgid (nobodyId) != 0 || ::setuid (nobodyId) != 0))
            ::_exit (3);

        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    // In the parent this is the child's pid; on fork failure it is -1.
    return pid;
}

// Blocks until the helper ends. Returns its exit code, or -1 when a signal ended it.
int runHelper (const std::vector<std::string>& args, const HelperOptions& options = {})
{
    const auto pid = startHelper (args, options);
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// The helper answers 2 to no arguments; anything else means it could not start
// as the other user (for example a build folder that user cannot reach).
bool helperRunsAsOtherUser()
{
    // {true} sets asOtherUser. An empty argument list makes the helper return 2, which it only
    // does if it actually started.
    return runHelper ({}, { true }) == 2;
}

TEST (FileUtilities, PresetFolderCandidatesFollowTheFolderNameRule)
{
    // 120 characters is the longest accepted name and 121 is refused. A trailing space or dot,
    // control characters, slashes, backslashes and the characters : | ? " are all refused, while a
    // leading dot and UTF-8 text pass. An accepted name yields one folder: base + "/Tesmar
    // Audio/Presets/" + name.
    const std::pair<std::string, bool> cases[] = {
        { "Wendrel De-Esser", true },
        { std::string (120, 'w'), true },
        { std::string (121, 'w'), false },
        { "W\xC3\xA9ndrel", true },
        { "", false }, { ".", false }, { "..", false },
        { "Name ", false }, { "Name.", false }, { "Na:me", false }, { "Na/me", false }, { "Na\\me", false },
        { "Na\tme", false }, { "Na\x7Fme", false }, { "a|b", false }, { "a?b", false }, { "\"a\"", false },
        { ".hidden", true },
    };

    for (const auto& [name, accepted] : cases)
    {
        const auto folders = files::presetFolderCandidates ("/home/u/.local/share", name);
        if (accepted)
            EXPECT_EQ (folders, std::vector<std::string> { "/home/u/.local/share/Tesmar Audio/Presets/" + name }) << name;
        else
            EXPECT_TRUE (folders.empty()) << name;
    }

    // An empty base folder yields no candidates, even for a valid name.
    EXPECT_TRUE (files::presetFolderCandidates ("", "Wendrel De-Esser").empty());
}

TEST (FileUtilities, EnvironmentVariablesAsUtf8)
{
    // "TESMAR_TEST_" is 12 characters, so 12 + 115 = 127; the lookup below adds 3 more characters
    // and must still find the variable.
    const std::string longName = "TESMAR_TEST_" + std::string (115, 'L'); // 127 characters
    const ScopedEnv set ("TESMAR_TEST_VALUE", "Caf\xC3\xA9");
    const ScopedEnv empty ("TESMAR_TEST_EMPTY", "");
    const ScopedEnv unset ("TESMAR_TEST_UNSET", std::nullopt);
    const ScopedEnv invalid ("TESMAR_TEST_INVALID", "bad\xFF");
    const ScopedEnv longOne (longName.c_str(), "long");

    EXPECT_EQ (files::getEnvUtf8 ("TESMAR_TEST_VALUE"), "Caf\xC3\xA9");
    EXPECT_EQ (files::getEnvUtf8 ("TESMAR_TEST_EMPTY"), "");
    EXPECT_EQ (files::getEnvUtf8 ("TESMAR_TEST_UNSET"), "");
    // A value that is not valid UTF-8 reads as empty, the same as an unset variable.
    EXPECT_EQ (files::getEnvUtf8 ("TESMAR_TEST_INVALID"), "");
    EXPECT_EQ (files::getEnvUtf8 (longName + "XYZ"), "long"); // only 127 characters are used
    // A name containing '=' yields an empty result.
    EXPECT_EQ (files::getEnvUtf8 ("A=B"), "");
}

TEST (FileUtilities, DefaultPresetFolders)
{
    const std::string product = "Wendrel De-Esser";
    const std::string tail = "/Tesmar Audio/Presets/Wendrel De-Esser";
    struct Case
    {
        std::optional<std::string> appData, xdg, home;
        std::vector<std::string> expected;
    };
    // Order of preference: an absolute APPDATA, then an absolute XDG_DATA_HOME, then HOME +
    // "/.local/share". Relative paths, backslash paths and paths starting with "~" are skipped,
    // and trailing slashes are dropped. With nothing usable the list is empty.
    const Case cases[] = {
        { "/c/AppData", "/x", "/h", { "/c/AppData" + tail } },
        { "", "/x/data", "/h", { "/x/data" + tail } },
        { "AppData/Roaming", "/x/data", "/h", { "/x/data" + tail } },              // relative: ignored
        { "C:\\Users\\u\\AppData\\Roaming", "/x/data", "/h", { "/x/data" + tail } }, // Windows-style: ignored
        { "~/AppData", std::nullopt, "/h", { "/h/.local/share" + tail } },
        { std::nullopt, "/x/data/", "/h", { "/x/data" + tail } },
        { std::nullopt, "relative", "/h", { "/h/.local/share" + tail } },
        { std::nullopt, std::nullopt, "/home/u/", { "/home/u/.local/share" + tail } },
        { std::nullopt, "", "", {} },
        { std::nullopt, std::nullopt, std::nullopt, {} },
    };

    for (const auto& c : cases)
    {
        // Every case sets or unsets all three variables, so nothing leaks in from the shell or the
        // previous case; all three are restored at the end of each iteration.
        const ScopedEnv appData ("APPDATA", c.appData);
        const ScopedEnv xdg ("XDG_DATA_HOME", c.xdg);
        const ScopedEnv home ("HOME", c.home);
        EXPECT_EQ (files::defaultPresetFolders (product), c.expected);
    }

    const ScopedEnv appData ("APPDATA", "/c/AppData");
    // An invalid product name yields no folders even though APPDATA is usable.
    EXPECT_TRUE (files::defaultPresetFolders ("Bad:Name").empty());
}

TEST (FileUtilities, TempFileNamesAreExclusiveAndCounted)
{
    const TempFolder folder;
    const auto target = folder / "Soft.tspreset";
    const auto pid = std::to_string (::getpid());
    // Temporary names are the target's file name, the suffix, "-", the pid, "-" and a counter
    // value taken from detail::tempFileCounter.
    const auto nameFor = [&] (std::uint64_t counter)
    { return "Soft.tspreset.tmp-" + pid + "-" + std::to_string (counter); };

    {
        // The shared counter is read before the call so the expected name is known; this requires
        // that nothing else creates a temporary file at the same time.
        const auto first = files::detail::tempFileCounter.load();
        auto temp = files::createTempFile (target, ".tmp");
        ASSERT_FALSE (temp.path.empty());
        EXPECT_GE (temp.handle, 0);
        EXPECT_EQ (temp.path, folder / nameFor (first));

        struct stat info {};
        ASSERT_EQ (::stat (temp.path.c_str(), &info), 0);
        // The umask can only be read by setting it, so it is set to 0 and then restored. The
        // expected mode is 0644 minus the umask bits: umask 022 gives 0644, and umask 077 gives
        // 0600.
        const auto mask = ::umask (0);
        ::umask (mask);
        EXPECT_EQ (info.st_mode & 0777u, 0644u & ~static_cast<unsigned> (mask));
    }
    EXPECT_TRUE (fileNamesIn (folder.path()).empty()) << "the destructor deletes the file";

    // 63 names taken: the 64th attempt succeeds.
    auto next = files::detail::tempFileCounter.load();
    // Names next to next + 62 already exist, so the first 63 attempts clash; each clash uses up
    // one counter value, and the 64th attempt takes next + 63.
    for (std::uint64_t i = 0; i < 63; ++i)
        writeFile (folder / nameFor (next + i), "taken");
    {
        auto temp = files::createTempFile (target, ".tmp");
        EXPECT_EQ (temp.path, folder / nameFor (next + 63));
    }

    // 64 names taken: it gives up.
    next = files::detail::tempFileCounter.load();
    // With all 64 names taken, createTempFile stops after 64 attempts and returns an empty path
    // with handle -1. The counter has moved by exactly 64, and the existing files keep their
    // contents.
    for (std::uint64_t i = 0; i < 64; ++i)
        writeFile (folder / nameFor (next + i), "taken");
    {
        auto temp = files::createTempFile (target, ".tmp");
        EXPECT_TRUE (temp.path.empty());
        EXPECT_EQ (temp.handle, -1);
    }
    EXPECT_EQ (files::detail::tempFileCounter.load(), next + 64);
    EXPECT_EQ (readFile (folder / nameFor (next)), "taken");

    // A folder that does not exist is not a clash: no retries.
    next = files::detail::tempFileCounter.load();
    // A missing folder uses up one counter value and fails at once, so the counter moves by 1
    // rather than 64.
    EXPECT_TRUE (files::createTempFile (folder / "missing" / "x", ".tmp").path.empty());
    EXPECT_EQ (files::detail::tempFileCounter.load(), next + 1);
}

TEST (FileUtilities, ReleasedTempFileStays)
{
    const TempFolder folder;
    fs::path kept;
    {
        auto temp = files::createTempFile (folder / "a.tspreset", ".bak");
        kept = temp.path;
        // After release the path is cleared and the destructor no longer deletes the file.
        temp.release();
        EXPECT_TRUE (temp.path.empty());
    }
    EXPECT_TRUE (fs::exists (kept));
}

TEST (FileUtilities, AtomicWriteReplacesAndLeavesNothingBehind)
{
    const TempFolder folder;
    // The parent folders do not exist yet; atomicWriteFile has to create them.
    const auto target = folder / "deep" / "er" / "Soft.tspreset";

    ASSERT_TRUE (files::atomicWriteFile (target.string(), "first"));
    EXPECT_EQ (readFile (target), "first");

    // 3 MiB + 17 bytes with a pattern that changes with position, so a misplaced or short chunk
    // would not compare equal.
    std::string big (3 * 1048576 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char> ((i * 131) >> 3);
    ASSERT_TRUE (files::atomicWriteFile (target.string(), big));
    EXPECT_EQ (readFile (target), big);

    // Empty content still leaves a file of size 0; the target is not removed.
    ASSERT_TRUE (files::atomicWriteFile (target.string(), ""));
    EXPECT_TRUE (fs::exists (target));
    EXPECT_EQ (fs::file_size (target), 0u);

    EXPECT_EQ (fileNamesIn (target.parent_path()), std::vector<std::string> { "Soft.tspreset" });
}

TEST (FileUtilities, AtomicWriteRefusals)
{
    const TempFolder folder;
    fs::create_directory (folder / "dir.tspreset");
    // A folder at the target path is refused, and nothing is created inside it or next to it.
    EXPECT_FALSE (files::atomicWriteFile ((folder / "dir.tspreset").string(), "x"));
    EXPECT_EQ (fileNamesIn (folder.path()), std::vector<std::string> { "dir.tspreset" });
    EXPECT_TRUE (fileNamesIn (folder / "dir.tspreset").empty());

    EXPECT_FALSE (files::atomicWriteFile ((folder / "bad\xFF.tspreset").string(), "x"));
    // Building the path as a std::string keeps the NUL byte inside it, so the call sees the full
    // path including the byte after the NUL.
    EXPECT_FALSE (files::atomicWriteFile (std::string ((folder / "nul").string()) + std::string (1, '\0') + "x", "x"));
    EXPECT_FALSE (files::atomicWriteFile ("", "x"));
    EXPECT_FALSE (files::atomicWriteFile ((folder / "sub" / "").string(), "x"));
    EXPECT_FALSE (files::atomicWriteFile ((folder / "..").string(), "x"));
    EXPECT_EQ (fileNamesIn (folder.path()), std::vector<std::string> { "dir.tspreset" });
}

// Faults that need another user: root ignores permissions.
TEST (FileUtilities, ReadOnlyFolderKeepsTheOldPreset)
{
    if (! helperRunsAsOtherUser())
        GTEST_SKIP() << "the test helper cannot run as user nobody here";

    const TempFolder folder;
    const auto target = folder / "Soft.tspreset";
    writeFile (target, "old preset");

    // As root, a root-owned 0755 folder still forbids the other user to write. Otherwise, 0555
    // removes the owner's own write permission.
    if (::getuid() == 0)
        ::chmod (folder.path().c_str(), 0755); // owned by root: nobody may not write here
    else
        ::chmod (folder.path().c_str(), 0555);

    // Exit code 1 means atomicWriteFile returned false. Write permission is restored straight
    // afterwards.
    EXPECT_EQ (runHelper ({ "write", target.string(), "100", "n" }, { true }), 1);
    ::chmod (folder.path().c_str(), 0755);
    EXPECT_EQ (readFile (target), "old preset");
    EXPECT_EQ (fileNamesIn (folder.path()), std::vector<std::string> { "Soft.tspreset" });
}

TEST (FileUtilities, RefusedReplaceRetriesThenKeepsTheOldPreset)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to make a file that another user may not replace";
    if (! helperRunsAsOtherUser())
        GTEST_SKIP() << "the test helper cannot run as user nobody here";

    // In a sticky folder, nobody may create files but not replace root's.
    const TempFolder folder;
    ::chmod (folder.path().c_str(), 01777);
    const auto target = folder / "Soft.tspreset";
    writeFile (target, "old preset");

    // The timing shows that a refused rename is retried: the five sleeps add up to 15 + 30 + 60 +
    // 120 + 240 = 465 ms.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (runHelper ({ "write", target.string(), "100", "n" }, { true }), 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE (elapsed, std::chrono::milliseconds (15 + 30 + 60 + 120 + 240)); // six attempts, five sleeps
    EXPECT_EQ (readFile (target), "old preset");
    EXPECT_EQ (fileNamesIn (folder.path()), std::vector<std::string> { "Soft.tspreset" });
}

TEST (FileUtilities, FullDiskKeepsTheOldPreset)
{
    const TempFolder folder;
    const auto target = folder / "Soft.tspreset";
    // The helper is asked for 1048576 bytes under a 65536-byte limit. Because startHelper ignores
    // SIGXFSZ, the write fails with an error and the helper exits 1; if the signal ended it
    // instead, runHelper would return -1.
    writeFile (target, "old preset");

    // A file-size limit fails the write the way a full disk does.
    EXPECT_EQ (runHelper ({ "write", target.string(), "1048576", "n" }, { false, 65536 }), 1);
    EXPECT_EQ (readFile (target), "old preset");
    EXPECT_EQ (fileNamesIn (folder.path()), std::vector<std::string> { "Soft.tspreset" });
}

TEST (FileUtilities, FullTmpfsKeepsTheOldPreset)
{
    const TempFolder folder;
    const auto mountPoint = folder / "small";
    fs::create_directory (mountPoint);

    // Mounting needs privileges, so the test skips itself when the mount fails.
    if (::mount ("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";

    const auto target = mountPoint / "Soft.tspreset";
    writeFile (target, "old preset");
    // 1 MiB cannot fit in a 64 KiB tmpfs, so the write must fail.
    EXPECT_FALSE (files::atomicWriteFile (target.string(), std::string (1048576, 'n')));
    EXPECT_EQ (readFile (target), "old preset");
    EXPECT_EQ (fileNamesIn (mountPoint), std::vector<std::string> { "Soft.tspreset" });
    ::umount (mountPoint.c_str());
}

TEST (FileUtilities, KilledWriterLeavesOldOrNewBytesWhole)
{
    const TempFolder folder;
    const auto target = folder / "Soft.tspreset";
    constexpr std::size_t size = 200000;
    // A fixed seed makes the kill delays of 0 to 30 ms the same on every run.
    std::mt19937 rng (4242);
    int sawOld = 0, sawNew = 0;

    for (int round = 0; round < 30; ++round)
    {
        // The target is reset to 5000 'O' bytes each round, so 'O' means the helper had not yet
        // replaced it.
        writeFile (target, std::string (5000, 'O'));
        // The loop helper keeps rewriting the target, alternating 200000 'A' bytes and 200007 'B'
        // bytes, until it is killed.
        const auto pid = startHelper ({ "loop", target.string(), std::to_string (size) }, {});
        std::this_thread::sleep_for (std::chrono::microseconds (std::uniform_int_distribution<int> (0, 30000) (rng)));
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);

        const auto bytes = readFile (target);
        ASSERT_FALSE (bytes.empty()) << "round " << round;
        const auto c = bytes.front();
        // The expected size follows from the first byte: 'O' gives 5000, 'A' gives 200000 and 'B'
        // gives 200007. Because the sizes differ, a mix of two versions or a truncated file shows
        // up as a wrong size.
        const auto expectedSize = c == 'O' ? 5000 : c == 'A' ? size : size + 7;
        ASSERT_TRUE (c == 'O' || c == 'A' || c == 'B') << "round " << round;
        ASSERT_EQ (bytes.size(), expectedSize) << "round " << round;
        // Every byte must equal the first, so a file spliced from two versions fails here.
        ASSERT_EQ (bytes.find_first_not_of (c), std::string::npos) << "round " << round;
        (c == 'O' ? sawOld : sawNew)++;

        // A kill may leave a temporary file; never anything else.
        for (const auto& name : fileNamesIn (folder.path()))
        {
            // rfind at position 0 checks the prefix "Soft.tspreset.". Leftover temporary files are
            // removed so the next round starts from a folder holding only the target.
            if (name == "Soft.tspreset")
                continue;
            EXPECT_EQ (name.rfind ("Soft.tspreset.", 0), 0u) << name;
            fs::remove (folder / name);
        }
    }

    EXPECT_GT (sawOld + sawNew, 0);
}
} // namespace
