/*
 * Checks the preset text format's writer, reader, header reader and extra-value escaping against
 * exact bytes, result codes and user-facing messages. Tests write presets and read them back,
 * compare with fixed texts from PresetTestText.h, where sealed appends the checksummed end line,
 * and run tables of malformed inputs that each expect one code and message. The codes seen here
 * are 1 for name problems, 7 for size and count limits, 8 for damaged or unrecognised text, 9 for
 * another product and 10 for a newer version. Every refused read must leave the Preset empty and
 * every refused write must leave the output string empty.
 */
#include "presets/PresetFormat.h"

#include "PresetTestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using namespace tesmar::presets;
using presettest::lines;
using presettest::sealed;

// The exact messages readPreset returns, compared as whole strings, so rewording in the library
// needs the same change here.
const std::string damaged = "The preset file is damaged.";
const std::string notAPreset = "This is not a Tesmar preset.";
const std::string newer = "This preset was saved by a newer version of the plugin.";
const std::string otherPlugin = "This preset belongs to a different plugin.";
const std::string tooLargeFile = "That file is too large to be a preset.";

// One parameter and one extra whose value holds a line feed, so writing must escape it; the result
// must equal presettest::workedExample, which the next test pins at 116 bytes.
Preset workedExamplePreset()
{
    return { "Wndl", "Soft", { { "amount", 0.5f } }, { { "note", "line1\nline2" } } };
}

// Copies the float's bytes into an integer, so tests can tell -0.0f from 0.0f, which == treats as
// equal, and compare values bit for bit.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

