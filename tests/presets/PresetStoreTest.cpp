/*
 * Exercises the preset store against real temporary folders: listing, name lookup, case variants,
 * path resolution, loading and reading a file head. Preset files are made with writePreset, so
 * their text is valid unless a test writes raw text on purpose. Folders are scanned at call time,
 * so a file added after the store is built is still found.
 */
#include "presets/PresetFormat.h"
#include "presets/PresetStore.h"

#include "PresetTestText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;
using namespace tesmar::presets;
using presettest::TempFolder;
using presettest::writeFile;

// Returned for a path that is outside the configured folders or does not exist in them.
const std::string notOurs = "That is not one of this plugin's presets.";

// The EXPECT fails the test if the writer refuses the name, rather than letting an empty file be
// written unnoticed.
std::string presetText (const std::string& name, const std::string& product = "Wndl")
{
    std::string text;
    EXPECT_TRUE (writePreset ({ product, name, { { "amount", 0.25f } }, {} }, text).succeeded()) << name;
    return text;
}

void writePresetFile (const fs::path& path, const std::string& name, const std::string& product = "Wndl")
{
    writeFile (path, presetText (name, product));
}

std::vector<std::string> namesOf (const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back (e.name);
    return names;
}

// Names come from file headers, not file names, so "a1.TSPRESET" lists as "alpha". Ordering and
// duplicate removal ignore only ASCII case. "ALPHA" in the second folder is dropped because the
// first folder already gave "alpha", and its file is the one reported. The two names that differ
// in a non-ASCII byte both stay.
TEST (PresetStore, ListsOnePresetPerNameInCaseInsensitiveOrder)
{
    const TempFolder first, second;
    writePresetFile (first / "gamma.tspreset", "gamma");
    writePresetFile (first / "Beta.tspreset", "Beta");
    writePresetFile (first / "a1.TSPRESET", "alpha");
    writePresetFile (first / "e1.tspreset", "\xC3\x89lan");
    writePresetFile (first / "e2.tspreset", "\xC3\xA9lan");  // non-ASCII case differs: both stay
    writePresetFile (second / "a2.tspreset", "ALPHA");       // same key as "alpha": the first folder wins
    writePresetFile (second / "delta.tspreset", "delta");

    const PresetStore store ("Wndl", { first.path().string(), second.path().string() });
    const auto entries = store.list();
    EXPECT_EQ (namesOf (entries), (std::vector<std::string> { "alpha", "Beta", "delta", "gamma", "\xC3\x89lan", "\xC3\xA9lan" }));
    ASSERT_FALSE (entries.empty());
    EXPECT_EQ (entries[0].file, (first / "a1.TSPRESET").string());
}

// Only "Listed" survives. Skipped are: another product, damaged or newer text, a wrong or bare
// extension, an empty file, CRLF line endings, a directory, a FIFO and files in a sub-folder. A
// missing folder and a folder string that is not valid UTF-8 are skipped too.
TEST (PresetStore, SkipsWhatIsNotAPresetOfThisProduct)
{
    const TempFolder folder;
    writePresetFile (folder / "ok.tspreset", "Listed");
    writePresetFile (folder / "other.tspreset", "Other", "Othr");
    writeFile (folder / "damaged.tspreset", "TESMAR-PRESET 1\nproduct Wndl\nname  bad\n");
    writeFile (folder / "newer.tspreset", "TESMAR-PRESET 2\nproduct Wndl\nname Newer\n");
    writePresetFile (folder / "noext.txt", "No Extension");
    writePresetFile (folder / ".tspreset", "Bare Extension");
    writeFile (folder / "empty.tspreset", "");
    auto crlf = presetText ("Crlf");
    // Adding 2 steps past the inserted "\r\n", so the same '\n' is not found again.
    for (std::size_t pos = 0; (pos = crlf.find ('\n', pos)) != std::string::npos; pos += 2)
        crlf.insert (pos, "\r");
    writeFile (folder / "crlf.tspreset", crlf);
    fs::create_directory (folder / "sub.tspreset");
    writePresetFile (folder / "sub.tspreset" / "inner.tspreset", "Inner");
    ::mkfifo ((folder / "fifo.tspreset").c_str(), 0644);

    const PresetStore store ("Wndl", { folder.path().string(), (folder / "missing").string(), "bad\xFF" });
    EXPECT_EQ (namesOf (store.list()), std::vector<std::string> { "Listed" });
    // An empty folder list lists nothing.
    EXPECT_TRUE (PresetStore ("Wndl", {}).list().empty());
}

