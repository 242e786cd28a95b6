/*
 * Locates and reads the user presets of one product across an ordered list of folders, going to
 * the file system on every call. list walks each folder and reads only the head of each file with
 * the preset extension, to learn its product and name; it keeps the first file per lowercased name
 * and then sorts. find maps a name to a file name and falls back to a case-insensitive scan of the
 * folder. load and resolve accept only files sitting directly inside one of the folders. Every
 * byte read goes through ReadOnlyFile, and the case-variant helpers let save and rename keep one
 * file per case-insensitive name.
 */
#include "presets/PresetStore.h"

#include "presets/PresetFormat.h"
#include "presets/PresetMessages.h"
#include "presets/PresetNames.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmar::presets
{
namespace
{
    namespace fs = std::filesystem;

    bool isRegularFile (const fs::path& path) noexcept
    {
        // With an error code nothing throws: an entry that vanished or cannot be examined counts
        // as not a regular file and is skipped.
        std::error_code ec;
        return fs::is_regular_file (path, ec);
    }

    // Opens without blocking (a file swapped for a FIFO must not hang the
    // message thread) and only when the open file really is a regular file.
    class ReadOnlyFile
    {
    public:
        // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal
        // device from becoming the controlling terminal.
        explicit ReadOnlyFile (const fs::path& path) noexcept
            : fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))
        {
            struct stat info {};

            // The type is checked on the open descriptor rather than on the path, so a file
            // swapped after an earlier path check is still caught; anything but a regular file
            // leaves fd at -1 and isOpen false.
            if (fd >= 0 && (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode)))
            {
                ::close (fd);
                fd = -1;
            }
        }

        ~ReadOnlyFile()
        {
            if (fd >= 0)
                ::close (fd);
        }

        ReadOnlyFile (const ReadOnlyFile&) = delete;
        ReadOnlyFile& operator= (const ReadOnlyFile&) = delete;

        bool isOpen() const noexcept { return fd >= 0; }

        // Appends up to limit bytes; false on a read error.
        bool readUpTo (std::size_t limit, std::string& out) const
        {
            out.clear();
            // The buffer is sized to the full limit up front; load passes maxPresetFileBytes + 1,
            // so that one extra byte shows a file that grew past the cap after its size was
            // checked.
            std::string buffer (limit, '\0');
            std::size_t got = 0;

            // A short read does not end the loop: reading goes on until limit bytes have arrived
            // or read returns 0 at end of file.
            while (got < limit)
            {
                const auto n = ::read (fd, buffer.data() + got, limit - got);

                // An interrupted read is retried rather than reported as a failure.
                if (n < 0 && errno == EINTR)
                    continue;

                if (n < 0)
                    return false;

                if (n == 0)
                    break;

                got += static_cast<std::size_t> (n);
            }

            // Cuts the buffer to the bytes actually read: a limit of 4096 on a 300-byte file
            // leaves a 300-byte string.
            buffer.resize (got);
            out = std::move (buffer);
            return true;
        }

    private:
        int fd = -1;
    };

    // A folder written the way the standard library normalises it, ending in one
    // separator, so that "a/b", "a/b/" and "a/./b" compare equal.
    std::string folderKey (const fs::path& folder)
    {
        // resolve compares a candidate's parent with each configured folder through this key, so
        // that only exact folder matches count.
        return pathToUtf8 ((folder.lexically_normal() / "").lexically_normal());
    }

    // The regular file in the folder whose name equals fileName ignoring ASCII
    // case; of several, the smallest name byte for byte, so the answer is stable.
    bool findIgnoringCase (const fs::path& folder, std::string_view fileName, fs::path& out)
    {
        // Both sides are lowercased, so "SOFT.tspreset" and "soft.TSPRESET" give the same key.
        const auto key = asciiLower (fileName);
        std::error_code ec;
        fs::directory_iterator it (folder, ec);
        std::string best;

        // An iteration error ends the scan and keeps whatever match was found so far; a folder
        // that cannot be opened gives false.
        for (const fs::directory_iterator end; ! ec && it != end; it.increment (ec))
        {
            const auto name = pathToUtf8 (it->path().filename());

            if (name.empty() || asciiLower (name) != key || ! isRegularFile (it->path()))
                continue;

            // An empty best doubles as "nothing found yet". With both "Soft" and "SOFT" present,
            // "SOFT" wins because 'O' sorts before 'o'.
            if (best.empty() || name < best)
            {
                best = name;
                out = it->path();
            }
        }

        return ! best.empty();
    }

    // True when any segment between '/' or '\\' separators is exactly "..", as in "a/../b" or
    // "a\\..\\b"; "a..b" and "..." do not count.
    bool hasDotDotComponent (std::string_view path)
    {
        std::size_t start = 0;

        // The <= also examines the empty segment after a trailing separator. For "a/" the segments
        // are "a" and "", and then start passes the size.
        while (start <= path.size())
        {
            auto end = path.find_first_of ("/\\", start);

            if (end == std::string_view::npos)
                end = path.size();

            if (path.substr (start, end - start) == "..")
                return true;

            start = end + 1;
        }

        return false;
    }
} // namespace