// Inverse of bitsOf, used to build a float with an exact bit pattern such as 0x3e99999a.
float floatOf (std::uint32_t bits)
{
    float v = 0;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

TEST (PresetFormat, WorkedExampleIsExactAndRoundTrips)
{
    // Starts non-empty so the test also proves writePreset replaces the output rather than
    // appending to it.
    std::string text = "stale";
    ASSERT_TRUE (writePreset (workedExamplePreset(), text).succeeded());
    EXPECT_EQ (text, presettest::workedExample);
    EXPECT_EQ (text.size(), 116u);

    Preset read;
    const auto result = readPreset (text, "Wndl", read);
    ASSERT_TRUE (result.succeeded()) << result.message;
    EXPECT_EQ (read.product, "Wndl");
    EXPECT_EQ (read.name, "Soft");
    ASSERT_EQ (read.params.size(), 1u);
    EXPECT_EQ (read.params[0].id, "amount");
    EXPECT_EQ (read.params[0].value, 0.5f);
    ASSERT_EQ (read.extras.size(), 1u);
    EXPECT_EQ (read.extras[0].key, "note");
    EXPECT_EQ (read.extras[0].value, "line1\nline2");

    // Writing what was read must reproduce the same bytes, so the format round-trips byte for
    // byte, not just value for value.
    std::string again;
    ASSERT_TRUE (writePreset (read, again).succeeded());
    EXPECT_EQ (again, text);
}

TEST (PresetFormat, ValuesAreTheirIeeeBits)
{
    // Each value is written as eight lower-case hex digits of its IEEE bits; -0.0f and denorm_min
    // show that no decimal rounding or sign loss happens on the way.
    const std::pair<float, std::string> cases[] = {
        { 1.0f, "3f800000" }, { 0.5f, "3f000000" }, { 0.25f, "3e800000" }, { 0.0f, "00000000" },
        { -0.0f, "80000000" }, { std::numeric_limits<float>::denorm_min(), "00000001" },
        { std::numeric_limits<float>::max(), "7f7fffff" }, { -2.0f, "c0000000" },
    };
    for (const auto& [value, digits] : cases)
    {
        std::string text;
        ASSERT_TRUE (writePreset ({ "Wndl", "V", { { "v", value } }, {} }, text).succeeded());
        // Searching for the whole line, from the preceding line feed to the next, pins the layout
        // "p <id> <digits>" and not just the digits somewhere in the text.
        EXPECT_NE (text.find ("\np v " + digits + "\n"), std::string::npos) << digits;

        Preset read;
        ASSERT_TRUE (readPreset (text, "Wndl", read).succeeded());
        EXPECT_EQ (bitsOf (read.params[0].value), bitsOf (value)) << digits;
    }
}

TEST (PresetFormat, ExtraValuesAreEscapedAndRestored)
{
    // Covers backslash, LF, CR, tab, space, NUL, DEL, 0x1F and the high bytes 0x80 and 0xFF; the
    // expected text shows backslash doubled, LF and CR as \n and \r, tab and the other control
    // bytes as lower-case \xhh, while space and bytes from 0x80 pass through unchanged.
    std::string raw = "a\\b\nc\rd\te ";
    raw += '\0';
    raw += '\x7F';
    raw += "\x1F\x80\xFF";
    EXPECT_EQ (escapeExtraValue (raw), "a\\\\b\\nc\\rd\\x09e \\x00\\x7f\\x1f\x80\xFF");

    std::string back;
    ASSERT_TRUE (unescapeExtraValue (escapeExtraValue (raw), back));
    EXPECT_EQ (back, raw);

    // Refused: a lone or trailing backslash, escapes other than the written ones (\t), \x with
    // fewer than two digits, upper-case hex (\x0A), non-hex digits and upper-case X.
    for (const std::string bad : { "\\", "a\\", "\\t", "\\x", "\\x0", "\\x0A", "\\xg0", "\\X00" })
    {
        // A refused unescape must leave its output untouched, hence the "kept" check.
        std::string out = "kept";
        EXPECT_FALSE (unescapeExtraValue (bad, out)) << bad;
        EXPECT_EQ (out, "kept");
    }

    // 524288 decoded bytes is the largest value accepted; one more byte fails whether it comes raw
    // or from an escape.
    std::string exact (524288, 'v');
    EXPECT_TRUE (unescapeExtraValue (exact, back));
    EXPECT_FALSE (unescapeExtraValue (exact + "v", back));
    EXPECT_FALSE (unescapeExtraValue (exact + "\\n", back));
}

TEST (PresetFormat, WriterRefusals)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case { Preset preset; int code; std::string message; };

    // 4097 parameters and 17 extras are each one past the limits of 4096 and 16.
    std::vector<PresetParam> tooManyParams (4097, PresetParam { "p", 0.0f });
    std::vector<PresetExtra> tooManyExtras (17, PresetExtra { "k", "" });

    // Names are refused rather than trimmed when they start or end with a space; parameter ids
    // with a space or empty, NaN and infinity give code 8 naming the id, while a bad extra key or
    // an oversized value gives code 7; two values of exactly the per-extra limit pass one by one
    // but together break the file limit.
    const Case cases[] = {
        { { "", "Soft", {}, {} }, 8, "Bad product code." },
        { { "Wn.l", "Soft", {}, {} }, 8, "Bad product code." },
        { { "Wndl", "", {}, {} }, 1, "A preset needs a name." },
        { { "Wndl", "a\tb", {}, {} }, 1, "Preset names cannot contain control characters." },
        { { "Wndl", " Soft", {}, {} }, 1, "The name must be trimmed before saving." },
        { { "Wndl", "Soft ", {}, {} }, 1, "The name must be trimmed before saving." },
        { { "Wndl", "Soft", tooManyParams, {} }, 7, "Too many settings to save." },
        { { "Wndl", "Soft", {}, tooManyExtras }, 7, "Too many settings to save." },
        { { "Wndl", "Soft", { { "ok", 0.1f }, { "a b", 0.0f } }, {} }, 8, "A parameter could not be saved: a b" },
        { { "Wndl", "Soft", { { "", 0.0f } }, {} }, 8, "A parameter could not be saved: " },
        { { "Wndl", "Soft", { { "n", nan } }, {} }, 8, "A parameter could not be saved: n" },
        { { "Wndl", "Soft", { { "i", -inf } }, {} }, 8, "A parameter could not be saved: i" },
        { { "Wndl", "Soft", {}, { { "k:", "" } } }, 7, "An extra could not be saved: k:" },
        { { "Wndl", "Soft", {}, { { "big", std::string (524289, 'v') } } }, 7, "An extra could not be saved: big" },
        { { "Wndl", "Soft", {}, { { "a", std::string (524288, 'v') }, { "b", std::string (524288, 'v') } } },
          7, "The preset is too large to save." },
    };

    for (const auto& c : cases)
    {
        // Every refusal must clear the "stale" output so no partial text survives.
        std::string out = "stale";
        const auto result = writePreset (c.preset, out);
        EXPECT_EQ (result.code, c.code) << c.message;
        EXPECT_EQ (result.message, c.message);
        EXPECT_TRUE (out.empty());
    }
}

