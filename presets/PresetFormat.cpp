/*
 * Writes and parses the preset text. writePreset checks the product code, the name, the counts and
 * each entry, then emits a version line, the product, the name, a counted block of "p <id> <8 hex
 * float bits>" lines and a counted block of "x <key> <escaped value>" lines. It ends with an end
 * line holding a 64-bit checksum of everything before it. readPreset walks the same lines in the
 * same order with one shared pos cursor, using readPresetHeader for the first three lines. It
 * refuses any deviation, duplicate, trailing byte or checksum mismatch, and extra values pass
 * through escapeExtraValue and unescapeExtraValue so each stays on one line.
 */
#include "presets/PresetFormat.h"

#include "presets/PresetMessages.h"
#include "presets/PresetNames.h"

#include <bit>
#include <cstdint>

namespace tesmar::presets
{
namespace
{
    constexpr std::string_view versionPrefix = "TESMAR-PRESET ";
    constexpr std::string_view productPrefix = "product ";
    constexpr std::string_view namePrefix = "name ";
    constexpr std::string_view paramsPrefix = "params ";
    constexpr std::string_view paramPrefix = "p ";
    constexpr std::string_view extrasPrefix = "extras ";
    constexpr std::string_view extraPrefix = "x ";
    constexpr std::string_view endPrefix = "end ";
    // "end " plus 16 hex digits: 4 + 16 = 20 bytes, not counting the line feed.
    constexpr std::size_t endLineBytes = 20;
    // Room for the 21-byte end line, with its line feed, that is appended after the size check, so
    // a written file stays within maxPresetFileBytes and readPreset accepts it.
    constexpr std::size_t writerHeadroom = 32;

    PresetResult damagedFile() { return { PresetResult::damaged, messages::damaged }; }

    // A line runs up to the next line feed, which it consumes; a last line
    // without a line feed is not a line.
    bool readLine (std::string_view text, std::size_t& pos, std::string_view& line) noexcept
    {
        if (pos >= text.size())
            return false;

        const auto end = text.find ('\n', pos);

        // Text after the last line feed is never returned, so the end line of a file must itself
        // be followed by a line feed.
        if (end == std::string_view::npos)
            return false;

        line = text.substr (pos, end - pos);
        pos = end + 1;
        return true;
    }

    bool startsWith (std::string_view text, std::string_view prefix) noexcept
    {
        return text.substr (0, prefix.size()) == prefix;
    }

    // 1 to 6 decimal digits; leading zeros are accepted.
    bool parseDecimal (std::string_view text, std::uint32_t& value) noexcept
    {
        // At most six digits keep result below 1000000, so the uint32 cannot overflow; callers
        // check their own tighter limits.
        if (text.empty() || text.size() > 6)
            return false;

        std::uint32_t result = 0;

        for (const auto c : text)
        {
            if (c < '0' || c > '9')
                return false;

            result = result * 10 + static_cast<std::uint32_t> (c - '0');
        }

        value = result;
        return true;
    }

    bool readCountLine (std::string_view text, std::size_t& pos, std::string_view prefix,
                        std::size_t limit, std::size_t& count) noexcept
    {
        std::string_view line;
        std::uint32_t value = 0;

        // A count above limit is refused before the caller reserves anything, so a count of 999999
        // in a file never allocates.
        if (! readLine (text, pos, line) || ! startsWith (line, prefix)
            || ! parseDecimal (line.substr (prefix.size()), value) || value > limit)
            return false;

        count = value;
        return true;
    }

    // All exponent bits set is the IEEE 754 pattern of infinities and NaNs, so only finite values
    // are written or read.
    bool hasAllExponentBitsSet (std::uint32_t bits) noexcept
    {
        return (bits & 0x7F800000u) == 0x7F800000u;
    }

    bool isNameAsStored (std::string_view name)
    {
        std::string trimmed;
        // A stored name must be valid and already equal its trimmed form, so a name line with a
        // leading space is damaged, just as writePreset refuses an untrimmed name.
        return validatePresetName (name, trimmed).succeeded() && trimmed == name;
    }

    // Splits "<first> <rest>" at the first space; no space is malformed.
    bool splitAtFirstSpace (std::string_view text, std::string_view& first, std::string_view& rest) noexcept
    {
        // Only the first space splits, so an extra value may contain spaces while ids and keys
        // cannot.
        const auto space = text.find (' ');

        if (space == std::string_view::npos)
            return false;

        first = text.substr (0, space);
        rest = text.substr (space + 1);
        return true;
    }

