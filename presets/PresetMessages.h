/*
 * Constant message strings that the name checks and the preset codec return in PresetResult
 * values. parameterNotSaved and extraNotSaved end in ": " so the caller can append the failing id
 * or key, and alreadyExists builds its sentence around a name.
 */
#pragma once

#include <string>

// Every user-facing sentence of the preset layer, in one place so that the
// menu, the store and the codec cannot drift apart.
namespace tesmar::presets::messages
{
inline constexpr const char* invalidText = "That name is not valid text.";
inline constexpr const char* emptyName = "A preset needs a name.";
inline constexpr const char* controlCharacters = "Preset names cannot contain control characters.";
// The 64 must stay equal to maxNameCodePoints in PresetNames.h, which validatePresetName enforces.
inline constexpr const char* nameTooLong = "Preset names can be up to 64 characters.";
inline constexpr const char* onlyFullStops = "Please use letters or numbers in the name.";
// Returned by writePreset when the name differs from its trimmed form; validatePresetName itself
// trims instead.
inline constexpr const char* notTrimmed = "The name must be trimmed before saving.";
inline constexpr const char* notAFileName = "That name cannot be used as a file name.";
inline constexpr const char* noFolder = "Could not find a place to keep presets.";
inline constexpr const char* writeFailed = "Could not write the preset. Check the presets folder and free space.";
inline constexpr const char* renameFailed = "Could not rename the preset.";
inline constexpr const char* deleteFailed = "Could not delete the preset.";
inline constexpr const char* readFailed = "Could not read the preset.";
inline constexpr const char* fileMissing = "The preset file is missing.";
inline constexpr const char* notInPresetFolders = "That is not one of this plugin's presets.";
inline constexpr const char* fileTooLarge = "That file is too large to be a preset.";
inline constexpr const char* tooManySettings = "Too many settings to save.";
inline constexpr const char* presetTooLarge = "The preset is too large to save.";
inline constexpr const char* extraNotSaved = "An extra could not be saved: ";
// What damagedFile returns for every structural, duplicate or checksum failure after the header's
// first line.
inline constexpr const char* damaged = "The preset file is damaged.";
// Used only when the first line is missing, malformed or gives version 0.
inline constexpr const char* notAPreset = "This is not a Tesmar preset.";
inline constexpr const char* badProductCode = "Bad product code.";
inline constexpr const char* parameterNotSaved = "A parameter could not be saved: ";
inline constexpr const char* differentPlugin = "This preset belongs to a different plugin.";
// Used when the version line is above presetFormatVersion.
inline constexpr const char* newerVersion = "This preset was saved by a newer version of the plugin.";
inline constexpr const char* notOnMessageThread = "Presets must be loaded from the plugin window.";

// "A preset called "<name>" already exists." with the name as it is, unescaped.
inline std::string alreadyExists (const std::string& existingName)
{
    // The name is inserted verbatim, so quotes inside it are not escaped.
    return "A preset called \"" + existingName + "\" already exists.";
}
} // namespace tesmar::presets::messages