TEST (PresetFormat, WriterSizeLimitCountsThirtyTwoBytesForTheEndLine)
{
    // Two extras fill the text to exactly 1048576 - 32 bytes before the end line.
    const std::string head = lines ({ "TESMAR-PRESET 1", "product Wndl", "name Big", "params 0", "extras 2" });
    // Each extra line frame, "x a \n" or "x b \n", is five bytes beside its value, so fill is what
    // remains for the two values after the head and both frames.
    const auto fixed = head.size() + 2 * std::string ("x a \n").size();
    const auto fill = 1048576 - 32 - fixed;
    const auto first = fill / 2;

    Preset preset { "Wndl", "Big", {}, { { "a", std::string (first, 'v') }, { "b", std::string (fill - first, 'v') } } };
    std::string text;
    ASSERT_TRUE (writePreset (preset, text).succeeded());
    // The real end line written is 21 bytes ("end ", 16 hex digits, line feed), so the file is
    // 1048576 - 11 bytes long.
    EXPECT_EQ (text.size(), 1048576u - 32u + 21u);

    preset.extras[1].value += 'v';
    const auto result = writePreset (preset, text);
    EXPECT_EQ (result.code, 7);
    EXPECT_EQ (result.message, "The preset is too large to save.");
}

// One malformed input for the reader table; what labels the failure output.
struct ReadCase
{
    const char* what;
    std::string text;
    int code;
    std::string message;
};

// Builds everything up to and including the extras section but no end line, with the version
// spliced in raw so the digit rules can be tested.
std::string body (const std::string& version, const std::string& params, const std::string& extras)
{
    return "TESMAR-PRESET " + version + "\nproduct Wndl\nname Soft\n" + params + extras;
}

