// The user preset menu's dialogs and the save, rename and delete flows behind them.
#include "presets/UserPresetMenu.h"

#include "presets/FileUtilities.h"
#include "presets/PresetFormat.h"
#include "presets/PresetMessages.h"
#include "presets/PresetNames.h"

#include <algorithm>
#include <filesystem>

namespace tesmar::presets
{
namespace
{
    namespace fs = std::filesystem;

    juce::String fromUtf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // Built the same way as in find, so save, rename and find agree on which file a name maps to.
    std::string presetFileName (const std::string& trimmedName)
    {
        return presetFileStem (trimmedName) + std::string (presetExtension);
    }
} // namespace

std::unique_ptr<juce::AlertWindow> UserPresetMenu::makeAlertWindow (const juce::String& title, const juce::String& message)
{
    // The parent is passed as the window's associated component.
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, parent);

    if (parent != nullptr)
        window->setLookAndFeel (&parent->getLookAndFeel());

    // Entries for windows already deleted are pruned first, so the list does not grow with every
    // dialog.
    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const juce::WeakReference<juce::Component>& d) { return d.get() == nullptr; }),
                       openDialogs.end());
    // The weak reference lets the destructor reach the window; ownership passes to the modal
    // manager at enterModalState.
    openDialogs.emplace_back (window.get());
    return window;
}

void UserPresetMenu::showTextDialog (const juce::String& title, const juce::String& message,
                                     const juce::String& initialText, const juce::String& buttonText,
                                     std::function<void (const juce::String&)> continuation)
{
    auto window = makeAlertWindow (title, message);
    // The field's name "name" is how the callback reads the text back.
    window->addTextEditor ("name", initialText, {});

    if (auto* editor = window->getTextEditor ("name"))
    {
        // Limits typing to maxNameLength (64) characters.
        editor->setInputRestrictions (maxNameLength);
        // The window hands the keyboard to the first component in its focus order,
        // and JUCE puts its buttons first: the typed name would go to the action
        // button. The field takes their place (it sits above them, which decides
        // the tie) and selects the offered name, so that typing replaces it.
        editor->setExplicitFocusOrder (1);
        editor->setSelectAllWhenFocused (true);
    }

    // Return picks the action with result 1; Cancel and Escape give 0, and only 1 leads to the
    // continuation.
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The answer arrives later through the modal manager, possibly after the
    // menu is gone: the callback checks the flag and the window before anything else.
    const juce::Component::SafePointer<juce::AlertWindow> safeWindow (window.get());
    // The shared_ptr flag is copied into the callback, so it can still be read after the menu is
    // destroyed.
    auto callback = [flag = alive, safeWindow, continuation = std::move (continuation)] (int result)
    {
        // safeWindow becomes null if the window was already deleted, so its text is never read
        // from a dead window.
        if (! *flag || result != 1 || safeWindow == nullptr)
            return;

        continuation (safeWindow->getTextEditorContents ("name"));
    };

    // The last argument asks the modal manager to delete the window when dismissed, so the
    // unique_ptr must release it first.
    window.release()->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), true);
}

void UserPresetMenu::showConfirm (const juce::String& title, const juce::String& message,
                                  const juce::String& buttonText, std::function<void()> continuation)
{
    auto window = makeAlertWindow (title, message);
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // No window contents are read, so no SafePointer is needed; only the flag guards the
    // continuation.
    auto callback = [flag = alive, continuation = std::move (continuation)] (int result)
    {
        if (*flag && result == 1)
            continuation();
    };

    window.release()->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), true);
}

void UserPresetMenu::showError (const juce::String& title, const std::string& message)
{
    auto window = makeAlertWindow (title, fromUtf8 (message));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // There is no callback: nothing follows dismissal.
    window.release()->enterModalState (true, nullptr, true);
}

void UserPresetMenu::promptSave()
{
    // The current preset's name is offered, so saving over it takes only Return and a
    // confirmation.
    showTextDialog ("Save preset", "Name this preset:", currentName, "Save",
                    [this] (const juce::String& name) { saveWithReplaceQuestion (name); });
}

void UserPresetMenu::saveWithReplaceQuestion (const juce::String& name)
{
    // The first attempt never overwrites, so an existing name leads to a question rather than a
    // silent replacement.
    const auto result = savePreset (name, false);

    if (result.succeeded())
        return;

    if (result.code == PresetResult::alreadyExists)
    {
        // The store's message names the existing preset, and the question is appended to it.
        showConfirm ("Replace preset?", fromUtf8 (result.message) + " Replace it with the current settings?", "Replace",
                     [this, name]
                     {
                         // The settings are captured again when Replace is pressed, so changes
                         // made while the question was open are saved.
                         const auto replaced = savePreset (name, true);

                         if (! replaced.succeeded())
                             showError ("Could not save preset", replaced.message);
                     });
        return;
    }

    showError ("Could not save preset", result.message);
}

