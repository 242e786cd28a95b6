/*
 * Drives the user preset menu through its real dialogs. Each FlowCase sets up preset files, then
 * replays Steps: building the menu, picking items, checking the front dialog, typing, pressing
 * keys, clicking buttons, or deleting a file. It then compares the files left, their stored names
 * and amounts, the current name, the names loaded and the change count with its expectations. The
 * same Steps are replayed under a read-only folder and under a file-size limit, to show that a
 * failed write keeps every preset. They are replayed again with the menu destroyed while a dialog
 * is open, to show the dialog closes and runs nothing. UserPresetFlows keeps the last built menu
 * for picks, so a pick needs an earlier build.
 */
#include "PresetMenuFixture.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace menutest;
using Lines = std::vector<std::string>;

// Compared with the stored amount of files expected as Content::setup; the damaged-file case also
// searches for this exact text.
const std::string setupAmount = "3e800000"; // 0.25, what presetText stores
// Differs from the setup amount, so a file rewritten with the current settings can be told apart
// from one only renamed.
constexpr float currentAmount = 0.8125f;    // what the processor holds while the flows run

// One thing the user does or sees.
struct Step
{
    enum Kind
    {
        build,       // the menu is built (listed) again
        pick,        // an item of the last built menu is chosen: text = "save", "folder", or the preset's name
        choose,      // build, then pick
        dialog,      // the front dialog looks exactly like this
        type,        // keys typed into the front dialog, which holds the keyboard focus
        erase,       // Backspace in the front dialog: deletes what is selected
        key,         // a key answers the front dialog, which holds the keyboard focus
        click,       // a button of the front dialog is clicked
        noDialog,    // nothing is open any more
        removeFile   // the file vanishes behind the program's back
    };

    Kind kind;
    std::string text;
    std::string where; // for pick: "load", "rename" or "delete"
    // view is read only by dialog steps and keyCode only by key steps; the remaining Kinds use
    // text and where.
    DialogView view;
    int keyCode = 0;
};

// For "save" the name is never looked at, because itemIdFor returns the fixed save id.
Step chooseItem (const std::string& where, const std::string& name = {}) { return { Step::choose, name, where, {}, 0 }; }
Step listAgain() { return { Step::build, {}, {}, {}, 0 }; }
Step pickItem (const std::string& where, const std::string& name) { return { Step::pick, name, where, {}, 0 }; }
Step typeText (const std::string& text) { return { Step::type, text, {}, {}, 0 }; }
Step eraseName() { return { Step::erase, {}, {}, {}, 0 }; }
// The key code is also sent as the typed character, as the key step explains.
Step pressReturn() { return { Step::key, {}, {}, {}, juce::KeyPress::returnKey }; }
Step pressEscape() { return { Step::key, {}, {}, {}, juce::KeyPress::escapeKey }; }
Step clickButton (const std::string& name) { return { Step::click, name, {}, {}, 0 }; }
Step nothingOpen() { return { Step::noDialog, {}, {}, {}, 0 }; }
Step vanish (const std::string& file) { return { Step::removeFile, file, {}, {}, 0 }; }

// The aggregate fills DialogView in the order title, message, buttons, hasField, fieldText, which
// is the order run compares them in; buttons are the action followed by "Cancel".
Step textDialog (const std::string& title, const std::string& message, const std::string& action, const std::string& text)
{
    return { Step::dialog, {}, {}, { title, message, { action, "Cancel" }, true, text }, 0 };
}

Step confirmation (const std::string& title, const std::string& message, const std::string& action)
{
    return { Step::dialog, {}, {}, { title, message, { action, "Cancel" }, false, {} }, 0 };
}

// An alert has a single OK button and no text field.
Step alert (const std::string& title, const std::string& message)
{
    return { Step::dialog, {}, {}, { title, message, { "OK" }, false, {} }, 0 };
}

Step saveDialog (const std::string& initial) { return textDialog ("Save preset", "Name this preset:", "Save", initial); }
Step renameDialog (const std::string& initial) { return textDialog ("Rename preset", "New name:", "Rename", initial); }

