#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// File-system helpers of the preset layer that are not about the preset format:
// where presets live, environment variables as UTF-8, and replacing a file
// atomically through an exclusively created temporary file. POSIX underneath.
namespace tesmar::files
{
// Same strict rules as the preset layer's conversions (they share one implementation).
bool utf8ToPath (std::string_view utf8, std::filesystem::path& out) noexcept;
std::string pathToUtf8 (const std::filesystem::path& path) noexcept;

// The variable's value, or empty when it is unset, empty or not valid UTF-8.
std::string getEnvUtf8 (std::string_view name);

// "<appData>/Tesmar Audio/Presets/<productFolder>" as plain text, or nothing when
// appData is empty or the folder name is not a safe single folder name.
std::vector<std::string> presetFolderCandidates (std::string_view appData, std::string_view productFolder);

// APPDATA when it is absolute; otherwise $XDG_DATA_HOME (absolute) or ~/.local/share.
std::vector<std::string> defaultPresetFolders (std::string_view productFolder);

// Owns one freshly created file: the destructor closes it and, unless released,
// deletes it.
struct TempFile
{
    TempFile() = default;
    TempFile (std::filesystem::path filePath, int fileHandle) noexcept;
    ~TempFile();

    TempFile (TempFile&& other) noexcept;
    TempFile& operator= (TempFile&& other) noexcept;
    TempFile (const TempFile&) = delete;
    TempFile& operator= (const TempFile&) = delete;

    // Keeps the file on destruction.
    void release() noexcept;

    // Closes the handle once; false when closing reported an error.
    bool close() noexcept;

    std::filesystem::path path; // empty when creation failed or after release
    int handle = -1;            // open for writing, -1 once closed
};

// "<target file name><suffix>-<process id>-<counter>" next to the target,
// created exclusively; on failure path is empty and handle closed.
TempFile createTempFile (const std::filesystem::path& target, std::string_view suffix);

// True when the target holds exactly these bytes. A failure leaves the old
// target in place. Never throws.
bool atomicWriteFile (std::string_view targetUtf8, std::string_view bytes) noexcept;

namespace detail
{
    // Every naming attempt of createTempFile, on any thread, takes the next value
    // in one atomic step; nothing else reads or writes it.
    extern std::atomic<std::uint64_t> tempFileCounter;

    inline constexpr int maxTempNameAttempts = 64;
    inline constexpr std::size_t writeChunkBytes = 1048576;
} // namespace detail
} // namespace tesmar::files
