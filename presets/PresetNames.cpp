/*
 * Implements the name rules and the shared text helpers. validatePresetName checks UTF-8, trims
 * ASCII spaces and refuses control and a set of formatting code points. presetFileStem turns a
 * name into a file-name stem that avoids characters and names Windows refuses. The isValid
 * functions fix the identifier alphabets the codec requires, and the hex and checksum helpers
 * produce the fixed-width lowercase digits and 64-bit checksums that PresetFormat writes and
 * verifies.
 */
#include "presets/PresetNames.h"

#include "presets/PresetMessages.h"
#include "presets/Utf8.h"

#include <array>

namespace tesmar::presets
{
namespace
{
    bool isRefusedInName (char32_t cp) noexcept
    {
        // Refuses everything below 0x20, 0x7F through 0x9F, and a listed set of single code points
        // and ranges, all reported as control characters.
        return cp <= 0x1F
            || (cp >= 0x7F && cp <= 0x9F)
            || cp == 0x061C
            || cp == 0x200E || cp == 0x200F
            || cp == 0x2028 || cp == 0x2029
            || (cp >= 0x202A && cp <= 0x202E)
            || (cp >= 0x2066 && cp <= 0x2069)
            || cp == 0xFEFF;
    }

    // Code points that Windows refuses in file names, or that would be
    // misread in one, become '_' in a stem.
    bool isAllowedInStem (char32_t cp) noexcept
    {
        // Everything from 0xA0 up is kept, so names in any script keep their letters in the stem.
        if (cp >= 0xA0)
            return true;

        // Bytes below 0x20 and 0x7F through 0x9F become '_'.
        if (cp < 0x20 || cp >= 0x7F)
            return false;

        switch (cp)
        {
            case '"': case '*': case '/': case ':': case '<':
            case '>': case '?': case '\\': case '|':
                return false;
            default:
                return true;
        }
    }

    void removeTrailingDotsAndSpaces (std::string& text)
    {
        while (! text.empty() && (text.back() == '.' || text.back() == ' '))
            text.pop_back();
    }

    bool isReservedStem (const std::string& stem)
    {
        // Only the part before the first full stop counts, lowercased, so "CON.backup" and "Nul"
        // are both reserved.
        const auto base = asciiLower (std::string_view (stem).substr (0, stem.find ('.')));

        if (base == "con" || base == "prn" || base == "aux" || base == "nul")
            return true;

        // Needs "com" or "lpt" followed by more: "com1" is reserved, while "com" and "com12" are
        // not.
        if (base.size() < 4 || (base.compare (0, 3, "com") != 0 && base.compare (0, 3, "lpt") != 0))
            return false;

        const auto rest = std::string_view (base).substr (3);

        if (rest.size() == 1)
            return rest[0] >= '0' && rest[0] <= '9';

        // Superscript one, two and three, which Windows also treats as digits here.
        return rest == "\xC2\xB9" || rest == "\xC2\xB2" || rest == "\xC2\xB3";
    }