Step replaceQuestion (const std::string& existing)
{
    return confirmation ("Replace preset?",
                         "A preset called \"" + existing + "\" already exists. Replace it with the current settings?",
                         "Replace");
}

Step deleteQuestion (const std::string& name)
{
    return confirmation ("Delete preset?", "Delete \"" + name + "\"? This cannot be undone.", "Delete");
}

// What a preset file holds afterwards.
enum class Content
{
    untouched, // byte for byte as set up
    current,   // the processor's settings at the time of the save
    setup      // the settings it was set up with, under a new name
};

// name is the name stored inside the file, read back with storedIn, and can differ from the file
// name.
struct ExpectedFile
{
    std::string file, name;
    Content content;
};

// presets are written before the steps run; files must list every file left afterwards;
// currentName, namesLoaded and presetsChanged are the menu's state and the fixture's counters once
// the steps are done.
struct FlowCase
{
    std::string label;
    std::vector<std::pair<std::string, std::string>> presets; // file, stored name
    std::vector<Step> steps;
    std::vector<ExpectedFile> files; // exactly the files left in the folder
    std::string currentName;
    Lines namesLoaded;
    int presetsChanged;
};

// Lets gtest print a case by its label when a parameterised test fails.
void PrintTo (const FlowCase& c, std::ostream* os) { *os << c.label; }

class UserPresetFlows : public MenuFixture
{
protected:
    juce::PopupMenu lastMenu;
    // File name to bytes, taken right after setup; untouched files are compared against it, and
    // removeFile drops its entry.
    std::map<std::string, std::string> before;

    // Files are added and recorded before the processor is set to currentAmount, so the setup
    // bytes still hold setupAmount.
    void setUpPresets (const FlowCase& c)
    {
        for (const auto& [file, name] : c.presets)
            addPreset (file, name);
        before = snapshot();
        setAmount (currentAmount);
    }

    // Resolves a step's item to the id handed to handleMenuResult. Save needs no menu. Load
    // searches the top level of lastMenu. Rename and delete first find the submenu with the
    // matching title. Items with id 0 are skipped. A missing item records a non-fatal failure and
    // returns 0. For example, with Bright and Soft listed, rename of "Soft" resolves to the second
    // rename item, 10501.
    int itemIdFor (const std::string& where, const std::string& name)
    {
        if (where == "save")
            return UserPresetMenu::saveItemId;

        const juce::PopupMenu* searched = &lastMenu;

        if (where == "rename" || where == "delete")
        {
            searched = nullptr;
            for (juce::PopupMenu::MenuItemIterator it (lastMenu); it.next();)
                if (it.getItem().subMenu != nullptr && it.getItem().text == (where == "rename" ? "Rename preset" : "Delete preset"))
                    searched = it.getItem().subMenu.get();
        }

        if (searched != nullptr)
            for (juce::PopupMenu::MenuItemIterator it (*searched); it.next();)
                if (it.getItem().itemID != 0 && it.getItem().text.toStdString() == name)
                    return it.getItem().itemID;

        ADD_FAILURE() << "no item " << where << " " << name;
        return 0;
    }