TEST (PresetFormat, ReaderRefusesEveryMalformedFile)
{
    // Seals a version 1 body, so each such case is refused by its content and not by a wrong
    // checksum.
    const auto ok = [] (const std::string& p, const std::string& x) { return sealed (body ("1", p, x)); };
    const std::string p1 = "params 1\np amount 3f000000\n";
    const std::string x0 = "extras 0\n";
    const auto valid = ok (p1, x0);

    auto changedByte = valid;
    // Turns "3f000000" into "3e000000", still a well-formed float, so only the checksum can catch
    // the change.
    changedByte[valid.find ("3f000000") + 1] = 'e';
    auto changedChecksum = valid;
    // Flips the last checksum digit, just before the final line feed, between '0' and '1' so it
    // always changes.
    changedChecksum[valid.size() - 2] = changedChecksum[valid.size() - 2] == '0' ? '1' : '0';

    // Replaces every line feed, including the one ending the end line, with CR LF.
    std::string crlf;
    for (const auto c : valid)
        crlf += c == '\n' ? std::string ("\r\n") : std::string (1, c);

    // Bad magic or version digits (no sign, zero, or seven digits; six are allowed) give
    // notAPreset; a version above 1 gives newer even when the rest is garbage; size limits give
    // code 7; another valid product code gives 9; everything else gives damaged.
    const ReadCase cases[] = {
        { "empty", "", 8, notAPreset },
        { "no line feed", "TESMAR-PRESET 1", 8, notAPreset },
        { "no digits", sealed ("TESMAR-PRESET\nproduct Wndl\nname Soft\nparams 0\nextras 0\n"), 8, notAPreset },
        { "no digits after space", sealed (body ("", "params 0\n", x0)), 8, notAPreset },
        { "seven digits", sealed (body ("0000001", "params 0\n", x0)), 8, notAPreset },
        { "version zero", sealed (body ("0", "params 0\n", x0)), 8, notAPreset },
        { "version sign", sealed (body ("+1", "params 0\n", x0)), 8, notAPreset },
        { "lower-case magic", "tesmar-preset 1\n", 8, notAPreset },
        { "version two", sealed (body ("2", "params 0\n", x0)), 10, newer },
        { "version two, rest garbage", "TESMAR-PRESET 2\ngarbage", 10, newer },
        { "crlf", crlf, 8, damaged },
        { "cr inside an extra", sealed (body ("1", "params 0\n", "extras 1\nx k a\rb\n")), 8, damaged },
        { "nul inside an extra", sealed (body ("1", "params 0\n", std::string ("extras 1\nx k a\0b\n", 17))), 8, damaged },
        { "other product", sealed ("TESMAR-PRESET 1\nproduct Othr\nname Soft\nparams 0\nextras 0\n"), 9, otherPlugin },
        { "bad product", sealed ("TESMAR-PRESET 1\nproduct Wn.l\nname Soft\nparams 0\nextras 0\n"), 8, damaged },
        { "no product line", "TESMAR-PRESET 1\n", 8, damaged },
        { "name with leading space", sealed ("TESMAR-PRESET 1\nproduct Wndl\nname  Soft\nparams 0\nextras 0\n"), 8, damaged },
        { "name only dots", sealed ("TESMAR-PRESET 1\nproduct Wndl\nname ..\nparams 0\nextras 0\n"), 8, damaged },
        { "name with bidi mark", sealed ("TESMAR-PRESET 1\nproduct Wndl\nname a\xE2\x80\x8F\nparams 0\nextras 0\n"), 8, damaged },
        { "name line missing", "TESMAR-PRESET 1\nproduct Wndl\n", 8, damaged },
        { "params 4097", ok ("params 4097\n", x0), 8, damaged },
        { "params with sign", ok ("params +1\np amount 3f000000\n", x0), 8, damaged },
        { "params seven digits", ok ("params 0000001\np amount 3f000000\n", x0), 8, damaged },
        { "fewer params than counted", ok ("params 2\np amount 3f000000\n", x0), 8, damaged },
        { "two spaces", ok ("params 1\np amount  3f000000\n", x0), 8, damaged },
        { "upper-case digits", ok ("params 1\np amount 3F000000\n", x0), 8, damaged },
        { "seven digits", ok ("params 1\np amount 3f00000\n", x0), 8, damaged },
        { "nine digits", ok ("params 1\np amount 3f0000000\n", x0), 8, damaged },
        { "infinity", ok ("params 1\np amount 7f800000\n", x0), 8, damaged },
        { "negative nan", ok ("params 1\np amount ffc00000\n", x0), 8, damaged },
        { "no space", ok ("params 1\np amount\n", x0), 8, damaged },
        { "repeated id", ok ("params 2\np a 00000000\np a 00000000\n", x0), 8, damaged },
        { "blank line", ok ("params 1\n\np amount 3f000000\n", x0), 8, damaged },
        { "extras 17", ok (p1, "extras 17\n"), 8, damaged },
        { "extra without space", ok (p1, "extras 1\nx key\n"), 8, damaged },
        { "bad key", ok (p1, "extras 1\nx k:y v\n"), 8, damaged },
        { "upper-case escape", ok (p1, "extras 1\nx k \\x0A\n"), 8, damaged },
        { "bad escape", ok (p1, "extras 1\nx k \\t\n"), 8, damaged },
        { "trailing backslash", ok (p1, "extras 1\nx k v\\\n"), 8, damaged },
        { "repeated key", ok (p1, "extras 2\nx k a\nx k b\n"), 8, damaged },
        { "changed byte", changedByte, 8, damaged },
        { "changed checksum", changedChecksum, 8, damaged },
        { "upper-case checksum", body ("1", p1, x0) + "end " + std::string (16, 'A') + "\n", 8, damaged },
        { "short end line", body ("1", p1, x0) + "end 0123\n", 8, damaged },
        { "no final line feed", valid.substr (0, valid.size() - 1), 8, damaged },
        { "byte after end", valid + "x", 8, damaged },
        { "line after end", valid + "\n", 8, damaged },
        { "no end line", body ("1", p1, x0), 8, damaged },
        { "too large", std::string (1048577, 'x'), 7, tooLargeFile },
        { "too large valid start", valid + std::string (1048577 - valid.size(), '\n'), 7, tooLargeFile },
    };

    for (const auto& c : cases)
    {
        // Starts filled in so the test proves a failed read clears every field.
        Preset out { "X", "Y", { { "z", 1.0f } }, {} };
        const auto result = readPreset (c.text, "Wndl", out);
        EXPECT_EQ (result.code, c.code) << c.what;
        EXPECT_EQ (result.message, c.message) << c.what;
        EXPECT_TRUE (out.product.empty() && out.name.empty() && out.params.empty() && out.extras.empty()) << c.what;
    }

    Preset out;
    EXPECT_TRUE (readPreset (valid, "Wndl", out).succeeded());

    // Line ends converted to CR LF already break the first line for the header reader.
    std::size_t pos = 0;
    std::string product, name;
    // The header reader alone reports notAPreset for this text, while the full reader reported
    // damaged for the same bytes in the table above.
    const auto header = readPresetHeader (crlf, pos, product, name);
    EXPECT_EQ (header.code, 8);
    EXPECT_EQ (header.message, notAPreset);
}

