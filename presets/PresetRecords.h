#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tesmar::presets
{
// One saved parameter: its ID and its normalised value as captured.
struct PresetParam
{
    std::string id;
    float value = 0.0f;
};

// One piece of free-form extra data, stored by key.
struct PresetExtra
{
    std::string key;
    std::string value;
};

// A user preset as it lives in memory. All text is UTF-8.
struct Preset
{
    std::string product;
    std::string name;
    std::vector<PresetParam> params;
    std::vector<PresetExtra> extras;
};

// One user preset as listed to the menu.
struct Entry
{
    std::string name;
    std::string file; // full path, UTF-8
};

// Outcome of every preset operation that can fail for the user. The message is
// empty on success and otherwise one sentence shown to the user unchanged.
struct PresetResult
{
    // The numeric values are stored nowhere but are part of the contract with
    // the menu and its alerts: never renumber them.
    enum Code : std::int32_t
    {
        ok = 0,
        invalidName = 1,
        noFolder = 2,
        writeFailed = 3,
        readFailed = 4,
        fileMissing = 5,
        notInPresetFolders = 6,
        tooLarge = 7,
        damaged = 8,
        differentPlugin = 9,
        newerVersion = 10,
        alreadyExists = 11,
        notOnMessageThread = 13
    };

    PresetResult() = default;
    PresetResult (std::int32_t resultCode, std::string resultMessage)
        : code (resultCode), message (std::move (resultMessage))
    {
    }

    bool succeeded() const noexcept { return code == ok; }

    std::int32_t code = ok;
    std::string message;
};
} // namespace tesmar::presets
