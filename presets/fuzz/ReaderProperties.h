#pragma once

#include "presets/PresetFormat.h"
#include "presets/PresetNames.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

// What the preset reader must guarantee for any input whatsoever. Shared by the
// libFuzzer target and the unit test that replays the seed corpus, so a broken
// property fails in an ordinary build too. Returns nullptr or what went wrong.
namespace tesmar::presets::fuzz
{
inline bool sameBits (float a, float b)
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

inline bool samePreset (const Preset& a, const Preset& b)
{
    if (a.product != b.product || a.name != b.name || a.params.size() != b.params.size()
        || a.extras.size() != b.extras.size())
        return false;

    for (std::size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].id != b.params[i].id || ! sameBits (a.params[i].value, b.params[i].value))
            return false;

    for (std::size_t i = 0; i < a.extras.size(); ++i)
        if (a.extras[i].key != b.extras[i].key || a.extras[i].value != b.extras[i].value)
            return false;

    return true;
}

inline bool isEmpty (const Preset& p)
{
    return p.product.empty() && p.name.empty() && p.params.empty() && p.extras.empty();
}

// A read that succeeded must describe a preset the writer accepts (unless the
// raw control bytes the reader tolerates make the escaped text too large), and
// what the writer makes of it must read back equal and write again identically.
inline const char* checkAcceptedPreset (std::string_view text, const Preset& preset)
{
    if (preset.params.size() > maxPresetParams || preset.extras.size() > maxPresetExtras)
        return "accepted too many rows";

    std::string written;
    const auto result = writePreset (preset, written);

    if (! result.succeeded())
        return result.code == PresetResult::tooLarge && text.size() + 32 > maxPresetFileBytes / 4
                   ? nullptr
                   : "an accepted preset could not be written";

    Preset reread;

    if (! readPreset (written, preset.product, reread).succeeded() || ! samePreset (preset, reread))
        return "a written preset did not read back equal";

    std::string again;

    if (! writePreset (reread, again).succeeded() || again != written)
        return "writing a read-back preset changed its bytes";

    return nullptr;
}

inline const char* checkOneRead (std::string_view text, std::string_view product)
{
    Preset preset;
    preset.name = "left over";
    const auto result = readPreset (text, product, preset);

    if (! result.succeeded())
    {
        if (! isEmpty (preset))
            return "a refused file left data in the output";

        switch (result.code)
        {
            case PresetResult::tooLarge: case PresetResult::damaged:
            case PresetResult::differentPlugin: case PresetResult::newerVersion:
                return result.message.empty() ? "a failure without a message" : nullptr;
            default:
                return "an unexpected result code";
        }
    }

    if (preset.product != product || ! result.message.empty())
        return "success with the wrong product or a message";

    return checkAcceptedPreset (text, preset);
}

// The input as given, then with its "end" line's checksum repaired so that the
// lines above it get explored too.
inline const char* checkReaderProperties (std::string_view text)
{
    std::size_t pos = 0;
    std::string product, name;
    const auto header = readPresetHeader (text, pos, product, name);

    if (pos > text.size())
        return "the header reader moved past the end";

    if (header.succeeded() && (! isValidProductCode (product) || name.empty()))
        return "the header reader accepted a bad product or name";

    if (auto* failure = checkOneRead (text, "Wndl"))
        return failure;

    if (header.succeeded() && product != "Wndl")
        if (auto* failure = checkOneRead (text, product))
            return failure;

    constexpr std::size_t endLine = 21;

    if (text.size() >= endLine && text.substr (text.size() - endLine, 4) == "end " && text.back() == '\n')
    {
        std::string repaired (text);
        const auto body = repaired.size() - endLine;
        repaired.replace (body + 4, 16, toLowerHex (presetChecksum (std::string_view (repaired).substr (0, body)), 16));

        if (auto* failure = checkOneRead (repaired, header.succeeded() ? std::string_view (product) : "Wndl"))
            return failure;
    }

    return nullptr;
}
} // namespace tesmar::presets::fuzz