TEST (PresetFormat, ReaderAcceptsWhatTheRulesAllow)
{
    struct Case { const char* what; std::string text; std::size_t params, extras; };
    // Accepted: leading zeros in the version and counts, raw tab and bytes from 0x80 in extra
    // values, spaces kept exactly, an empty value and punctuation in a parameter id.
    const Case cases[] = {
        { "zero counts", sealed (body ("1", "params 0\n", "extras 0\n")), 0, 0 },
        { "leading zeros", sealed (body ("000001", "params 000\n", "extras 01\nx k v\n")), 0, 1 },
        { "raw tab and high bytes", sealed (body ("1", "params 0\n", "extras 1\nx k a\tb \xC3\xA9\xFF\n")), 0, 1 },
        { "value with spaces", sealed (body ("1", "params 0\n", "extras 1\nx k  two  spaces \n")), 0, 1 },
        { "empty value", sealed (body ("1", "params 0\n", "extras 1\nx k \n")), 0, 1 },
        { "param with punctuation", sealed (body ("1", "params 1\np !~ 80000000\n", "extras 0\n")), 1, 0 },
    };

    for (const auto& c : cases)
    {
        Preset out;
        const auto result = readPreset (c.text, "Wndl", out);
        ASSERT_TRUE (result.succeeded()) << c.what << ": " << result.message;
        EXPECT_EQ (out.params.size(), c.params) << c.what;
        EXPECT_EQ (out.extras.size(), c.extras) << c.what;
    }

    Preset out;
    // These checks index cases by position, so reordering the table above changes what they test.
    ASSERT_TRUE (readPreset (cases[2].text, "Wndl", out).succeeded());
    EXPECT_EQ (out.extras[0].value, "a\tb \xC3\xA9\xFF");
    ASSERT_TRUE (readPreset (cases[3].text, "Wndl", out).succeeded());
    EXPECT_EQ (out.extras[0].value, " two  spaces ");
    ASSERT_TRUE (readPreset (cases[5].text, "Wndl", out).succeeded());
    // The -0.0 parameter must keep its sign bit after reading.
    EXPECT_EQ (bitsOf (out.params[0].value), 0x80000000u);
}

