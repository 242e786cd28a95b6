#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Builds preset file text inside tests with a checksum computed here, apart
// from the code under test.
namespace presettest
{
inline std::uint64_t fnv (const std::string& bytes)
{
    std::uint64_t h = 0x14650FB0739D0383ull;
    for (const unsigned char b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

inline std::string sealed (const std::string& body)
{
    char digits[17] {};
    std::snprintf (digits, sizeof (digits), "%016llx", static_cast<unsigned long long> (fnv (body)));
    return body + "end " + digits + "\n";
}

// Header, params and extras lines of a preset, each line given without its line feed.
inline std::string lines (std::initializer_list<std::string> items)
{
    std::string text;
    for (const auto& line : items)
        text += line + "\n";
    return text;
}

inline const std::string workedExample =
    "TESMAR-PRESET 1\nproduct Wndl\nname Soft\nparams 1\np amount 3f000000\nextras 1\n"
    "x note line1\\nline2\nend c8a544cc5660bcc0\n";
} // namespace presettest