// The cap counts every entry examined, not only presets. 500 of the 2500 files are presets, but
// only those among the first 2000 entries are listed.
TEST (PresetStore, ListingStopsAfter2000EntriesPerFolder)
{
    const TempFolder folder;
    for (int i = 0; i < 2500; ++i)
    {
        if (i % 5 == 0)
            writePresetFile (folder / ("p" + std::to_string (i) + ".tspreset"), "P" + std::to_string (i));
        else
            writeFile (folder / ("junk" + std::to_string (i) + ".txt"), "x");
    }

    // The expected count follows the folder's own iteration order.
    std::size_t expected = 0, examined = 0;
    // The test assumes the store meets entries in the same order as this iterator.
    for (const auto& entry : fs::directory_iterator (folder.path()))
    {
        if (++examined > 2000)
            break;
        expected += entry.path().extension() == ".tspreset" ? 1 : 0;
    }

    const PresetStore store ("Wndl", { folder.path().string() });
    EXPECT_EQ (store.list().size(), expected);
    EXPECT_LT (expected, 500u);
}

// Of 1200 valid presets only 1000 are kept, still sorted by entryLess.
TEST (PresetStore, ListingKeepsAtMost1000Presets)
{
    const TempFolder folder;
    for (int i = 0; i < 1200; ++i)
        writePresetFile (folder / ("p" + std::to_string (i) + ".tspreset"), "P" + std::to_string (10000 + i));

    const auto entries = PresetStore ("Wndl", { folder.path().string() }).list();
    EXPECT_EQ (entries.size(), 1000u);
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), entryLess));
}

// ASCII case is ignored and a tie is broken by raw bytes, so "B" comes before "b". Bytes compare
// unsigned, so a 0xC3 lead byte sorts after 'z'.
TEST (PresetStore, EntryOrder)
{
    const auto less = [] (const std::string& a, const std::string& b) { return entryLess ({ a, "" }, { b, "" }); };
    EXPECT_TRUE (less ("alpha", "Beta"));
    EXPECT_TRUE (less ("Beta", "gamma"));
    EXPECT_TRUE (less ("B", "b"));
    EXPECT_FALSE (less ("b", "B"));
    EXPECT_TRUE (less ("ab", "abc"));
    EXPECT_TRUE (less ("z", "\xC3\xA9")); // bytes compare unsigned
    EXPECT_FALSE (less ("same", "same"));
}

// find trims and validates the name, maps it to a stem and tries each folder in turn, passing over
// missing and empty ones.
TEST (PresetStore, FindsTheFileANameMapsTo)
{
    const TempFolder empty, folder;
    writePresetFile (folder / "Lead.tspreset", "Lead.");
    writeFile (folder / "_Con.tspreset", "damaged");

    const PresetStore store ("Wndl", { (empty / "missing").string(), empty.path().string(), folder.path().string() });

    Entry entry;
    // "  Lead  " becomes "Lead"; the entry reports the header name "Lead." stored in that file.
    ASSERT_TRUE (store.find ("  Lead  ", entry));
    EXPECT_EQ (entry.name, "Lead."); // taken from the file's header
    EXPECT_EQ (entry.file, (folder / "Lead.tspreset").string());

    // "Con" maps to the stem "_Con". That file is not a readable preset, so the validated name is
    // kept.
    ASSERT_TRUE (store.find ("Con", entry)); // damaged file: the validated name stays
    EXPECT_EQ (entry.name, "Con");
    EXPECT_EQ (entry.file, (folder / "_Con.tspreset").string());

    // A failed find, for an unknown or a refused name, leaves entry unchanged.
    entry = { "kept", "kept" };
    EXPECT_FALSE (store.find ("Nothing", entry));
    EXPECT_FALSE (store.find ("a\tb", entry));
    EXPECT_EQ (entry.name, "kept");
}