PresetStore::PresetStore (std::string productCode, std::vector<std::string> presetFolders)
    : product (std::move (productCode)), folders (std::move (presetFolders))
{
}

// A folder that cannot be converted to a path, or is not a directory, is skipped. When none
// exists, the first configured folder is still returned; showFolder then creates it.
std::string PresetStore::firstExistingFolder() const
{
    for (const auto& folder : folders)
    {
        fs::path path;
        std::error_code ec;

        if (utf8ToPath (folder, path) && fs::is_directory (path, ec))
            return folder;
    }

    return folders.empty() ? std::string() : folders.front();
}

bool entryLess (const Entry& a, const Entry& b)
{
    // Case is ignored first and byte order breaks ties, so "Soft" and "soft" still have a fixed
    // order, with "Soft" first because 'S' < 's'.
    const auto lowerA = asciiLower (a.name);
    const auto lowerB = asciiLower (b.name);

    // std::string compares its bytes as unsigned char.
    if (lowerA != lowerB)
        return lowerA < lowerB;

    return a.name < b.name;
}

std::vector<Entry> PresetStore::list() const
{
    std::vector<Entry> result;
    // The first file per lowercased name wins, in folder order, so a preset in an earlier folder
    // hides one of the same name in a later folder.
    std::set<std::string> seenKeys;

    for (const auto& folder : folders)
    {
        fs::path folderPath;

        if (! utf8ToPath (folder, folderPath))
            continue;

        std::error_code ec;
        fs::directory_iterator it (folderPath, ec);

        if (ec)
            continue;

        // examined counts every directory entry, presets or not, and caps the work per folder;
        // result.size() caps the total across all folders at maxListed.
        std::size_t examined = 0;

        for (const fs::directory_iterator end; it != end; it.increment (ec))
        {
            // Iterator errors are written to ec by increment, so they are caught here on the next
            // pass; break ends only the current folder.
            if (ec || ++examined > maxEntriesPerFolder || result.size() >= maxListed)
                break;

            const auto& path = it->path();
            const auto fileName = pathToUtf8 (path.filename());

            if (fileName.empty() || ! hasPresetExtension (fileName) || ! isRegularFile (path))
                continue;

            std::string head;

            // Only the head is read, so the product and name must lie within the first headBytes
            // bytes for the file to be listed.
            if (! readFileHead (path, head))
                continue;

            std::size_t pos = 0;
            std::string headerProduct, name;

            if (! readPresetHeader (head, pos, headerProduct, name).succeeded() || headerProduct != product)
                continue;

            // Duplicates are checked only after the product matches, so another product's file
            // never hides a name.
            if (! seenKeys.insert (asciiLower (name)).second)
                continue;

            auto file = pathToUtf8 (path);

            if (file.empty())
                continue;

            result.push_back ({ std::move (name), std::move (file) });
        }
    }

    // The caps apply before sorting, so when a cap is hit the kept files follow directory order,
    // not alphabetical order.
    std::sort (result.begin(), result.end(), entryLess);
    return result;
}

bool PresetStore::find (std::string_view name, Entry& out) const
{
    std::string trimmed;

    // A name that fails validation can have no file, so the disk is not touched.
    if (! validatePresetName (name, trimmed).succeeded())
        return false;

    const auto fileName = presetFileStem (trimmed) + std::string (presetExtension);

    for (const auto& folder : folders)
    {
        fs::path folderPath, file;

        if (! utf8ToPath (folder, folderPath) || ! joinFolderAndFile (folderPath, fileName, file))
            continue;

        // The exact file name is tried first, and the folder is scanned ignoring case only when
        // that file is absent.
        if (! isRegularFile (file) && ! findIgnoringCase (folderPath, fileName, file))
            continue;

        // The entry starts with the trimmed query and takes the name stored in the file when the
        // header parses, so a query for "soft" reports "Soft".
        Entry entry { trimmed, pathToUtf8 (file) };
        std::string head, headerProduct, headerName;
        std::size_t pos = 0;

        // A file whose header cannot be read still gives true: the file exists, and that is what
        // the clash check in save relies on.
        if (readFileHead (file, head) && readPresetHeader (head, pos, headerProduct, headerName).succeeded())
            entry.name = std::move (headerName);

        out = std::move (entry);
        return true;
    }

    return false;
}

