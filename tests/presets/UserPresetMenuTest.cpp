/*
 * Checks the user preset menu's listing and item handling without dialogs. Each built menu is
 * dumped as lines: id, text and state, headings, separators and submenus with their items. The
 * dump is compared with expected lines, and ids go straight to handleMenuResult. The expected
 * lines show the id layout. 10000 to 10002 are the placeholder, save and show-folder items. Load
 * items start at 10100, rename items at 10500 and delete items at 10900, with 400 ids in each
 * range.
 */
#include "PresetMenuFixture.h"

namespace
{
using namespace menutest;
using tesmar::presets::capEntries;
using tesmar::presets::Entry;
using tesmar::presets::isCurrentName;
using Lines = std::vector<std::string>;

// Joins with ", " between items; no lines give an empty string.
std::string joined (const Lines& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : ", ") + lines[i];
    return text;
}

using UserPresetMenuTest = MenuFixture;

TEST_F (UserPresetMenuTest, WithoutPresetsTheSectionSaysSo)
{
    EXPECT_EQ (dump (buildMenu()), (Lines { "1 Factory", "---", "# User", "10000 No saved presets yet disabled", "---",
                                      "10001 Save preset...", "> Rename preset disabled {}",
                                      "> Delete preset disabled {}", "10002 Show preset folder" }));
    // The folder does not exist before, and listing does not create it.
    EXPECT_FALSE (fs::exists (folder)); // listing creates nothing
}

TEST_F (UserPresetMenuTest, PresetsAreListedInOrderAndTheCurrentOneIsTicked)
{
    addPreset ("gamma.tspreset", "gamma");
    addPreset ("Beta.tspreset", "Beta");
    // Listed by stored name, so "a.tspreset" appears as alpha. The order is alpha, Beta, gamma
    // regardless of case. notes.txt is not listed.
    addPreset ("a.tspreset", "alpha");
    presettest::writeFile (folder / "notes.txt", "not a preset");

    // tickedId is compared as text; "" matches no id, so no item is ticked.
    const auto expected = [] (const char* tickedId)
    {
        Lines lines { "1 Factory", "---", "# User" };
        const std::vector<std::pair<int, std::string>> items { { 10100, "alpha" }, { 10101, "Beta" }, { 10102, "gamma" } };
        for (const auto& [id, name] : items)
            lines.push_back (std::to_string (id) + " " + name + (std::to_string (id) == tickedId ? " ticked" : ""));
        lines.insert (lines.end(), { "---", "10001 Save preset...",
                                     "> Rename preset {10500 alpha, 10501 Beta, 10502 gamma}",
                                     "> Delete preset {10900 alpha, 10901 Beta, 10902 gamma}",
                                     "10002 Show preset folder" });
        return lines;
    };

    EXPECT_EQ (dump (buildMenu()), expected (""));

    // 10101 is the second load item, Beta. Loading changes the current name but does not count as
    // a change.
    EXPECT_TRUE (menu->handleMenuResult (10101));
    EXPECT_EQ (menu->getCurrentName(), "Beta");
    EXPECT_EQ (namesLoaded, Lines { "Beta" });
    EXPECT_EQ (presetsChanged, 0);
    EXPECT_EQ (dump (buildMenu()), expected ("10101"));

    // A factory preset was chosen: nothing stays ticked, and nobody is told.
    menu->clearCurrent();
    EXPECT_EQ (menu->getCurrentName(), "");
    EXPECT_EQ (dump (buildMenu()), expected (""));
    EXPECT_EQ (namesLoaded, Lines { "Beta" });
}

