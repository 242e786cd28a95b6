#pragma once

#include "presets/PresetRecords.h"

#include <cstddef>
#include <string>
#include <string_view>

// The ".tspreset" text format: a checksummed, line-oriented UTF-8 file. Pure
// functions on bytes in memory; reading and writing files is the store's job.
namespace tesmar::presets
{
inline constexpr std::size_t maxPresetFileBytes = 1048576;
inline constexpr std::size_t maxPresetParams = 4096;
inline constexpr std::size_t maxPresetExtras = 16;
inline constexpr std::size_t maxExtraValueBytes = 524288;
inline constexpr int presetFormatVersion = 1;

// Empties out, and fills it with the complete file text only on success.
PresetResult writePreset (const Preset& preset, std::string& out);

// Reads the version, product and name lines from pos and leaves pos after the
// last line read. product and name are stored as soon as their lines are read.
PresetResult readPresetHeader (std::string_view text, std::size_t& pos,
                               std::string& product, std::string& name);

// Parses and checks a whole file; out is reset on entry and filled only on success.
PresetResult readPreset (std::string_view text, std::string_view expectedProduct, Preset& out);

std::string escapeExtraValue (std::string_view value);

// False for a malformed escape or a decoded value longer than the extra limit.
bool unescapeExtraValue (std::string_view escaped, std::string& out);
} // namespace tesmar::presets