PresetResult PresetStore::load (std::string_view fileUtf8, Preset& out) const
{
    // out is cleared before any check, so every early return leaves it as an empty Preset.
    out = Preset {};
    fs::path path;

    if (! resolve (fileUtf8, path))
        return { PresetResult::notInPresetFolders, messages::notInPresetFolders };

    if (! isRegularFile (path))
        return { PresetResult::fileMissing, messages::fileMissing };

    std::error_code ec;
    const auto size = fs::file_size (path, ec);

    if (ec)
        return { PresetResult::readFailed, messages::readFailed };

    // Checking the size before opening avoids allocating for an oversized file; the read below
    // catches growth after this check.
    if (size > maxPresetFileBytes)
        return { PresetResult::tooLarge, messages::fileTooLarge };

    const ReadOnlyFile file (path);
    std::string text;

    if (! file.isOpen() || ! file.readUpTo (maxPresetFileBytes + 1, text))
        return { PresetResult::readFailed, messages::readFailed };

    if (text.size() > maxPresetFileBytes)
        return { PresetResult::tooLarge, messages::fileTooLarge };

    // The store's product is passed so that readPreset can reject another product's file.
    return readPreset (text, product, out);
}

bool PresetStore::resolve (std::string_view fileUtf8, fs::path& out) const
{
    // ".." is refused on the raw text because folderKey normalises the parent:
    // "folder/../folder/x" would otherwise pass the folder comparison.
    if (fileUtf8.empty() || hasDotDotComponent (fileUtf8))
        return false;

    // Paths written with backslashes (as on Windows) are accepted too; a preset
    // file name never contains one, since stems replace it.
    const auto tryPath = [this] (std::string_view candidate, fs::path& resolved)
    {
        fs::path path;

        if (! utf8ToPath (candidate, path))
            return false;

        const auto fileName = pathToUtf8 (path.filename());

        if (fileName.empty() || fileName == "." || fileName == ".." || ! hasPresetExtension (fileName))
            return false;

        // The parent must equal a folder exactly, so a file in a subfolder is refused:
        // "Presets/sub/x" has parent key "Presets/sub/".
        const auto key = folderKey (path.parent_path());
        bool inside = false;

        for (const auto& folder : folders)
        {
            fs::path folderPath;

            if (utf8ToPath (folder, folderPath) && folderKey (folderPath) == key)
            {
                inside = true;
                break;
            }
        }

        if (! inside || ! isRegularFile (path))
            return false;

        resolved = std::move (path);
        return true;
    };

    if (tryPath (fileUtf8, out))
        return true;

    // The backslash form is retried only when the text contains a backslash, as in
    // "dir\\Soft.tspreset", which becomes "dir/Soft.tspreset".
    if (fileUtf8.find ('\\') == std::string_view::npos)
        return false;

    std::string forward (fileUtf8);
    std::replace (forward.begin(), forward.end(), '\\', '/');
    return tryPath (forward, out);
}

bool readFileHead (const fs::path& path, std::string& out)
{
    if (! isRegularFile (path))
        return false;

    const ReadOnlyFile file (path);
    std::string head;

    // An empty file also counts as failure, so list and find treat it as having no header.
    if (! file.isOpen() || ! file.readUpTo (PresetStore::headBytes, head) || head.empty())
        return false;

    out = std::move (head);
    return true;
}

std::vector<fs::path> otherCaseVariants (const fs::path& file)
{
    std::vector<fs::path> variants;
    const auto name = pathToUtf8 (file.filename());

    if (name.empty())
        return variants;

    const auto key = asciiLower (name);
    auto folder = file.parent_path();
    std::error_code ec;
    // A bare file name has an empty parent, so the current directory is scanned.
    fs::directory_iterator it (folder.empty() ? fs::path (".") : folder, ec);

    for (const fs::directory_iterator end; ! ec && it != end; it.increment (ec))
    {
        const auto& candidate = it->path();
        const auto candidateName = pathToUtf8 (candidate.filename());
        std::error_code sameError;

        // The name check skips the file itself. fs::equivalent skips the same file reached under
        // another spelling on a case-insensitive file system; on error it returns false and the
        // candidate is kept.
        if (candidateName.empty() || candidateName == name || asciiLower (candidateName) != key
            || ! isRegularFile (candidate) || fs::equivalent (candidate, file, sameError))
            continue;

        variants.push_back (candidate);
    }

    return variants;
}

void removeOtherCaseVariants (const fs::path& file)
{
    for (const auto& variant : otherCaseVariants (file))
    {
        std::error_code ec;
        // Errors are ignored, so a variant that cannot be removed stays on disk.
        fs::remove (variant, ec);
    }
}
} // namespace tesmar::presets