PresetResult UserPresetMenu::savePreset (const juce::String& name, bool overwrite)
{
    const auto store = makeStore();
    auto preset = captureCurrent (name.toStdString());

    if (preset.product != store.product)
        return { PresetResult::differentPlugin, messages::differentPlugin };

    std::string trimmed;

    // Validation runs on the captured name, and the trimmed result becomes both the stored name
    // and the file name.
    if (auto valid = validatePresetName (preset.name, trimmed); ! valid.succeeded())
        return valid;

    preset.name = trimmed;
    std::string text;

    // The text is produced before any disk access, so a formatting failure leaves every file
    // untouched.
    if (auto written = writePreset (preset, text); ! written.succeeded())
        return written;

    if (store.folders.empty())
        return { PresetResult::noFolder, messages::noFolder };

    // find ignores case, so saving "soft" clashes with "Soft.tspreset", and the message shows the
    // stored spelling.
    if (Entry found; ! overwrite && store.find (trimmed, found))
        return { PresetResult::alreadyExists, messages::alreadyExists (found.name) };

    const auto fileName = presetFileName (trimmed);
    bool saved = false;

    // The file goes to the first folder where the write succeeds; later folders are tried only
    // after a failed write.
    for (const auto& folder : store.folders)
    {
        fs::path folderPath, file;

        if (! utf8ToPath (folder, folderPath) || ! joinFolderAndFile (folderPath, fileName, file))
            continue;

        // The file is written in full before other spellings of it are removed, so a failed write
        // deletes nothing.
        if (files::atomicWriteFile (pathToUtf8 (file), text))
        {
            // A replaced "Soft" saved as "soft" must not leave "Soft.tspreset" behind.
            removeOtherCaseVariants (file);
            saved = true;
            break;
        }
    }

    if (! saved)
        return { PresetResult::writeFailed, messages::writeFailed };

    // The saved preset becomes current under its trimmed name.
    currentName = fromUtf8 (trimmed);

    if (onPresetsChanged)
        onPresetsChanged();

    return {};
}

void UserPresetMenu::promptRename (Entry entry)
{
    const auto name = fromUtf8 (entry.name);
    // The entry is moved into the callback by value, because entries may be rebuilt before the
    // dialog is answered.
    showTextDialog ("Rename preset", "New name:", name, "Rename",
                    [this, entry = std::move (entry)] (const juce::String& newName)
                    {
                        const auto result = renamePreset (entry, newName);

                        if (! result.succeeded())
                            showError ("Could not rename preset", result.message);
                    });
}

PresetResult UserPresetMenu::renamePreset (const Entry& entry, const juce::String& newName)
{
    // The rename works on the stored preset; the current settings play no part.
    const auto store = makeStore();
    // Loading first makes a damaged file or another product's file fail before anything is
    // written.
    Preset preset;

    if (auto loaded = store.load (entry.file, preset); ! loaded.succeeded())
        return loaded;

    std::string trimmed;

    if (auto valid = validatePresetName (newName.toStdString(), trimmed); ! valid.succeeded())
        return valid;

    fs::path oldFile;

    // The old file is resolved again to get its path; the new file goes into the same folder.
    if (! store.resolve (entry.file, oldFile))
        return { PresetResult::notInPresetFolders, messages::notInPresetFolders };

    const auto newFileName = presetFileName (trimmed);
    // File names differing only in ASCII case skip the clash check, since find would just report
    // the preset being renamed: "Soft" to "SOFT" passes.
    const auto oldFileName = pathToUtf8 (oldFile.filename());

    // A change of letter case only is no clash with another preset.
    if (Entry found; asciiLower (newFileName) != asciiLower (oldFileName) && store.find (trimmed, found))
        return { PresetResult::alreadyExists, messages::alreadyExists (found.name) };

    preset.name = trimmed;
    std::string text;

    if (auto written = writePreset (preset, text); ! written.succeeded())
        return written;

    fs::path newFile;

    if (! joinFolderAndFile (oldFile.parent_path(), newFileName, newFile))
        return { PresetResult::invalidName, messages::notAFileName };

    // The new file is written before the old one is removed, so a failed write leaves the old
    // preset intact.
    if (! files::atomicWriteFile (pathToUtf8 (newFile), text))
        return { PresetResult::writeFailed, messages::renameFailed };

    // Names differing only in case are two files here: the old one goes too,
    // unless the file system made both names the one new file.
    if (std::error_code ec; newFileName != oldFileName && ! fs::equivalent (oldFile, newFile, ec))
        fs::remove (oldFile, ec);

    // With identical file names the old file was overwritten in place and nothing is removed;
    // otherwise the old file goes unless it is the same file, and then any other spellings of the
    // new name go too.
    removeOtherCaseVariants (newFile);

    // The current name follows the rename only when the renamed preset was the current one.
    if (isCurrentName (entry.name, currentName))
        currentName = fromUtf8 (trimmed);

    if (onPresetsChanged)
        onPresetsChanged();

    return {};
}

void UserPresetMenu::confirmDelete (Entry entry)
{
    const auto message = "Delete \"" + fromUtf8 (entry.name) + "\"? This cannot be undone.";
    showConfirm ("Delete preset?", message, "Delete",
                 [this, entry = std::move (entry)]
                 {
                     const auto result = deletePreset (entry);

                     if (! result.succeeded())
                         showError ("Could not delete preset", result.message);
                 });
}

PresetResult UserPresetMenu::deletePreset (const Entry& entry)
{
    fs::path file;

    if (! makeStore().resolve (entry.file, file))
        return { PresetResult::notInPresetFolders, messages::notInPresetFolders };

    std::error_code ec;

    // remove returns false when nothing was removed, so a file that is already gone is also
    // reported as a failure.
    if (! fs::remove (file, ec) || ec)
        return { PresetResult::writeFailed, messages::deleteFailed };

    // Deleting the current preset leaves no user preset current.
    if (isCurrentName (entry.name, currentName))
        currentName = {};

    if (onPresetsChanged)
        onPresetsChanged();

    return {};
}
} // namespace tesmar::presets