    bool isLowerHexDigit (char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
} // namespace

std::string escapeExtraValue (std::string_view value)
{
    std::string escaped;
    escaped.reserve (value.size());

    for (const auto c : value)
    {
        const auto b = static_cast<unsigned char> (c);

        // Backslash, LF and CR get named escapes, and other bytes below 0x20 and DEL become \x
        // plus two lowercase digits, e.g. a tab 0x09 gives \x09. Bytes from 0x80 up pass
        // unchanged, so UTF-8 stays readable and the result holds no line feed or CR.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (b < 0x20 || b == 0x7F)
            escaped += "\\x" + toLowerHex (b, 2);
        else
            escaped += c;
    }

    return escaped;
}

bool unescapeExtraValue (std::string_view escaped, std::string& out)
{
    std::string value;
    // Capped at the limit, since escapes only ever shrink the text when decoded.
    value.reserve (escaped.size() < maxExtraValueBytes ? escaped.size() : maxExtraValueBytes);

    for (std::size_t i = 0; i < escaped.size(); ++i)
    {
        // Checked before each input character, so the decoded value may reach maxExtraValueBytes
        // exactly, but any further character fails.
        if (value.size() >= maxExtraValueBytes)
            return false;

        const auto c = escaped[i];

        if (c != '\\')
        {
            value += c;
            continue;
        }

        // A lone trailing backslash is malformed.
        if (i + 1 >= escaped.size())
            return false;

        const auto kind = escaped[++i];

        if (kind == '\\')
            value += '\\';
        else if (kind == 'n')
            value += '\n';
        else if (kind == 'r')
            value += '\r';
        else if (kind == 'x')
        {
            // Two more characters must follow the x and both must be lowercase hex; uppercase as
            // in \x0A is refused because the writer only emits lowercase.
            if (escaped.size() - i < 3 || ! isLowerHexDigit (escaped[i + 1]) || ! isLowerHexDigit (escaped[i + 2]))
                return false;

            std::uint64_t byte = 0;
            // Cannot fail here, as both digits were checked above.
            parseLowerHex (escaped.substr (i + 1, 2), byte);
            value += static_cast<char> (byte);
            i += 2;
        }
        else
            return false;
    }

    out = std::move (value);
    return true;
}

PresetResult writePreset (const Preset& preset, std::string& out)
{
    // Cleared first so a failed write never leaves partial text in out.
    out.clear();

    if (! isValidProductCode (preset.product))
        return { PresetResult::damaged, messages::badProductCode };

    std::string trimmed;

    if (auto result = validatePresetName (preset.name, trimmed); ! result.succeeded())
        return result;

    if (trimmed != preset.name)
        return { PresetResult::invalidName, messages::notTrimmed };

    // Checked before any text is built, giving tooLarge rather than damaged.
    if (preset.params.size() > maxPresetParams || preset.extras.size() > maxPresetExtras)
        return { PresetResult::tooLarge, messages::tooManySettings };

    std::string text;
    text += versionPrefix;
    text += std::to_string (presetFormatVersion);
    text += '\n';
    text += productPrefix;
    text += preset.product;
    text += '\n';
    text += namePrefix;
    text += preset.name;
    text += '\n';
    text += paramsPrefix;
    text += std::to_string (preset.params.size());
    text += '\n';

    for (const auto& param : preset.params)
    {
        // The raw bit pattern is stored so the value reads back bit-exactly; 0.5f is written as
        // 3f000000.
        const auto bits = std::bit_cast<std::uint32_t> (param.value);

        if (! isValidParamId (param.id) || hasAllExponentBitsSet (bits))
            return { PresetResult::damaged, messages::parameterNotSaved + param.id };

        text += paramPrefix;
        text += param.id;
        text += ' ';
        text += toLowerHex (bits, 8);
        text += '\n';
    }

    text += extrasPrefix;
    text += std::to_string (preset.extras.size());
    text += '\n';

    for (const auto& extra : preset.extras)
    {
        // An invalid key is reported as tooLarge too, with the key appended to the message.
        if (! isValidExtraKey (extra.key) || extra.value.size() > maxExtraValueBytes)
            return { PresetResult::tooLarge, messages::extraNotSaved + extra.key };

        text += extraPrefix;
        text += extra.key;
        text += ' ';
        text += escapeExtraValue (extra.value);
        text += '\n';
    }

    if (text.size() + writerHeadroom > maxPresetFileBytes)
        return { PresetResult::tooLarge, messages::presetTooLarge };

    // The checksum covers every byte up to and including the last extra line's line feed, the same
    // range readPreset recomputes.
    const auto checksum = presetChecksum (text);
    text += endPrefix;
    text += toLowerHex (checksum, 16);
    text += '\n';
    out = std::move (text);
    return {};
}

PresetResult readPresetHeader (std::string_view text, std::size_t& pos,
                               std::string& product, std::string& name)
{
    std::string_view line;
    std::uint32_t version = 0;

    // Any failure on the first line means the text is not a preset at all; version 0 is refused
    // the same way.
    if (! readLine (text, pos, line) || line.size() < versionPrefix.size() || ! startsWith (line, versionPrefix)
        || ! parseDecimal (line.substr (versionPrefix.size()), version) || version == 0)
        return { PresetResult::damaged, messages::notAPreset };

    // A higher version gives newerVersion instead of damaged, and nothing after the version line
    // is read.
    if (version > static_cast<std::uint32_t> (presetFormatVersion))
        return { PresetResult::newerVersion, messages::newerVersion };

    if (! readLine (text, pos, line) || ! startsWith (line, productPrefix))
        return damagedFile();

    // Assigned before validation, so on failure product holds the refused text.
    product.assign (line.substr (productPrefix.size()));

    if (! isValidProductCode (product))
        return damagedFile();

    if (! readLine (text, pos, line) || ! startsWith (line, namePrefix))
        return damagedFile();

    name.assign (line.substr (namePrefix.size()));

    if (! isNameAsStored (name))
        return damagedFile();

    return {};
}

PresetResult readPreset (std::string_view text, std::string_view expectedProduct, Preset& out)
{
    // Reset first so that every early return leaves out empty.
    out = Preset {};

    if (text.size() > maxPresetFileBytes)
        return { PresetResult::tooLarge, messages::fileTooLarge };

    // The writer never emits a NUL or a raw CR, because escapes and the name rules exclude both,
    // so either byte marks the file as damaged.
    if (text.find ('\0') != std::string_view::npos || text.find ('\r') != std::string_view::npos)
        return damagedFile();

    Preset preset;
    std::size_t pos = 0;

    if (auto result = readPresetHeader (text, pos, preset.product, preset.name); ! result.succeeded())
        return result;

    // Compared after the header so that another plugin's valid file gives differentPlugin, not
    // damaged.
    if (preset.product != expectedProduct)
        return { PresetResult::differentPlugin, messages::differentPlugin };

    std::size_t paramCount = 0;

    if (! readCountLine (text, pos, paramsPrefix, maxPresetParams, paramCount))
        return damagedFile();

    // paramCount is at most maxPresetParams here.
    preset.params.reserve (paramCount);

    for (std::size_t i = 0; i < paramCount; ++i)
    {
        std::string_view line, id, valueText;
        std::uint64_t bits = 0;

        // Each value must be exactly 8 lowercase hex digits, the width writePreset uses, and must
        // be finite.
        if (! readLine (text, pos, line) || ! startsWith (line, paramPrefix)
            || ! splitAtFirstSpace (line.substr (paramPrefix.size()), id, valueText)
            || ! isValidParamId (id) || valueText.size() != 8 || ! parseLowerHex (valueText, bits)
            || hasAllExponentBitsSet (static_cast<std::uint32_t> (bits)))
            return damagedFile();

        // A repeated id makes the file damaged; each line is compared with all earlier entries.
        for (const auto& earlier : preset.params)
            if (earlier.id == id)
                return damagedFile();

        preset.params.push_back ({ std::string (id), std::bit_cast<float> (static_cast<std::uint32_t> (bits)) });
    }

    std::size_t extraCount = 0;

    if (! readCountLine (text, pos, extrasPrefix, maxPresetExtras, extraCount))
        return damagedFile();

    for (std::size_t i = 0; i < extraCount; ++i)
    {
        std::string_view line, key, escaped;
        std::string value;

        if (! readLine (text, pos, line) || ! startsWith (line, extraPrefix)
            || ! splitAtFirstSpace (line.substr (extraPrefix.size()), key, escaped)
            || ! isValidExtraKey (key) || ! unescapeExtraValue (escaped, value))
            return damagedFile();

        for (const auto& earlier : preset.extras)
            if (earlier.key == key)
                return damagedFile();

        preset.extras.push_back ({ std::string (key), std::move (value) });
    }

    // pos is now just past the last extra line, so the checksum covers text[0, checksummedBytes).
    const auto checksummedBytes = pos;
    std::string_view line;
    std::uint64_t expected = 0;

    // The end line must be exactly 20 bytes, end exactly at the end of the text, and match the
    // checksum recomputed over the bytes before it.
    if (! readLine (text, pos, line) || line.size() != endLineBytes || ! startsWith (line, endPrefix)
        || ! parseLowerHex (line.substr (endPrefix.size()), expected) || pos != text.size()
        || presetChecksum (text.substr (0, checksummedBytes)) != expected)
        return damagedFile();

    // Only a fully checked preset ever reaches out.
    out = std::move (preset);
    return {};
}
} // namespace tesmar::presets