// Linux keeps "Soft" and "soft" apart; presets must behave as on Windows, where
// they are one file, or a save would add a file that the listing hides.
TEST (PresetStore, FindIgnoresTheCaseOfFileNames)
{
    // Only ASCII letters fold when matching file names, and a directory never matches. The
    // reported name is the header's, not the one searched for.
    const TempFolder folder;
    writePresetFile (folder / "Soft.tspreset", "Soft");
    writePresetFile (folder / "bright.TSPRESET", "bright");
    writePresetFile (folder / "\xC3\x89lan.tspreset", "\xC3\x89lan");
    fs::create_directory (folder / "warm.tspreset"); // a folder is no preset, whatever its case

    const PresetStore store ("Wndl", { folder.path().string() });
    struct Case
    {
        std::string name, file, storedName;
    };
    const Case cases[] = {
        { "Soft", "Soft.tspreset", "Soft" },
        { "soft", "Soft.tspreset", "Soft" },
        { " SOFT ", "Soft.tspreset", "Soft" },
        { "Bright", "bright.TSPRESET", "bright" },
        { "\xC3\x89LAN", "\xC3\x89lan.tspreset", "\xC3\x89lan" }, // ASCII letters fold, others do not
    };

    for (const auto& c : cases)
    {
        Entry entry;
        ASSERT_TRUE (store.find (c.name, entry)) << c.name;
        EXPECT_EQ (entry.file, (folder / c.file).string()) << c.name;
        EXPECT_EQ (entry.name, c.storedName) << c.name;
    }

    Entry entry;
    EXPECT_FALSE (store.find ("\xC3\xA9lan", entry));
    EXPECT_FALSE (store.find ("Warm", entry));

    // Of several case variants the exact name wins, else the smallest name.
    writePresetFile (folder / "SOFT.tspreset", "SOFT");
    // "sOFT" now matches two files by case. It takes SOFT.tspreset, the smaller name, since 'O'
    // (0x4F) is below 'o' (0x6F).
    ASSERT_TRUE (store.find ("SOFT", entry));
    EXPECT_EQ (entry.file, (folder / "SOFT.tspreset").string());
    ASSERT_TRUE (store.find ("sOFT", entry));
    EXPECT_EQ (entry.file, (folder / "SOFT.tspreset").string());
}

// Variants are other regular files in the same folder whose names match ignoring ASCII case. The
// directory, longer names, the symlink to the file itself and non-ASCII case differences are not
// variants.
TEST (PresetStore, OtherCaseVariantsAreTheSameNameInOtherCase)
{
    const TempFolder folder;
    for (const auto* name : { "Soft.tspreset", "soft.tspreset", "SOFT.TSPRESET", "Soft.tspreset.bak", "Softer.tspreset",
                              "\xC3\xA9.tspreset", "\xC3\x89.tspreset" })
        writePresetFile (folder / name, "x");
    fs::create_directory (folder / "sOft.tspreset");
    fs::create_symlink (folder / "Soft.tspreset", folder / "SoFt.tspreset"); // the same file under another name

    // Sorting makes the comparison independent of directory order.
    auto names = [] (std::vector<fs::path> paths)
    {
        std::vector<std::string> result;
        for (const auto& p : paths)
            result.push_back (p.filename().string());
        std::sort (result.begin(), result.end());
        return result;
    };

    EXPECT_EQ (names (otherCaseVariants (folder / "Soft.tspreset")),
               (std::vector<std::string> { "SOFT.TSPRESET", "soft.tspreset" }));
    EXPECT_EQ (names (otherCaseVariants (folder / "\xC3\xA9.tspreset")), std::vector<std::string> {});

    // Only the two reported variants are deleted.
    removeOtherCaseVariants (folder / "Soft.tspreset");
    EXPECT_EQ (presettest::fileNamesIn (folder.path()),
               (std::vector<std::string> { "SoFt.tspreset", "Soft.tspreset", "Soft.tspreset.bak", "Softer.tspreset",
                                           "sOft.tspreset", "\xC3\x89.tspreset", "\xC3\xA9.tspreset" }));
}

// Doubled separators, "." parts and backslashes are accepted. Any ".." part is refused, even one
// that leads back inside. Only an existing preset file directly in a configured folder resolves,
// and a refused path leaves out untouched.
TEST (PresetStore, ResolveAcceptsOnlyFilesDirectlyInsideItsFolders)
{
    const TempFolder folder;
    const auto presets = folder / "Presets";
    writePresetFile (presets / "Soft.tspreset", "Soft");
    writePresetFile (presets / "sub" / "Deep.tspreset", "Deep");
    writePresetFile (folder / "Outside.tspreset", "Outside");
    fs::create_directory (presets / "dir.tspreset");
    writeFile (presets / "notes.txt", "x");

    // The trailing '/' on the folder must not stop matching.
    const PresetStore store ("Wndl", { presets.string() + "/" });
    const auto soft = (presets / "Soft.tspreset").string();

    std::string backslashed = soft;
    std::replace (backslashed.begin(), backslashed.end(), '/', '\\');

    const std::pair<std::string, bool> cases[] = {
        { soft, true },
        { presets.string() + "//./Soft.tspreset", true },
        { backslashed, true },
        { presets.string() + "/sub/../Soft.tspreset", false },
        { presets.string() + "\\sub\\..\\Soft.tspreset", false },
        { (presets / "sub" / "Deep.tspreset").string(), false },
        { (folder / "presets" / "Soft.tspreset").string(), false }, // other letter case
        { (folder / "Outside.tspreset").string(), false },
        { (presets / "dir.tspreset").string(), false },
        { (presets / "notes.txt").string(), false },
        { (presets / "Gone.tspreset").string(), false },
        { presets.string(), false },
        { "", false },
        { "Soft.tspreset", false },
        { soft + "\xFF", false },
    };

    for (const auto& [path, accepted] : cases)
    {
        fs::path out ("untouched");
        EXPECT_EQ (store.resolve (path, out), accepted) << path;
        if (! accepted)
        {
            EXPECT_EQ (out, fs::path ("untouched")) << path;
        }
    }
}

