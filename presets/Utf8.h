#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tesmar::presets::detail
{
// Decodes one code point at pos with the strict rule shared by names, stems and
// paths: no overlong forms, no surrogates, nothing above U+10FFFF, and the whole
// sequence must fit. On success stores the code point and its byte length.
inline bool decodeUtf8 (std::string_view text, std::size_t pos, char32_t& codePoint, std::size_t& length) noexcept
{
    if (pos >= text.size())
        return false;

    const auto lead = static_cast<unsigned char> (text[pos]);

    if (lead < 0x80)
    {
        codePoint = lead;
        length = 1;
        return true;
    }

    std::size_t count = 0;
    char32_t value = 0;
    char32_t smallest = 0;

    if ((lead & 0xE0u) == 0xC0u)      { count = 2; value = lead & 0x1Fu; smallest = 0x80; }
    else if ((lead & 0xF0u) == 0xE0u) { count = 3; value = lead & 0x0Fu; smallest = 0x800; }
    else if ((lead & 0xF8u) == 0xF0u) { count = 4; value = lead & 0x07u; smallest = 0x10000; }
    else                              return false;

    if (count > text.size() - pos)
        return false;

    for (std::size_t i = 1; i < count; ++i)
    {
        const auto next = static_cast<unsigned char> (text[pos + i]);

        if ((next & 0xC0u) != 0x80u)
            return false;

        value = (value << 6) | (next & 0x3Fu);
    }

    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return false;

    codePoint = value;
    length = count;
    return true;
}

// True when every byte of the text belongs to a valid code point.
inline bool isValidUtf8 (std::string_view text) noexcept
{
    for (std::size_t pos = 0; pos < text.size();)
    {
        char32_t cp = 0;
        std::size_t length = 0;

        if (! decodeUtf8 (text, pos, cp, length))
            return false;

        pos += length;
    }

    return true;
}
} // namespace tesmar::presets::detail