    void run (const Step& step)
    {
        switch (step.kind)
        {
            case Step::build:
                lastMenu = buildMenu();
                break;
            case Step::choose:
                lastMenu = buildMenu();
                // A choose step builds a fresh menu and then picks from it exactly as a pick step
                // does.
                [[fallthrough]];
            case Step::pick:
                // The claim result is checked; pump() then runs so the next step sees what the
                // pick started.
                EXPECT_TRUE (menu->handleMenuResult (itemIdFor (step.where, step.text)));
                pump();
                break;
            case Step::dialog:
            {
                auto* window = frontDialog();
                // An ASSERT only leaves run; the test loops stop on HasFatalFailure.
                ASSERT_NE (window, nullptr) << "expected " << step.view.title;
                const auto seen = viewOf (*window);
                EXPECT_EQ (seen.title, step.view.title);
                EXPECT_EQ (seen.message, step.view.message);
                EXPECT_EQ (seen.buttons, step.view.buttons);
                EXPECT_EQ (seen.hasField, step.view.hasField);
                EXPECT_EQ (seen.fieldText, step.view.fieldText);
                break;
            }
            case Step::type:
            case Step::erase:
                // Typed keys go where the keyboard focus is, which another program
                // may take; nothing is typed until the field holds it.
                wendrel::test::repeatIfFocusTaken ([&step]
                {
                    // The dialog opens with its offered name selected: the first keys replace it.
                    auto* window = frontDialog();
                    ASSERT_NE (window, nullptr);
                    ASSERT_TRUE (wendrel::test::focusWindow (*window));
                    auto* field = window->getTextEditor ("name");
                    ASSERT_NE (field, nullptr);
                    ASSERT_TRUE (field->hasKeyboardFocus (false)) << "the name field takes the typing";
                    // Backspace carries '\b' as its character. Because the offered name starts
                    // selected, one Backspace empties the field, which the empty-name cases rely
                    // on.
                    if (step.kind == Step::erase)
                        wendrel::test::PeerInput (*window).key (juce::KeyPress (juce::KeyPress::backspaceKey, {}, '\b'));
                    else
                        wendrel::test::PeerInput (*window).type (juce::String::fromUTF8 (step.text.c_str()));
                });
                break;
            case Step::key:
            {
                auto* window = frontDialog();
                ASSERT_NE (window, nullptr);
                ASSERT_TRUE (wendrel::test::focusWindow (*window));
                // As the keyboard sends it: to the focused component (the text
                // field, if any) and up to the window.
                const juce::Component::SafePointer<juce::AlertWindow> answered (window);
                // Return and Escape type "\r" and "\x1b", their own key codes.
                EXPECT_TRUE (wendrel::test::PeerInput (*window).key (juce::KeyPress (step.keyCode, {}, (juce::juce_wchar) step.keyCode)));
                // Its callback has run once the modal manager has deleted it.
                EXPECT_TRUE (pumpUntil ([&] { return answered == nullptr; }, wendrel::test::popupWaitMs));
                break;
            }
            case Step::click:
            {
                auto* window = frontDialog();
                ASSERT_NE (window, nullptr);
                const juce::Component::SafePointer<juce::AlertWindow> answered (window);
                // Clicks the button by its text, such as "Save", "Replace" or "OK", then waits for
                // the window to be deleted just as a key answer does.
                window->triggerButtonClick (step.text);
                EXPECT_TRUE (pumpUntil ([&] { return answered == nullptr; }, wendrel::test::popupWaitMs));
                break;
            }
            case Step::noDialog:
                // Pumping first gives a dialog that opens late the chance to appear, so it cannot
                // slip past this check.
                pump();
                EXPECT_EQ (frontDialog(), nullptr);
                break;
            case Step::removeFile:
                // The file must exist for the remove to succeed. Erasing it from the baseline
                // keeps before in step with the folder.
                ASSERT_TRUE (fs::remove (folder / step.text));
                before.erase (step.text);
                break;
        }
    }

    // snapshot yields a map, so the names seen come back sorted; the expected names are sorted
    // before comparing.
    void checkOutcome (const FlowCase& c)
    {
        const auto after = snapshot();
        std::vector<std::string> expectedNames, seenNames;

        for (const auto& f : c.files)
            expectedNames.push_back (f.file);
        for (const auto& [file, bytes] : after)
            seenNames.push_back (file);
        std::sort (expectedNames.begin(), expectedNames.end());
        EXPECT_EQ (seenNames, expectedNames);

        for (const auto& f : c.files)
        {
            // A missing file is already reported by the name comparison, so its content checks are
            // skipped.
            if (after.count (f.file) == 0)
                continue;
            const auto stored = storedIn (folder / f.file);
            EXPECT_EQ (stored.name, f.name) << f.file;

            switch (f.content)
            {
                case Content::untouched:
                    EXPECT_EQ (after.at (f.file), before[f.file]) << f.file;
                    break;
                case Content::current:
                    // Compares with whatever the processor holds now, which is currentAmount
                    // unless a load during the flow changed it.
                    EXPECT_EQ (stored.amountHex, hexOf (amount())) << f.file;
                    break;
                case Content::setup:
                    EXPECT_EQ (stored.amountHex, setupAmount) << f.file;
                    break;
            }
        }

        EXPECT_EQ (menu->getCurrentName().toStdString(), c.currentName);
        EXPECT_EQ (namesLoaded, c.namesLoaded);
        EXPECT_EQ (presetsChanged, c.presetsChanged);
    }
};

