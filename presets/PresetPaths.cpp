#include "presets/PresetNames.h"

#include "presets/Utf8.h"

namespace tesmar::presets
{
// POSIX paths are byte strings; this layer only lets valid UTF-8 through so that
// every path it hands out can go back into a name, a menu item or a file.
// A NUL byte is valid UTF-8 but would silently cut the path short in every
// system call, so it is refused as well.
bool utf8ToPath (std::string_view utf8, std::filesystem::path& out) noexcept
{
    if (utf8.find ('\0') != std::string_view::npos || ! detail::isValidUtf8 (utf8))
        return false;

    try
    {
        std::filesystem::path converted { std::string (utf8) };
        out = std::move (converted);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

std::string pathToUtf8 (const std::filesystem::path& path) noexcept
{
    try
    {
        const auto& native = path.native();

        if (! detail::isValidUtf8 (native))
            return {};

        return native;
    }
    catch (...)
    {
        return {};
    }
}

bool joinFolderAndFile (const std::filesystem::path& folder, std::string_view fileName,
                        std::filesystem::path& out) noexcept
{
    std::filesystem::path name;

    if (! utf8ToPath (fileName, name))
        return false;

    try
    {
        // Plain concatenation: operator/ would let an absolute name replace the folder.
        auto joined = folder.native();

        if (! joined.empty() && joined.back() != '/')
            joined += '/';

        joined += name.native();
        out = std::filesystem::path (std::move (joined));
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace tesmar::presets