    bool isCodeByte (char c) noexcept
    {
        return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
} // namespace

PresetResult validatePresetName (std::string_view name, std::string& trimmed)
{
    trimmed.clear();

    // The decoding loop below relies on this check, which is why it ignores decodeUtf8's result.
    if (! detail::isValidUtf8 (name))
        return { PresetResult::invalidName, messages::invalidText };

    const auto first = name.find_first_not_of (' ');

    if (first == std::string_view::npos)
        return { PresetResult::invalidName, messages::emptyName };

    // Only ASCII spaces are trimmed, so "  Pad  " becomes "Pad".
    const auto core = name.substr (first, name.find_last_not_of (' ') - first + 1);

    std::size_t codePoints = 0;
    bool onlyFullStops = true;

    for (std::size_t pos = 0; pos < core.size();)
    {
        char32_t cp = 0;
        std::size_t length = 0;
        detail::decodeUtf8 (core, pos, cp, length); // validated above

        if (isRefusedInName (cp))
            return { PresetResult::invalidName, messages::controlCharacters };

        // Stays true only while every code point is a full stop, so "." and "..." are refused.
        onlyFullStops = onlyFullStops && cp == U'.';
        ++codePoints;
        pos += length;
    }

    // Counted in code points of the trimmed core, not bytes, so 64 characters of any script are
    // accepted.
    if (codePoints > maxNameCodePoints)
        return { PresetResult::invalidName, messages::nameTooLong };

    if (onlyFullStops)
        return { PresetResult::invalidName, messages::onlyFullStops };

    trimmed.assign (core);
    return {};
}

std::string presetFileStem (std::string_view name)
{
    std::string stem;
    // One extra byte allows for a leading '_' on a reserved stem.
    stem.reserve (name.size() + 1);

    for (std::size_t pos = 0; pos < name.size();)
    {
        char32_t cp = 0;
        std::size_t length = 0;

        // Each undecodable byte becomes one '_' and decoding resumes at the next byte.
        if (! detail::decodeUtf8 (name, pos, cp, length))
        {
            stem += '_';
            ++pos;
            continue;
        }

        if (isAllowedInStem (cp))
            stem.append (name.substr (pos, length));
        else
            stem += '_';

        pos += length;
    }

    // A leading full stop would make a hidden file on POSIX systems.
    if (! stem.empty() && stem.front() == '.')
        stem.front() = '_';

    removeTrailingDotsAndSpaces (stem);

    if (stem.empty())
        stem = fallbackStem;

    // Prefixing '_' turns "nul" into "_nul", which is no longer reserved.
    if (isReservedStem (stem))
        stem.insert (stem.begin(), '_');

    // A long stem is cut to at most 87 bytes and gets '-' plus 8 hex digits of the whole name's
    // checksum, at most 87 + 1 + 8 = 96 bytes.
    if (stem.size() > maxStemBytes)
    {
        auto cut = stemCutPosition;

        // Steps back over UTF-8 continuation bytes so the cut falls on a character boundary.
        while (cut > 0 && (static_cast<unsigned char> (stem[cut]) & 0xC0u) == 0x80u)
            --cut;

        stem.resize (cut);
        removeTrailingDotsAndSpaces (stem);
        stem += '-';
        stem += toLowerHex (presetChecksum (name) & 0xFFFFFFFFull, 8);
    }

    return stem;
}

bool hasPresetExtension (std::string_view fileName) noexcept
{
    // At least one byte must precede the extension, so ".tspreset" alone is refused; the
    // comparison ignores ASCII case.
    if (fileName.size() <= presetExtension.size())
        return false;

    const auto tail = fileName.substr (fileName.size() - presetExtension.size());

    for (std::size_t i = 0; i < tail.size(); ++i)
    {
        auto c = tail[i];

        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

        if (c != presetExtension[i])
            return false;
    }

    return true;
}

bool isValidProductCode (std::string_view text) noexcept
{
    // 1 to 16 letters, digits, '-' or '_'.
    if (text.empty() || text.size() > 16)
        return false;

    for (const auto c : text)
        if (! isCodeByte (c))
            return false;

    return true;
}

bool isValidParamId (std::string_view text) noexcept
{
    if (text.empty() || text.size() > 128)
        return false;

    for (const auto c : text)
    {
        const auto b = static_cast<unsigned char> (c);

        // Printable ASCII without space, so an id never contains the separator that
        // splitAtFirstSpace looks for.
        if (b < 0x21 || b > 0x7E)
            return false;
    }

    return true;
}

bool isValidExtraKey (std::string_view text) noexcept
{
    if (text.empty() || text.size() > 64)
        return false;

    for (const auto c : text)
        if (! isCodeByte (c) && c != '.')
            return false;

    return true;
}

std::string asciiLower (std::string_view text)
{
    std::string result (text);

    for (auto& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

    return result;
}

std::string toLowerHex (std::uint64_t value, int width)
{
    static constexpr std::array<char, 16> digits { '0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };
    if (width <= 0)
        return {};

    std::string result (static_cast<std::size_t> (width), '0');

    // Fills from the right and stops once value is 0, keeping the leading zeros; digits beyond
    // width are dropped, e.g. (0x1f, 4) gives "001f" and (0x1f, 1) gives "f".
    for (auto i = result.size(); i-- > 0 && value != 0;)
    {
        result[i] = digits[value & 0xFu];
        value >>= 4;
    }

    return result;
}

bool parseLowerHex (std::string_view text, std::uint64_t& out) noexcept
{
    // At most 16 digits fit in 64 bits, so the shift never loses a digit.
    if (text.empty() || text.size() > 16)
        return false;

    std::uint64_t value = 0;

    for (const auto c : text)
    {
        std::uint64_t digit = 0;

        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t> (c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t> (c - 'a' + 10);
        else
            return false;

        value = (value << 4) | digit;
    }

    out = value;
    return true;
}

std::uint64_t presetChecksum (std::string_view bytes) noexcept
{
    // XORs each byte into h, then multiplies by checksumPrime modulo 2^64; an empty input returns
    // checksumOffsetBasis.
    auto h = checksumOffsetBasis;

    for (const auto c : bytes)
    {
        h ^= static_cast<unsigned char> (c);
        h *= checksumPrime;
    }

    return h;
}
} // namespace tesmar::presets