class UserPresetFlowTable : public UserPresetFlows, public ::testing::WithParamInterface<FlowCase>
{
};

using C = Content;
// The usual setup: two presets whose file names match their stored names.
const std::vector<std::pair<std::string, std::string>> softAndBright { { "Soft.tspreset", "Soft" },
                                                                       { "Bright.tspreset", "Bright" } };
const ExpectedFile softKept { "Soft.tspreset", "Soft", C::untouched };
const ExpectedFile brightKept { "Bright.tspreset", "Bright", C::untouched };

// Each row gives: label, presets, steps, files left, current name, names loaded, and change count.
// For example, SaveNew leaves Soft and Bright untouched plus Airy with the current settings. Airy
// becomes current, nothing is loaded, and one change is counted. Rows whose flow ends in an error
// alert or a cancel expect the files untouched and no change counted.
const FlowCase flowCases[] = {
    { "SaveNew", softAndBright,
      { chooseItem ("save"), saveDialog (""), typeText ("Airy"), pressReturn(), nothingOpen() },
      { softKept, brightKept, { "Airy.tspreset", "Airy", C::current } }, "Airy", {}, 1 },

    { "SaveTrimsSpaces", {},
      { chooseItem ("save"), typeText ("  Airy  "), clickButton ("Save"), nothingOpen() },
      { { "Airy.tspreset", "Airy", C::current } }, "Airy", {}, 1 },

    { "SaveEmptyName", softAndBright,
      { chooseItem ("save"), typeText ("   "), clickButton ("Save"),
        alert ("Could not save preset", "A preset needs a name."), clickButton ("OK"), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },

    { "SaveTakenNameReplaces", softAndBright,
      { chooseItem ("save"), typeText ("Soft"), pressReturn(), replaceQuestion ("Soft"), clickButton ("Replace"),
        nothingOpen() },
      { { "Soft.tspreset", "Soft", C::current }, brightKept }, "Soft", {}, 1 },

    { "ReplaceCancelled", softAndBright,
      { chooseItem ("save"), typeText ("Soft"), pressReturn(), replaceQuestion ("Soft"), pressEscape(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },

    { "SaveCancelled", softAndBright,
      { chooseItem ("save"), typeText ("Airy"), pressEscape(), nothingOpen() }, { softKept, brightKept }, "", {}, 0 },

    // The current name is offered; saving it again asks before replacing.
    { "SaveOffersTheCurrentName", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("save"), saveDialog ("Soft"), pressReturn(), replaceQuestion ("Soft"),
        pressReturn(), nothingOpen() },
      { { "Soft.tspreset", "Soft", C::current }, brightKept }, "Soft", { "Soft" }, 1 },

    // Names that differ in case are one preset, as on Windows: one file is left.
    { "SaveInOtherCaseReplacesTheOneFile", softAndBright,
      { chooseItem ("save"), typeText ("soft"), pressReturn(), replaceQuestion ("Soft"), pressReturn(), nothingOpen() },
      { { "soft.tspreset", "soft", C::current }, brightKept }, "soft", {}, 1 },

    { "ReplaceRemovesOlderCaseVariants",
      { { "Soft.tspreset", "Soft" }, { "SOFT.tspreset", "SOFT" }, { "Bright.tspreset", "Bright" } },
      { chooseItem ("save"), typeText ("Soft"), pressReturn(), replaceQuestion ("Soft"), clickButton ("Replace"),
        nothingOpen() },
      { { "Soft.tspreset", "Soft", C::current }, brightKept }, "Soft", {}, 1 },

    { "RenameCurrent", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("rename", "Soft"), renameDialog ("Soft"), typeText (" Hard "),
        clickButton ("Rename"), nothingOpen() },
      { { "Hard.tspreset", "Hard", C::setup }, brightKept }, "Hard", { "Soft" }, 1 },

    { "RenameOther", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("rename", "Bright"), renameDialog ("Bright"), typeText ("Dull"),
        pressReturn(), nothingOpen() },
      { softKept, { "Dull.tspreset", "Dull", C::setup } }, "Soft", { "Soft" }, 1 },

    { "RenameToOwnNameInOtherCase", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("rename", "Soft"), typeText ("SOFT"), pressReturn(), nothingOpen() },
      { { "SOFT.tspreset", "SOFT", C::setup }, brightKept }, "SOFT", { "Soft" }, 1 },

    { "RenameOntoAnotherPreset", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("rename", "Soft"), typeText ("bright"), pressReturn(),
        alert ("Could not rename preset", "A preset called \"Bright\" already exists."), pressReturn(), nothingOpen() },
      { softKept, brightKept }, "Soft", { "Soft" }, 0 },

    { "RenameToAnEmptyName", softAndBright,
      { chooseItem ("rename", "Soft"), eraseName(), pressReturn(),
        alert ("Could not rename preset", "A preset needs a name."), clickButton ("OK"), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },

    { "RenameCancelled", softAndBright,
      { chooseItem ("rename", "Soft"), typeText ("Hard"), clickButton ("Cancel"), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },

    { "RenameEscaped", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("rename", "Soft"), typeText ("Hard"), pressEscape(), nothingOpen() },
      { softKept, brightKept }, "Soft", { "Soft" }, 0 },

    { "DeleteCurrent", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("delete", "Soft"), deleteQuestion ("Soft"), pressReturn(),
        nothingOpen() },
      { brightKept }, "", { "Soft" }, 1 },

    { "DeleteOther", softAndBright,
      { chooseItem ("load", "Soft"), chooseItem ("delete", "Bright"), deleteQuestion ("Bright"), clickButton ("Delete"),
        nothingOpen() },
      { softKept }, "Soft", { "Soft" }, 1 },

    { "DeleteCancelled", softAndBright,
      { chooseItem ("delete", "Soft"), deleteQuestion ("Soft"), pressEscape(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },

    { "DeleteOfAVanishedFile", softAndBright,
      { chooseItem ("delete", "Soft"), vanish ("Soft.tspreset"), pressReturn(),
        alert ("Could not delete preset", "That is not one of this plugin's presets."), pressReturn(), nothingOpen() },
      { brightKept }, "", {}, 0 },

    { "LoadOfADamagedFile", { { "Soft.tspreset", "Soft" }, { "Broken.tspreset", "Broken" } },
      { chooseItem ("load", "Soft"), chooseItem ("load", "Broken"),
        alert ("Could not load preset", "The preset file is damaged."), clickButton ("OK"), nothingOpen() },
      { softKept, { "Broken.tspreset", "Broken", C::untouched } }, "Soft", { "Soft" }, 0 },

    { "LoadOfAVanishedFile", softAndBright,
      { listAgain(), vanish ("Bright.tspreset"), pickItem ("load", "Bright"),
        alert ("Could not load preset", "That is not one of this plugin's presets."), pressEscape(), nothingOpen() },
      { softKept }, "", {}, 0 },
};

TEST_P (UserPresetFlowTable, RunsThroughRealDialogs)
{
    // Each row runs in a fresh fixture, so nothing carries over between cases.
    const auto& c = GetParam();
    setUpPresets (c);

    // A damaged body behind a valid header: listed, but refused when loaded.
    if (fs::exists (folder / "Broken.tspreset"))
    {
        auto text = presettest::readFile (folder / "Broken.tspreset");
        // Changes the first setupAmount text in the file, then takes the snapshot again so the
        // untouched check compares with the damaged bytes.
        text.replace (text.find ("3e800000"), 8, "3e800001");
        presettest::writeFile (folder / "Broken.tspreset", text);
        before = snapshot();
    }

    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        // Failure messages name the index of the step that failed.
        SCOPED_TRACE ("step " + std::to_string (i));
        run (c.steps[i]);
        // Only a fatal failure stops the flow; later steps would act on a dialog that is not
        // there.
        if (HasFatalFailure())
            return;
    }

    checkOutcome (c);
}

