/*
 * Gives tests a private temporary folder and whole-file helpers. TempFolder creates a uniquely
 * named folder with mkdtemp when constructed. When destroyed, it first gives the owner full rights
 * on the folder and on everything under it, so remove_all can also delete entries a test made
 * read-only. writeFile, readFile and fileNamesIn treat files as raw bytes, and names come back
 * sorted.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

namespace presettest
{
// A fresh folder under the system temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "tesmar-presets-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX of the buffer in place, so afterwards pattern
        // holds the path of the folder it created; a null result means no folder exists.
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed");
        root = pattern;
        ::chmod (root.c_str(), 0755);
    }

    ~TempFolder()
    {
        // Every call takes this error_code, so the destructor never throws, even when the folder
        // is already gone.
        std::error_code ec;
        // The root comes first, because the recursive walk must be able to read and enter it
        // before it can reach the entries below.
        std::filesystem::permissions (root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (const auto& entry : std::filesystem::recursive_directory_iterator (root, ec))
            std::filesystem::permissions (entry.path(), std::filesystem::perms::owner_all,
                                          std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all (root, ec);
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/ (const std::string& name) const { return root / name; }

private:
    std::filesystem::path root;
};

inline void writeFile (const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    // trunc replaces whatever the file held before, and the parent folders are created first, so a
    // nested path can be written in one call.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

inline std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline std::vector<std::string> fileNamesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    // Sorting makes the result independent of the order the directory listing returns.
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace presettest
