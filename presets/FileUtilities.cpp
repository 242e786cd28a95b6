/*
 * Implements the file helpers of the preset layer: locating the preset folder from APPDATA,
 * XDG_DATA_HOME or HOME; reading environment variables as checked UTF-8; and replacing a file
 * atomically. atomicWriteFile guards atomicWrite, which asks createTempFile for an exclusively
 * created file beside the target, writes and fsyncs it, and renames it over the target, retrying
 * with growing sleeps. If those renames fail, it moves the old target aside to a ".bak" file
 * first. TempFile owns a path and a descriptor, and its destructor closes the file and deletes it
 * unless released, so each early return cleans up after itself.
 */
#include "presets/FileUtilities.h"

#include "presets/PresetNames.h"
#include "presets/Utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmar::files
{
namespace detail
{
    std::atomic<std::uint64_t> tempFileCounter { 0 };
}

namespace
{
    constexpr std::string_view presetsInfix = "/Tesmar Audio/Presets/";
    constexpr std::size_t maxProductFolderBytes = 120;
    constexpr std::size_t maxEnvNameChars = 127;
    // Five sleeps give six rename attempts, with at most 15+30+60+120+240 = 465 ms of waiting.
    constexpr std::array<int, 5> replaceRetrySleepsMs { 15, 30, 60, 120, 240 };

    // Accepts only one folder component: not empty, at most 120 bytes, not "." or "..", no
    // trailing dot or space, no control bytes and none of the characters Windows reserves. Bytes
    // of 0x80 and above pass, so UTF-8 names are allowed.
    bool isSafeProductFolder (std::string_view name) noexcept
    {
        if (name.empty() || name.size() > maxProductFolderBytes || name == "." || name == "..")
            return false;

        if (name.back() == '.' || name.back() == ' ')
            return false;

        for (const auto c : name)
        {
            const auto b = static_cast<unsigned char> (c);

            if (b < 0x20 || b == 0x7F)
                return false;

            switch (c)
            {
                case '"': case '*': case '/': case ':': case '<':
                case '>': case '?': case '\\': case '|':
                    return false;
                default:
                    break;
            }
        }

        return true;
    }

    std::filesystem::path parentFolderOf (const std::filesystem::path& target)
    {
        auto parent = target.parent_path();
        // A bare "file.txt" has an empty parent, so "." sends create_directories and syncFolder to
        // the working folder.
        return parent.empty() ? std::filesystem::path (".") : parent;
    }

    // Makes a rename durable: the directory entry itself must reach the disk.
    void syncFolder (const std::filesystem::path& folder) noexcept
    {
        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        // Syncing is best effort: a failure to open the folder, or of fsync itself, is ignored.
        if (fd < 0)
            return;

        ::fsync (fd);
        ::close (fd);
    }

    bool writeAll (int fd, std::string_view bytes) noexcept
    {
        while (! bytes.empty())
        {
            // Each write is capped at writeChunkBytes (1 MiB), so 2.5 MiB goes as 1 MiB, 1 MiB and
            // 0.5 MiB, or in more pieces after short writes.
            const auto chunk = bytes.size() < detail::writeChunkBytes ? bytes.size() : detail::writeChunkBytes;
            const auto written = ::write (fd, bytes.data(), chunk);

            if (written < 0 && errno == EINTR)
                continue;

            // A zero or failed write ends the loop with false; a short positive write advances by
            // exactly what was written.
            if (written <= 0)
                return false;

            bytes.remove_prefix (static_cast<std::size_t> (written));
        }

        return true;
    }

    bool renameOver (const std::filesystem::path& from, const std::filesystem::path& to) noexcept
    {
        return ::rename (from.c_str(), to.c_str()) == 0;
    }

    // Puts the backup back only where nothing new has appeared in the meantime.
    void moveBackWithoutReplacing (const std::filesystem::path& backup, const std::filesystem::path& target) noexcept
    {
        // RENAME_NOREPLACE fails with EEXIST when something now sits at the target, and the backup
        // then stays where it is.
        if (::renameat2 (AT_FDCWD, backup.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return;

        // Only when the flag is unsupported does it fall back to checking with lstat and then a
        // plain rename. With lstat, a dangling symlink at the target counts as present.
        if (errno != EINVAL && errno != ENOSYS)
            return;

        struct stat info {};

        if (::lstat (target.c_str(), &info) != 0 && errno == ENOENT)
            renameOver (backup, target);
    }

    bool atomicWrite (const std::string_view targetUtf8, std::string_view bytes)
    {
        std::filesystem::path target;

        if (! utf8ToPath (targetUtf8, target))
            return false;

        // Without a file name ("", "folder/", "..") there is nothing to replace,
        // and the temporary file would land in the working folder.
        if (const auto name = target.filename(); name.empty() || name == "." || name == "..")
            return false;

        std::error_code ec;

        // The error code is swallowed, so a failed check goes on as if the target were not a
        // directory.
        if (std::filesystem::is_directory (target, ec))
            return false;

        const auto folder = parentFolderOf (target);
        // Errors are ignored here; a missing folder shows up as createTempFile failing.
        std::filesystem::create_directories (folder, ec);

        auto temp = createTempFile (target, ".tmp");

        if (temp.path.empty())
            return false;

        // The data is fsynced before the rename, so the name never points at contents that have
        // not reached the disk. On any failure, temp's destructor deletes the partial file.
        if (! writeAll (temp.handle, bytes) || ::fsync (temp.handle) != 0 || ! temp.close())
            return false;

        for (std::size_t attempt = 0; attempt <= replaceRetrySleepsMs.size(); ++attempt)
        {
            if (renameOver (temp.path, target))
            {
                // temp.path no longer names a file, so the destructor must not try to remove it.
                temp.release();
                syncFolder (folder);
                return true;
            }

            if (attempt < replaceRetrySleepsMs.size())
                std::this_thread::sleep_for (std::chrono::milliseconds (replaceRetrySleepsMs[attempt]));
        }

        // Last resort: move the old target aside, put the new file in, and put
        // the old one back if that fails too.
        auto backup = createTempFile (target, ".bak");

        // The backup stays empty; creating it only reserves a unique name with O_EXCL, and the
        // target is then renamed over it.
        if (backup.path.empty() || ! backup.close())
            return false;

        // If the target cannot be moved aside, nothing has changed, and temp's destructor removes
        // the new file.
        if (! renameOver (target, backup.path))
            return false;

        if (renameOver (temp.path, target))
        {
            // The backup now holds the old target; its destructor would delete
            // it too, but it must go before the folder is synced.
            temp.release();
            std::filesystem::remove (backup.path, ec);
            backup.release();
            syncFolder (folder);
            return true;
        }

        // The backup is released even if the restore fails, so the old contents are never deleted.
        moveBackWithoutReplacing (backup.path, target);
        backup.release();
        syncFolder (folder);
        return false;
    }
} // namespace

bool utf8ToPath (std::string_view utf8, std::filesystem::path& out) noexcept
{
    return presets::utf8ToPath (utf8, out);
}

std::string pathToUtf8 (const std::filesystem::path& path) noexcept
{
    return presets::pathToUtf8 (path);
}

std::string getEnvUtf8 (std::string_view name)
{
    // getenv takes a C string, so the name is cut at 127 characters and at the first NUL; a name
    // containing '=' cannot be looked up.
    std::string key (name.substr (0, std::min (name.size(), maxEnvNameChars)));
    key = key.substr (0, key.find ('\0'));

    if (key.empty() || key.find ('=') != std::string::npos)
        return {};

    const char* value = std::getenv (key.c_str());

    // An empty value counts the same as an unset one.
    if (value == nullptr || *value == '\0' || ! presets::detail::isValidUtf8 (value))
        return {};

    return value;
}

// Example: appData "/home/u/.config" and "Foo" give the single entry "/home/u/.config/Tesmar
// Audio/Presets/Foo".
std::vector<std::string> presetFolderCandidates (std::string_view appData, std::string_view productFolder)
{
    if (! isSafeProductFolder (productFolder) || appData.empty())
        return {};

    std::string folder (appData);
    folder += presetsInfix;
    folder += productFolder;
    return { folder };
}

std::vector<std::string> defaultPresetFolders (std::string_view productFolder)
{
    // Only an absolute APPDATA counts: a relative or Windows-style value would put
    // presets wherever the host happened to start.
    if (auto appData = getEnvUtf8 ("APPDATA"); ! appData.empty() && appData.front() == '/')
        return presetFolderCandidates (appData, productFolder);

    // The XDG base directory rules: an empty or relative XDG_DATA_HOME is ignored.
    auto base = getEnvUtf8 ("XDG_DATA_HOME");

    if (base.empty() || base.front() != '/')
    {
        auto home = getEnvUtf8 ("HOME");

        if (home.empty() || home.front() != '/')
            return {};

        // Trailing slashes are trimmed, but "/" is kept. A root home then gives "/.local/share"
        // rather than "//.local/share", and "/home/u//" gives "/home/u/.local/share".
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();

        base = (home == "/" ? std::string() : home) + "/.local/share";
    }

    // The infix begins with '/', so a base of "/data/" is trimmed to "/data" to avoid a doubled
    // slash.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    return presetFolderCandidates (base, productFolder);
}

TempFile::TempFile (std::filesystem::path filePath, int fileHandle) noexcept
    : path (std::move (filePath)), handle (fileHandle)
{
}

TempFile::~TempFile()
{
    close();

    if (! path.empty())
    {
        std::error_code ec;
        std::filesystem::remove (path, ec);
    }
}

TempFile::TempFile (TempFile&& other) noexcept
    : path (std::move (other.path)), handle (other.handle)
{
    other.path.clear();
    other.handle = -1;
}

TempFile& TempFile::operator= (TempFile&& other) noexcept
{
    if (this != &other)
    {
        // old takes over this object's previous file, which is closed and deleted when old goes
        // out of scope.
        TempFile old (std::move (*this));
        path = std::move (other.path);
        handle = other.handle;
        other.path.clear();
        other.handle = -1;
    }

    return *this;
}

void TempFile::release() noexcept
{
    // Only the path is cleared; the handle stays open until close or the destructor runs.
    path.clear();
}

bool TempFile::close() noexcept
{
    // Calling it again after a close returns true without touching any descriptor.
    if (handle < 0)
        return true;

    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    const auto result = ::close (handle);
    handle = -1;
    return result == 0;
}

TempFile createTempFile (const std::filesystem::path& target, std::string_view suffix)
{
    try
    {
        // The process id and the shared counter keep names apart across processes and threads, and
        // O_EXCL catches leftovers with the same name.
        const auto processId = static_cast<long long> (::getpid());
        const auto targetName = pathToUtf8 (target.filename());
        const auto folder = target.parent_path().native();

        for (int attempt = 1; attempt <= detail::maxTempNameAttempts; ++attempt)
        {
            const auto counter = detail::tempFileCounter.fetch_add (1);
            // Example: target "a.json", suffix ".tmp", pid 4242 and counter 7 give
            // "a.json.tmp-4242-7".
            const auto name = targetName + std::string (suffix) + "-" + std::to_string (processId) + "-"
                            + std::to_string (counter);
            std::filesystem::path nameAsPath;

            if (! utf8ToPath (name, nameAsPath))
                return {};

            auto full = folder;

            if (! full.empty() && full.back() != '/')
                full += '/';

            full += nameAsPath.native();
            const int fd = ::open (full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd >= 0)
                return TempFile (std::filesystem::path (full), fd);

            // EEXIST tries the next counter value, up to 64 times; any other error gives up at
            // once.
            if (errno != EEXIST)
                return {};
        }
    }
    catch (...)
    {
    }

    // Reached after 64 name collisions, or when string building threw.
    return {};
}

bool atomicWriteFile (std::string_view targetUtf8, std::string_view bytes) noexcept
{
    // Any exception, from allocation or the filesystem library, becomes false.
    try
    {
        return atomicWrite (targetUtf8, bytes);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace tesmar::files