// Test names come from the labels, so each label must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P (Flows, UserPresetFlowTable, ::testing::ValuesIn (flowCases),
                          [] (const ::testing::TestParamInfo<FlowCase>& param) { return param.param.label; });

// ---------------------------------------------------------------------------
// Nothing is lost when the disk refuses a write.

// Runs as user "nobody" while it lives, so that folder permissions apply.
class ScopedNobody
{
public:
    // Switches only when running as root. The group is changed before the user, because once the
    // user is no longer root the group can no longer be changed. changed stays false unless both
    // calls succeed.
    ScopedNobody() : changed (::geteuid() == 0 && ::setegid (65534) == 0 && ::seteuid (65534) == 0) {}
    ~ScopedNobody()
    {
        if (changed)
        {
            // The user is restored first, since only root may set the group back.
            [[maybe_unused]] const auto u = ::seteuid (0);
            [[maybe_unused]] const auto g = ::setegid (0);
        }
    }
    ScopedNobody (const ScopedNobody&) = delete;
    ScopedNobody& operator= (const ScopedNobody&) = delete;

    const bool changed;
};

// Files may grow only to a few bytes while it lives: writes fail as on a full disk.
class ScopedFileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard one, so the old limit can be put back. By
    // default SIGXFSZ ends the process, so it is ignored while the limit holds.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit limit { bytes, previous.rlim_max };
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit and then the old signal handler.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Each flow would write or rename a file. With writes failing, it must end with an error alert,
// both presets untouched, nothing current and no change counted.
const std::vector<FlowCase> failingWrites = {
    { "SaveNew", softAndBright,
      { chooseItem ("save"), typeText ("Airy"), pressReturn(),
        alert ("Could not save preset", "Could not write the preset. Check the presets folder and free space."),
        pressReturn(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },
    { "Replace", softAndBright,
      { chooseItem ("save"), typeText ("Soft"), pressReturn(), replaceQuestion ("Soft"), pressReturn(),
        alert ("Could not save preset", "Could not write the preset. Check the presets folder and free space."),
        pressReturn(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },
    { "Rename", softAndBright,
      { chooseItem ("rename", "Soft"), typeText ("Hard"), pressReturn(),
        alert ("Could not rename preset", "Could not rename the preset."), pressReturn(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },
    { "RenameInOtherCase", softAndBright,
      { chooseItem ("rename", "Soft"), typeText ("soft"), pressReturn(),
        alert ("Could not rename preset", "Could not rename the preset."), pressReturn(), nothingOpen() },
      { softKept, brightKept }, "", {}, 0 },
};

using UserPresetFailures = UserPresetFlows;

// Runs every failing-write flow in one fixture, so the folder is emptied and set up again before
// each case.
TEST_F (UserPresetFailures, ReadOnlyFolderKeepsEveryPreset)
{
    // The X display is opened with the first window; user nobody may not open it.
    run (chooseItem ("save"));
    run (pressEscape());

    for (const auto& c : failingWrites)
    {
        SCOPED_TRACE (c.label);
        for (const auto& [file, bytes] : snapshot())
            fs::remove (folder / file);
        setUpPresets (c);

        std::unique_ptr<ScopedNobody> nobody;
        // Root ignores folder permissions, so as root the test acts as nobody; otherwise it
        // removes every write bit from the folder.
        if (::geteuid() == 0)
        {
            nobody = std::make_unique<ScopedNobody>();
            if (! nobody->changed)
                GTEST_SKIP() << "running as root and cannot switch to user nobody: root ignores folder permissions";
        }
        else
        {
            fs::permissions (folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
        }

        for (const auto& step : c.steps)
        {
            run (step);
            if (HasFatalFailure())
                return;
        }

        // Becomes root again before restoring the folder's rights, so the check and the next
        // case's setup can write there.
        nobody.reset();
        fs::permissions (folder, fs::perms::owner_all, fs::perm_options::add);
        checkOutcome (c);
    }
}

// Same flows, but the size limit makes every write fail instead of the permissions.
TEST_F (UserPresetFailures, FullDiskKeepsEveryPreset)
{
    for (const auto& c : failingWrites)
    {
        SCOPED_TRACE (c.label);
        for (const auto& [file, bytes] : snapshot())
            fs::remove (folder / file);
        setUpPresets (c);

        {
            // The limit ends with this block, so the check and the next case's setup write
            // normally.
            const ScopedFileSizeLimit limit (40); // shorter than any preset file
            for (const auto& step : c.steps)
            {
                run (step);
                if (HasFatalFailure())
                    return;
            }
        }

        checkOutcome (c);
    }
}

// The same write succeeds without the limit: the limit, not the flow, failed it.
TEST_F (UserPresetFailures, TheLimitIsWhatFailsTheWrite)
{
    // Calls savePreset directly, without any dialog, so only the limit stands between the two
    // results.
    addPreset ("Soft.tspreset", "Soft");
    {
        const ScopedFileSizeLimit limit (40);
        EXPECT_EQ (menu->savePreset ("Airy", false).code, tesmar::presets::PresetResult::writeFailed);
    }
    EXPECT_TRUE (menu->savePreset ("Airy", false).succeeded());
    EXPECT_TRUE (fs::exists (folder / "Airy.tspreset"));
}

// ---------------------------------------------------------------------------
// The menu goes (the editor closes) while a dialog is open.

struct OpenDialogCase
{
    std::string label;
    // Steps that leave exactly one dialog open at the front.
    std::vector<Step> open;
};

const OpenDialogCase openDialogCases[] = {
    { "Save", { chooseItem ("save"), typeText ("Airy") } },
    { "Replace", { chooseItem ("save"), typeText ("Soft"), pressReturn(), replaceQuestion ("Soft") } },
    { "Rename", { chooseItem ("rename", "Soft"), typeText ("Hard") } },
    { "Delete", { chooseItem ("delete", "Soft"), deleteQuestion ("Soft") } },
    { "Error", { chooseItem ("save"), eraseName(), pressReturn(), alert ("Could not save preset", "A preset needs a name.") } },
};

void PrintTo (const OpenDialogCase& c, std::ostream* os) { *os << c.label; }

class MenuGoesWithDialogOpen : public UserPresetFlows, public ::testing::WithParamInterface<std::tuple<OpenDialogCase, bool>>
{
};

// Closing the menu must close the open dialog. No answer may run, including one already on its
// way.
TEST_P (MenuGoesWithDialogOpen, ClosesItAndRunsNothing)
{
    const auto& [c, answeredFirst] = GetParam();
    addPreset ("Soft.tspreset", "Soft");
    const auto files = snapshot();

    // The dialog takes its look from parent. The test checks it is dropped along with the editor,
    // before this local goes away.
    juce::LookAndFeel_V4 editorLook;
    parent.setLookAndFeel (&editorLook);

    for (const auto& step : c.open)
    {
        run (step);
        if (HasFatalFailure())
            return;
    }

    const juce::Component::SafePointer<juce::AlertWindow> window (frontDialog());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), &editorLook);
    const auto changedBefore = presetsChanged;

    // The action's answer may already be on its way when the menu goes.
    if (answeredFirst)
        window->exitModalState (1);

    // Destroying the menu stands in for the editor closing.
    menu.reset();
    if (window != nullptr)
    {
        EXPECT_NE (&window->getLookAndFeel(), &editorLook); // the editor's look goes with the editor
    }
    parent.setLookAndFeel (nullptr);

    // Waits until the dialog is deleted. Afterwards no modal component may remain, and the files,
    // change count and loaded names must be as before.
    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }, wendrel::test::popupWaitMs));
    pump();
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (snapshot(), files);
    EXPECT_EQ (presetsChanged, changedBefore);
    EXPECT_TRUE (namesLoaded.empty());
}

// Five open dialogs times two answer states give ten tests, named for example SaveAnsweredFirst or
// DeleteUnanswered.
INSTANTIATE_TEST_SUITE_P (Dialogs, MenuGoesWithDialogOpen,
                          ::testing::Combine (::testing::ValuesIn (openDialogCases), ::testing::Bool()),
                          [] (const auto& param)
                          {
                              return std::get<0> (param.param).label
                                   + (std::get<1> (param.param) ? "AnsweredFirst" : "Unanswered");
                          });

// ---------------------------------------------------------------------------

TEST_F (UserPresetFlows, TheNameFieldRefusesA65thCharacter)
{
    // The name field allows 64 characters, counted as characters, not bytes.
    run (chooseItem ("save"));
    auto* window = frontDialog();
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("name");
    ASSERT_NE (field, nullptr);

    // 63 letters and one two-byte character: 64 characters.
    const auto name = juce::String::repeatedString ("a", 63) + juce::String::fromUTF8 ("\xC3\xA9");
    run (typeText (name.toStdString()));
    ASSERT_EQ (field->getText(), name);

    wendrel::test::PeerInput keyboard (*window);
    // The key counts as handled, but the field keeps its text.
    EXPECT_TRUE (keyboard.key (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (field->getText(), name);

    // A paste is cut to the limit as well. Ctrl+A and Ctrl+V as the X11 peer
    // sends them: the letter's key code and a control character.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    // The pasted text replaces the selection; 70 characters are cut to 64.
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("b", 70));
    ASSERT_TRUE (keyboard.key (juce::KeyPress ('a', ctrl, 0x01)));
    ASSERT_TRUE (keyboard.key (juce::KeyPress ('v', ctrl, 0x16)));
    EXPECT_EQ (field->getText(), juce::String::repeatedString ("b", 64));

    // Selects the pasted text so the retyped name replaces it. The 64-character name then survives
    // saving, in the menu and in the file.
    ASSERT_TRUE (keyboard.key (juce::KeyPress ('a', ctrl, 0x01)));
    run (typeText (name.toStdString()));
    run (pressReturn());
    run (nothingOpen());
    EXPECT_EQ (menu->getCurrentName(), name);
    EXPECT_EQ (storedIn (folder / (name.toStdString() + ".tspreset")).name, name.toStdString());
}

TEST_F (UserPresetFlows, DialogsTakeTheLookOfTheParentOrItsAncestors)
{
    juce::Component editor;
    editor.addChildComponent (parent);
    juce::LookAndFeel_V4 editorLook;

    run (chooseItem ("save"));
    ASSERT_NE (frontDialog(), nullptr);
    // Neither parent nor editor sets a look yet, so the dialog uses the default.
    EXPECT_EQ (&frontDialog()->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    run (pressEscape());

    // Only the ancestor sets a look now, and the next dialog takes it from there.
    editor.setLookAndFeel (&editorLook);
    menu->showError ("Could not load preset", "The preset file is damaged.");
    pump();
    ASSERT_NE (frontDialog(), nullptr);
    EXPECT_EQ (&frontDialog()->getLookAndFeel(), &editorLook);
    run (alert ("Could not load preset", "The preset file is damaged."));
    run (pressReturn());
    run (nothingOpen());

    // The editor is local to the test, so its look and its link to parent are removed before it
    // goes.
    editor.setLookAndFeel (nullptr);
    editor.removeChildComponent (&parent);
}

// Many dialogs opened and closed leave nothing behind for the menu to close.
TEST_F (UserPresetFlows, ClosedDialogsAreForgotten)
{
    // Twenty dialogs opened and escaped, then one left open. Destroying the menu must still close
    // that last one.
    for (int i = 0; i < 20; ++i)
    {
        run (chooseItem ("save"));
        run (pressEscape());
    }
    run (chooseItem ("save"));
    const juce::Component::SafePointer<juce::AlertWindow> open (frontDialog());
    ASSERT_NE (open, nullptr);
    menu.reset();
    EXPECT_TRUE (pumpUntil ([&] { return open == nullptr; }, wendrel::test::popupWaitMs));
}
} // namespace