TEST_F (UserPresetMenuTest, AtMost400PresetsAreListed)
{
    // Room for "P" and three digits plus the terminator.
    char name[8] {};
    // 401 presets are written; only P000 to P399 appear, and P400 is dropped.
    for (int i = 0; i < 401; ++i)
    {
        std::snprintf (name, sizeof (name), "P%03d", i);
        addPreset (std::string (name) + ".tspreset", name);
    }

    Lines top { "1 Factory", "---", "# User" }, rename, remove;
    for (int i = 0; i < 400; ++i)
    {
        std::snprintf (name, sizeof (name), "P%03d", i);
        top.push_back (std::to_string (10100 + i) + " " + name);
        rename.push_back (std::to_string (10500 + i) + " " + name);
        remove.push_back (std::to_string (10900 + i) + " " + name);
    }
    top.insert (top.end(), { "---", "10001 Save preset...", "> Rename preset {" + joined (rename) + "}",
                             "> Delete preset {" + joined (remove) + "}", "10002 Show preset folder" });

    const auto seen = dump (buildMenu());
    ASSERT_EQ (seen.size(), top.size());
    for (std::size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ (seen[i], top[i]) << i;

    // 10499 is the last load id, the 400th preset.
    EXPECT_TRUE (menu->handleMenuResult (10499));
    EXPECT_EQ (menu->getCurrentName(), "P399");
}

TEST (UserPresetMenuHelpers, CapAndCurrentName)
{
    std::vector<Entry> listed (401);
    for (std::size_t i = 0; i < listed.size(); ++i)
        listed[i].name = std::to_string (i);
    // capEntries keeps the first 400 entries in their given order; a shorter list is left whole.
    const auto capped = capEntries (listed);
    ASSERT_EQ (capped.size(), 400u);
    EXPECT_EQ (capped.back().name, "399");
    EXPECT_EQ (capEntries ({ { "a", "f" } }).size(), 1u);

    // Names must match exactly, with case, and an empty name never counts as current.
    EXPECT_TRUE (isCurrentName ("Soft", "Soft"));
    EXPECT_TRUE (isCurrentName ("\xC3\x89lan", juce::String::fromUTF8 ("\xC3\x89lan")));
    EXPECT_FALSE (isCurrentName ("soft", "Soft"));
    EXPECT_FALSE (isCurrentName ("", ""));
}

TEST_F (UserPresetMenuTest, ResultsOfTheWholeSectionAreClaimed)
{
    addPreset ("Soft.tspreset", "Soft");
    buildMenu();

    struct Case
    {
        int id;
        bool claimed;
    };
    // Placeholder, unused IDs and indexes past the listing do nothing but are still ours.
    for (const auto& c : std::vector<Case> { { 9999, false }, { 11300, false }, { 1, false }, { 10000, true },
                                             { 10003, true }, { 10050, true }, { 10099, true }, { 10101, true },
                                             { 10499, true }, { 10899, true }, { 11299, true } })
    {
        EXPECT_EQ (menu->handleMenuResult (c.id), c.claimed) << c.id;
        pump (1);
        EXPECT_EQ (frontDialog(), nullptr) << c.id;
    }

    EXPECT_EQ (menu->getCurrentName(), "");
    EXPECT_TRUE (namesLoaded.empty());
    EXPECT_TRUE (revealed.empty());
    EXPECT_EQ (snapshot().size(), 1u);

    // The first item of each range acts on the first preset.
    struct Action
    {
        int id;
        std::string dialogTitle, fieldText;
    };
    for (const auto& a : std::vector<Action> { { 10001, "Save preset", "" }, { 10500, "Rename preset", "Soft" },
                                               { 10900, "Delete preset?", "" } })
    {
        EXPECT_TRUE (menu->handleMenuResult (a.id));
        pump (1);
        auto* window = frontDialog();
        ASSERT_NE (window, nullptr) << a.id;
        EXPECT_EQ (viewOf (*window).title, a.dialogTitle);
        EXPECT_EQ (viewOf (*window).fieldText, a.fieldText);
        const juce::Component::SafePointer<juce::AlertWindow> answered (window);
        // Leaving with 0 dismisses the dialog as Cancel would, so nothing is saved, renamed or
        // deleted.
        window->exitModalState (0);
        EXPECT_TRUE (pumpUntil ([&] { return answered == nullptr; }, wendrel::test::popupWaitMs));
    }

    EXPECT_TRUE (menu->handleMenuResult (10100));
    EXPECT_EQ (menu->getCurrentName(), "Soft");
    EXPECT_TRUE (menu->handleMenuResult (10002));
    EXPECT_EQ (revealed, Lines { folder.string() });
}

TEST_F (UserPresetMenuTest, LoadingTakesTheNameStoredInTheFile)
{
    addPreset ("Soft.tspreset", "Soft");
    setAmount (0.9f);
    buildMenu();

    // The file changed after the menu was built: the stored name counts.
    presettest::writeFile (folder / "Soft.tspreset", presetText ("Soft 2", hexOf (0.5f)));
    EXPECT_TRUE (menu->handleMenuResult (10100));
    EXPECT_EQ (menu->getCurrentName(), "Soft 2");
    EXPECT_EQ (namesLoaded, Lines { "Soft 2" });
    EXPECT_FLOAT_EQ (amount(), 0.5f);
    pump (1);
    EXPECT_EQ (frontDialog(), nullptr);
}

TEST_F (UserPresetMenuTest, ShowFolderCreatesTheFolderFirst)
{
    EXPECT_FALSE (fs::exists (folder));
    // The folder is created before it is shown, and showing it again when it exists reveals the
    // same path.
    EXPECT_TRUE (menu->handleMenuResult (UserPresetMenu::showFolderItemId));
    EXPECT_TRUE (fs::is_directory (folder));
    EXPECT_EQ (revealed, Lines { folder.string() });

    menu->showFolder(); // exists already
    EXPECT_EQ (revealed, (Lines { folder.string(), folder.string() }));
}

TEST_F (UserPresetMenuTest, ShowFolderDoesNothingWithoutAFolder)
{
    {
        // Nowhere to keep presets at all.
        const presettest::ScopedEnv noAppData ("APPDATA", std::nullopt), noXdg ("XDG_DATA_HOME", std::nullopt),
            noHome ("HOME", std::nullopt);
        menu->showFolder();
    }
    {
        // The folder cannot be created: a file stands where a parent folder should be.
        presettest::writeFile (home / "blocked", "a file");
        // APPDATA points at a regular file, so no folder can be made under it; again nothing is
        // revealed and no folder appears.
        const presettest::ScopedEnv blocked ("APPDATA", (home / "blocked").string());
        menu->showFolder();
    }
    EXPECT_TRUE (revealed.empty());
    EXPECT_FALSE (fs::exists (folder));
}
} // namespace