// Huge is a valid preset padded with 1048577 line feeds, and Limit is 1048577 'x' bytes, one more
// than 1024 × 1024. Both give 7 rather than 8, so size is judged on the whole file before its text
// is parsed. Missing files and files outside the folder give 6.
TEST (PresetStore, LoadChecksAndReports)
{
    const TempFolder folder, elsewhere;
    writePresetFile (folder / "Soft.tspreset", "Soft");
    writePresetFile (folder / "Other.tspreset", "Other", "Othr");
    writeFile (folder / "Damaged.tspreset", "TESMAR-PRESET 1\n");
    writeFile (folder / "Newer.tspreset", "TESMAR-PRESET 7\n");
    writeFile (folder / "Huge.tspreset", presetText ("Huge") + std::string (1048577, '\n'));
    writeFile (folder / "Limit.tspreset", std::string (1048577, 'x'));
    writePresetFile (elsewhere / "Soft.tspreset", "Soft");

    const PresetStore store ("Wndl", { folder.path().string() });
    struct Case { fs::path file; int code; std::string message; };
    const Case cases[] = {
        { folder / "Soft.tspreset", 0, "" },
        { folder / "Other.tspreset", 9, "This preset belongs to a different plugin." },
        { folder / "Damaged.tspreset", 8, "The preset file is damaged." },
        { folder / "Newer.tspreset", 10, "This preset was saved by a newer version of the plugin." },
        { folder / "Huge.tspreset", 7, "That file is too large to be a preset." },
        { folder / "Limit.tspreset", 7, "That file is too large to be a preset." },
        { folder / "Gone.tspreset", 6, notOurs },
        { elsewhere / "Soft.tspreset", 6, notOurs },
    };

    for (const auto& c : cases)
    {
        // Non-empty start values show that a failed load clears the name.
        Preset out { "X", "Y", {}, {} };
        const auto result = store.load (c.file.string(), out);
        EXPECT_EQ (result.code, c.code) << c.file;
        EXPECT_EQ (result.message, c.message) << c.file;
        EXPECT_EQ (out.name.empty(), c.code != 0) << c.file;
    }

    Preset out;
    ASSERT_TRUE (store.load ((folder / "Soft.tspreset").string(), out).succeeded());
    EXPECT_EQ (out.name, "Soft");
    ASSERT_EQ (out.params.size(), 1u);
    EXPECT_EQ (out.params[0].value, 0.25f);
}

// The first existing folder wins, skipping missing ones and strings that are not valid UTF-8. If
// none exists, the first entry is returned; an empty list gives "".
TEST (PresetStore, FirstExistingFolder)
{
    const TempFolder folder;
    const auto missing = (folder / "missing").string();
    const auto existing = folder.path().string();
    EXPECT_EQ (PresetStore ("Wndl", { missing, "bad\xFF", existing }).firstExistingFolder(), existing);
    EXPECT_EQ (PresetStore ("Wndl", { missing, existing + "/x" }).firstExistingFolder(), missing);
    EXPECT_EQ (PresetStore ("Wndl", {}).firstExistingFolder(), "");
}

// At most 4096 bytes are read; an empty file, a missing file and a directory all give false.
TEST (PresetStore, ReadFileHeadReadsAtMost4096Bytes)
{
    const TempFolder folder;
    writeFile (folder / "big", std::string (5000, 'h'));
    writeFile (folder / "empty", "");
    std::string head = "kept";
    EXPECT_TRUE (readFileHead (folder / "big", head));
    EXPECT_EQ (head, std::string (4096, 'h'));
    EXPECT_FALSE (readFileHead (folder / "empty", head));
    EXPECT_FALSE (readFileHead (folder / "missing", head));
    EXPECT_FALSE (readFileHead (folder.path(), head));
}
} // namespace
