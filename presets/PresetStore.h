#pragma once

#include "presets/PresetRecords.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesmar::presets
{
// The user presets of one product in an ordered list of folders. Keeps no
// cache: every call goes to the file system. Message thread only.
class PresetStore
{
public:
    static constexpr std::size_t maxEntriesPerFolder = 2000;
    static constexpr std::size_t maxListed = 1000;
    static constexpr std::size_t headBytes = 4096;

    PresetStore (std::string productCode, std::vector<std::string> presetFolders);

    // The first folder that exists as a directory, else the first folder, else "".
    std::string firstExistingFolder() const;

    // At most 1000 presets of this product, one per case-insensitive name, in entryLess order.
    std::vector<Entry> list() const;

    // Whether a file for this name exists, its file name compared ignoring ASCII
    // case as on Windows, so that "soft" finds "Soft.tspreset"; out is written only on true.
    bool find (std::string_view name, Entry& out) const;

    // Loads one preset file of these folders; out holds it only on success.
    PresetResult load (std::string_view fileUtf8, Preset& out) const;

    // Whether the path is an existing preset file directly inside one of the folders.
    bool resolve (std::string_view fileUtf8, std::filesystem::path& out) const;

    std::string product;
    std::vector<std::string> folders;
};

bool entryLess (const Entry& a, const Entry& b);

// At most the first 4096 bytes of an existing regular file; false when nothing was read.
bool readFileHead (const std::filesystem::path& path, std::string& out);

// The regular files beside this one whose names equal its name ignoring ASCII
// case. A file that is this very file (a case-insensitive file system) is never one.
std::vector<std::filesystem::path> otherCaseVariants (const std::filesystem::path& file);

// Removes otherCaseVariants of the file, ignoring errors: after a save or a rename
// one file per case-insensitive name is left, as on Windows.
void removeOtherCaseVariants (const std::filesystem::path& file);
} // namespace tesmar::presets