TEST (PresetFormat, FileOfExactlyTheLimitIsParsed)
{
    const std::string head = "TESMAR-PRESET 1\nproduct Wndl\nname Big\nparams 0\nextras 2\n";
    // The 56-byte head, two five-byte frames and the 21-byte end line give 87 fixed bytes, so fill
    // is 1048489, split into 524244 and 524245.
    const auto fixed = head.size() + 2 * std::string ("x a \n").size() + 21;
    const auto fill = 1048576 - fixed;
    const auto first = fill / 2;
    const auto text = sealed (head + "x a " + std::string (first, 'v') + "\nx b " + std::string (fill - first, 'w') + "\n");
    ASSERT_EQ (text.size(), 1048576u);

    Preset out;
    const auto result = readPreset (text, "Wndl", out);
    ASSERT_TRUE (result.succeeded()) << result.message;
    EXPECT_EQ (out.extras[0].value.size() + out.extras[1].value.size(), fill);

    // One more value byte makes 1048577 bytes, refused as too large although the checksum is
    // valid.
    const auto tooBig = sealed (head + "x a " + std::string (first, 'v') + "\nx b " + std::string (fill - first + 1, 'w') + "\n");
    ASSERT_EQ (tooBig.size(), 1048577u);
    EXPECT_EQ (readPreset (tooBig, "Wndl", out).message, tooLargeFile);
}

TEST (PresetFormat, HeaderReaderStoresWhatItReadAndStopsAfterTheName)
{
    const auto text = presettest::workedExample;
    std::size_t pos = 0;
    std::string product, name;
    // On success the reader sets product and name and moves pos just past the name line.
    ASSERT_TRUE (readPresetHeader (text, pos, product, name).succeeded());
    EXPECT_EQ (product, "Wndl");
    EXPECT_EQ (name, "Soft");
    EXPECT_EQ (pos, std::string ("TESMAR-PRESET 1\nproduct Wndl\nname Soft\n").size());

    // A later failure keeps what was stored before it.
    const std::string badName = "TESMAR-PRESET 1\nproduct Othr\nname  x\n";
    pos = 0;
    // The header reader stores product "Othr" without refusing it, so matching the product is left
    // to readPreset; the refusal comes from the name with its leading space.
    const auto result = readPresetHeader (badName, pos, product, name);
    EXPECT_EQ (result.code, 8);
    EXPECT_EQ (result.message, damaged);
    EXPECT_EQ (product, "Othr");
    EXPECT_EQ (name, " x");

    // A head cut inside the body still reads: the store parses only the first 4096 bytes.
    pos = 0;
    // Fifty bytes end past the 39-byte head, so nothing after the name line is needed.
    EXPECT_TRUE (readPresetHeader (text.substr (0, 50), pos, product, name).succeeded());

    // Reading starts at the given position.
    const auto twice = "junk\n" + text;
    pos = 5;
    EXPECT_TRUE (readPresetHeader (twice, pos, product, name).succeeded());

    // A version of 3 gives code 10, and pos ends at 16, just past the first line.
    pos = 0;
    EXPECT_EQ (readPresetHeader ("TESMAR-PRESET 3\n", pos, product, name).code, 10);
    EXPECT_EQ (pos, 16u);
}

TEST (PresetFormat, EveryChangedByteIsRefused)
{
    std::string valid;
    // The name has a two-byte UTF-8 letter, one parameter has an exact bit pattern and the extra
    // needs escaping, so every kind of field is covered.
    ASSERT_TRUE (writePreset ({ "Wndl", "Soft \xC3\xA9", { { "amount", 0.5f }, { "range", floatOf (0x3e99999au) } },
                                { { "k", "v\n\\" } } },
                              valid)
                     .succeeded());

    for (std::size_t i = 0; i < valid.size(); ++i)
    {
        // 0x01 changes the low bit, 0x20 swaps ASCII case or turns a space into NUL, and 0x80 sets
        // or clears the high bit; each of the three changes at every byte must be refused.
        for (const unsigned flip : { 0x01u, 0x20u, 0x80u })
        {
            auto changed = valid;
            changed[i] = static_cast<char> (static_cast<unsigned char> (changed[i]) ^ flip);
            Preset out;
            EXPECT_FALSE (readPreset (changed, "Wndl", out).succeeded()) << "byte " << i << " flip " << flip;
        }
    }
}
} // namespace
