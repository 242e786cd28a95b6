/*
 * Checks the string helpers that turn user text into preset names, file stems, identifiers, hex
 * digits, checksums and filesystem paths. Each test feeds one helper a table or list of inputs and
 * compares exact outputs, so the tables record the accepted ranges and the order in which
 * overlapping rules apply. Failed calls are checked to leave their output arguments either cleared
 * or untouched, as each helper requires.
 */
#include "presets/PresetNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace tesmar::presets;

// The expected messages are compared character for character, so a change of wording in the code
// under test fails here too.
const std::string notText = "That name is not valid text.";
const std::string noName = "A preset needs a name.";
const std::string controls = "Preset names cannot contain control characters.";
const std::string tooLong = "Preset names can be up to 64 characters.";
const std::string onlyDots = "Please use letters or numbers in the name.";

// Used to reach limits in bytes or code points: repeat("\xC3\xA9", 64) is 128 bytes but 64 code
// points.
std::string repeat (const std::string& piece, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// One validation case: the raw input, the expected message (empty when accepted) and the expected
// trimmed name, which is empty for every rejected case.
struct NameCase
{
    std::string name;
    std::string message; // empty: accepted
    std::string trimmed;
};

// The table fixes precedence where rules overlap: invalid UTF-8 is reported before a control
// character ("\xC3\t"), and a control character before excess length (70 letters plus a tab). The
// limit counts code points, not bytes: 64 two-byte sequences (128 bytes) pass, while 65 four-byte
// sequences fail as too long.
TEST (PresetNames, ValidatesInTheStatedOrder)
{
    const NameCase cases[] = {
        { "  Soft Lead  ", "", "Soft Lead" },
        { "Soft", "", "Soft" },
        { "-", "", "-" },
        { "_", "", "_" },
        { "a.b", "", "a.b" },
        { ".a", "", ".a" },
        { "\xC2\xA0" "nbsp\xC2\xA0", "", "\xC2\xA0" "nbsp\xC2\xA0" },     // only ASCII spaces are trimmed
        { "zw\xE2\x80\x8B" "sp", "", "zw\xE2\x80\x8B" "sp" },              // U+200B is allowed
        { "\xF0\x9F\x8E\xA4 mic", "", "\xF0\x9F\x8E\xA4 mic" },            // above U+FFFF
        { repeat ("a", 64), "", repeat ("a", 64) },
        { repeat ("\xC3\xA9", 64), "", repeat ("\xC3\xA9", 64) },
        { repeat ("a", 65), tooLong, "" },
        { repeat ("\xF0\x9F\x8E\xA4", 65), tooLong, "" },
        { "   ", noName, "" },
        { "", noName, "" },
        { ".", onlyDots, "" },
        { "..", onlyDots, "" },
        { " ... ", onlyDots, "" },
        { "a\tb", controls, "" },
        { "a\nb", controls, "" },
        { "a\rb", controls, "" },
        { std::string ("a\0b", 3), controls, "" },
        { "a\x7F", controls, "" },
        { "a\xC2\x85", controls, "" },                                      // U+0085
        { "a\xC2\x9F", controls, "" },
        { "a\xD8\x9C", controls, "" },                                      // U+061C
        { "a\xE2\x80\x8E", controls, "" }, { "a\xE2\x80\x8F", controls, "" },
        { "a\xE2\x80\xA8", controls, "" }, { "a\xE2\x80\xA9", controls, "" },
        { "a\xE2\x80\xAA", controls, "" }, { "a\xE2\x80\xAE", controls, "" },
        { "a\xE2\x81\xA6", controls, "" }, { "a\xE2\x81\xA9", controls, "" },
        { "\xEF\xBB\xBF" "a", controls, "" },                               // U+FEFF
        { repeat ("a", 70) + "\t", controls, "" },                          // control beats length
        { "\xFF", notText, "" },
        { "ok\x80", notText, "" },                                          // stray continuation
        { "\xC0\xAF", notText, "" },                                        // overlong '/'
        { "\xE0\x80\xAF", notText, "" },
        { "\xED\xA0\x80", notText, "" },                                    // surrogate
        { "\xF4\x90\x80\x80", notText, "" },                                // above U+10FFFF
        { "\xF8\x88\x80\x80\x80", notText, "" },
        { "ab\xE2\x82", notText, "" },                                      // cut short
        { "\xC3", notText, "" },
        { "Name  \xC3", notText, "" },                                      // inside the trailing spaces
        { "\xC3  Name", notText, "" },
        { "\xC3\t", notText, "" },                                          // invalid text beats the control
    };

    for (const auto& c : cases)
    {
        // The output starts as "stale", so a rejected name must actively clear it; leaving it
        // untouched would fail the trimmed check.
        std::string trimmed = "stale";
        const auto result = validatePresetName (c.name, trimmed);
        // Every rejection shares code 1, so only the message tells the rules apart.
        EXPECT_EQ (result.code, c.message.empty() ? 0 : 1) << c.name;
        EXPECT_EQ (result.message, c.message) << c.name;
        EXPECT_EQ (trimmed, c.trimmed) << c.name;
    }
}

TEST (PresetNames, FileStems)
{
    const std::pair<std::string, std::string> cases[] = {
        { "Con", "_Con" },
        { "com1.take", "_com1.take" },
        { "com10", "com10" },
        { "My: Voice?", "My_ Voice_" },
        { "..Hidden", "_.Hidden" },
        { "Lead.", "Lead" },
        { "a/b\\c", "a_b_c" },
        { "NUL.txt", "_NUL.txt" },
        { "lpt9", "_lpt9" },
        { "LPT\xC2\xB9", "_LPT\xC2\xB9" },
        { "com\xC2\xB2.x", "_com\xC2\xB2.x" },
        { "com\xC2\xB4", "com\xC2\xB4" },
        { "console", "console" },
        { "aux ", "_aux" },
        { "...", "_" },
        { "   ", "preset" },
        { ". .", "_" },
        { "\"*:<>?|", "_______" },
        { "ok\x7F\xC2\x80\xC2\xA0", "ok__\xC2\xA0" },
        { "bad\xFF\xC3", "bad__" },
        { "!#$%&'()+,-.;=@[]^_`{}~", "!#$%&'()+,-.;=@[]^_`{}~" },
        { std::string (64, 'x'), std::string (64, 'x') },
    };

    for (const auto& [name, stem] : cases)
        EXPECT_EQ (presetFileStem (name), stem) << name;
}

// A stem over 96 bytes is cut to at most 87 bytes at a code-point boundary, then gets '-' and
// eight lowercase hex digits of the checksum. Example: 64 two-byte sequences make 128 bytes.
// Cutting at 87 would split a sequence, so 86 bytes (43 sequences) stay, and the 9-byte suffix
// gives 95.
TEST (PresetNames, LongStemsAreCutAtACodePointAndGetTheChecksum)
{
    const auto name = repeat ("\xC3\xA9", 64);
    const auto stem = presetFileStem (name);
    EXPECT_EQ (stem, repeat ("\xC3\xA9", 43) + "-a8653783");
    EXPECT_EQ (stem.size(), 95u);

    // 96 bytes are left whole; 97 are cut at 87 with the checksum of the name.
    const auto exactly96 = repeat ("\xC3\xA9", 48);
    // 48 × 2 = 96 bytes, exactly the limit, so there is no cut and no suffix.
    EXPECT_EQ (presetFileStem (exactly96), exactly96);

    // The limit applies after the reserved-name '_' is added. "con." plus 92 bytes is 96, and the
    // '_' makes 97. The stem is therefore cut to "_con." plus 41 sequences (5 + 82 = 87 bytes),
    // and the suffix brings it to 96.
    const auto reserved = "con." + repeat ("\xC3\xA9", 46); // 96 bytes, 97 with the inserted '_'
    const auto cut = presetFileStem (reserved);
    std::string expectedSuffix (1, '-');
    // The suffix uses the low 32 bits of the 64-bit checksum of the original name, not of the
    // stem.
    expectedSuffix += toLowerHex (presetChecksum (reserved) & 0xFFFFFFFFu, 8);
    EXPECT_EQ (cut, "_con." + repeat ("\xC3\xA9", 41) + expectedSuffix);
    EXPECT_LE (cut.size(), 96u);
}

// The match ignores ASCII case, must be the final suffix and needs at least one character before
// the dot.
TEST (PresetNames, Extension)
{
    EXPECT_TRUE (hasPresetExtension ("x.TSPRESET"));
    EXPECT_TRUE (hasPresetExtension ("Soft.tspreset"));
    EXPECT_TRUE (hasPresetExtension ("a.TsPreSet"));
    EXPECT_FALSE (hasPresetExtension (".tspreset"));
    EXPECT_FALSE (hasPresetExtension ("x.tspreset.bak"));
    EXPECT_FALSE (hasPresetExtension ("x.tspresets"));
    EXPECT_FALSE (hasPresetExtension (""));
}

TEST (PresetNames, IdentifierRules)
{
    // Product codes are 1 to 16 characters drawn from letters, digits, '-' and '_'.
    EXPECT_TRUE (isValidProductCode ("Wndl"));
    EXPECT_TRUE (isValidProductCode ("a-Z_09"));
    EXPECT_TRUE (isValidProductCode (std::string (16, 'A')));
    EXPECT_FALSE (isValidProductCode (std::string (17, 'A')));
    EXPECT_FALSE (isValidProductCode (""));
    EXPECT_FALSE (isValidProductCode ("a.b"));
    EXPECT_FALSE (isValidProductCode ("a b"));

    // Extra keys are 1 to 64 characters and may also contain '.', even a key made only of dots,
    // but not ':'.
    EXPECT_TRUE (isValidExtraKey ("a.b-c_D9"));
    EXPECT_TRUE (isValidExtraKey (std::string (64, '.')));
    EXPECT_FALSE (isValidExtraKey (std::string (65, 'k')));
    EXPECT_FALSE (isValidExtraKey (""));
    EXPECT_FALSE (isValidExtraKey ("a:b"));

    // Parameter ids are 1 to 128 bytes of printable ASCII; space, DEL and any byte of a multi-byte
    // sequence are refused.
    EXPECT_TRUE (isValidParamId ("!~"));
    EXPECT_TRUE (isValidParamId (std::string (128, 'p')));
    EXPECT_FALSE (isValidParamId (std::string (129, 'p')));
    EXPECT_FALSE (isValidParamId (""));
    EXPECT_FALSE (isValidParamId ("a b"));
    EXPECT_FALSE (isValidParamId ("a\x7F"));
    EXPECT_FALSE (isValidParamId ("\xC3\xA9"));
}

TEST (PresetNames, HexAndLowerCase)
{
    // Output is zero-padded to the digit count and keeps only that many low digits, so 0x1AB with
    // 2 digits gives "ab".
    EXPECT_EQ (toLowerHex (0x3F800000u, 8), "3f800000");
    EXPECT_EQ (toLowerHex (0, 8), "00000000");
    EXPECT_EQ (toLowerHex (0xABu, 2), "ab");
    EXPECT_EQ (toLowerHex (0x1ABu, 2), "ab");
    EXPECT_EQ (toLowerHex (0xFEDCBA9876543210ull, 16), "fedcba9876543210");

    // out starts at 7 so a parse that did not store its result would show.
    std::uint64_t out = 7;
    // Sixteen 'f' digits is the largest 64-bit value; seventeen digits are refused below rather
    // than wrapping.
    EXPECT_TRUE (parseLowerHex ("ffffffffffffffff", out));
    EXPECT_EQ (out, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE (parseLowerHex ("0a", out));
    EXPECT_EQ (out, 10u);

    // Each input must fail and leave out at 42: empty, 17 digits, uppercase, a sign, or
    // surrounding whitespace.
    for (const std::string bad : { "", "10000000000000000", "0A", "-1", "+1", " 1", "1 ", "g" })
    {
        out = 42;
        EXPECT_FALSE (parseLowerHex (bad, out)) << bad;
        EXPECT_EQ (out, 42u) << bad;
    }

    // Only ASCII letters fold; the two-byte sequence keeps its bytes.
    EXPECT_EQ (asciiLower ("AbZ \xC3\x89"), "abz \xC3\x89");
}

// The checksum of empty input is its starting value, so the second line pins the offset basis. The
// same constant starts presettest::fnv, which tests use to seal preset text without calling this
// code.
TEST (PresetNames, ChecksumUsesItsOwnOffsetBasis)
{
    EXPECT_EQ (presetChecksum ("abc"), 0xe16801510db89efdull);
    EXPECT_EQ (presetChecksum (""), 0x14650FB0739D0383ull);
}

TEST (PresetPaths, ConvertStrictlyAndJoinWithOneSeparator)
{
    // path starts as "unchanged" so a failed conversion can be seen to leave it alone.
    std::filesystem::path path ("unchanged");
    // Valid UTF-8 is kept byte for byte in the native path and converts back to the same string.
    EXPECT_TRUE (utf8ToPath ("/tmp/\xC3\xA9t\xC3\xA9.tspreset", path));
    EXPECT_EQ (path.native(), "/tmp/\xC3\xA9t\xC3\xA9.tspreset");
    EXPECT_EQ (pathToUtf8 (path), "/tmp/\xC3\xA9t\xC3\xA9.tspreset");

    path = "unchanged";
    EXPECT_FALSE (utf8ToPath ("/tmp/\xFF", path));
    // The explicit length 8 keeps the embedded NUL in the string; both this case and the invalid
    // byte are refused without touching path.
    EXPECT_FALSE (utf8ToPath (std::string ("/tmp/a\0b", 8), path));
    EXPECT_EQ (path.native(), "unchanged");
    // A native path that is not valid UTF-8 converts to an empty string.
    EXPECT_EQ (pathToUtf8 (std::filesystem::path ("/tmp/\xC3")), "");

    std::filesystem::path joined;
    // A trailing separator on the folder is not doubled.
    EXPECT_TRUE (joinFolderAndFile ("/p/q", "Soft.tspreset", joined));
    EXPECT_EQ (joined.native(), "/p/q/Soft.tspreset");
    EXPECT_TRUE (joinFolderAndFile ("/p/q/", "Soft.tspreset", joined));
    EXPECT_EQ (joined.native(), "/p/q/Soft.tspreset");
    // std::filesystem's operator/ would replace the left side when the right side is absolute.
    // Here the file name is appended after one separator instead.
    EXPECT_TRUE (joinFolderAndFile ("/p", "/abs.tspreset", joined)); // never replaces the folder
    EXPECT_EQ (joined.native(), "/p//abs.tspreset");
    joined = "kept";
    // A file name that is not valid UTF-8 fails and leaves joined as it was.
    EXPECT_FALSE (joinFolderAndFile ("/p", "\xC3", joined));
    EXPECT_EQ (joined.native(), "kept");
}
} // namespace
