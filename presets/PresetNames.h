#pragma once

#include "presets/PresetRecords.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Preset names, file-name stems, the identifier rules of the file format and the
// small text helpers the codec and the store share. Pure functions on UTF-8 bytes.
namespace tesmar::presets
{
inline constexpr std::size_t maxNameCodePoints = 64;
inline constexpr std::string_view presetExtension = ".tspreset";
inline constexpr std::string_view fallbackStem = "preset";
inline constexpr std::size_t maxStemBytes = 96;
inline constexpr std::size_t stemCutPosition = 87;
inline constexpr std::uint64_t checksumOffsetBasis = 0x14650FB0739D0383ull;
inline constexpr std::uint64_t checksumPrime = 0x100000001B3ull;

// Empties trimmed, then checks the name and on success stores it without its
// leading and trailing ASCII spaces.
PresetResult validatePresetName (std::string_view name, std::string& trimmed);

// A portable file-name stem for a validated name; never empty.
std::string presetFileStem (std::string_view name);

bool hasPresetExtension (std::string_view fileName) noexcept;

bool isValidProductCode (std::string_view text) noexcept;
bool isValidParamId (std::string_view text) noexcept;
bool isValidExtraKey (std::string_view text) noexcept;

std::string asciiLower (std::string_view text);

// Exactly width lowercase digits of the low 4 x width bits, zero-padded.
std::string toLowerHex (std::uint64_t value, int width);

// 1 to 16 lowercase hexadecimal digits; anything else leaves out untouched.
bool parseLowerHex (std::string_view text, std::uint64_t& out) noexcept;

std::uint64_t presetChecksum (std::string_view bytes) noexcept;

// Strict conversions between UTF-8 and file-system paths. They never throw:
// invalid input gives false (out unchanged) or an empty string.
bool utf8ToPath (std::string_view utf8, std::filesystem::path& out) noexcept;
std::string pathToUtf8 (const std::filesystem::path& path) noexcept;

// folder + "/" + name (one separator), with name converted by utf8ToPath.
bool joinFolderAndFile (const std::filesystem::path& folder, std::string_view fileName,
                        std::filesystem::path& out) noexcept;
} // namespace tesmar::presets
