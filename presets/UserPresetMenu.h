#pragma once

#include "presets/PresetAdapter.h"
#include "presets/PresetRecords.h"
#include "presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesmar::presets
{
// The editor's user-preset controller: fills the user section of the preset
// popup menu from the files on disk, acts on the chosen item, remembers which
// user preset is current and runs the save, rename and delete dialogs. It
// reaches the processor only through the adapter it owns. Message thread only.
class UserPresetMenu
{
public:
    // Item IDs of the user section; the caller keeps its own IDs outside 10000 to 11299.
    static constexpr int firstItemId = 10000;
    static constexpr int lastItemId = 11299;
    static constexpr int noPresetsItemId = 10000;
    static constexpr int saveItemId = 10001;
    static constexpr int showFolderItemId = 10002;
    static constexpr int firstLoadItemId = 10100;
    static constexpr int renameOffset = 500;
    static constexpr int deleteOffset = 900;
    static constexpr std::size_t maxEntries = 400;
    static constexpr int maxNameLength = 64;

    // parentComponent (the editor) owns the dialog windows and lends them its look-and-feel.
    UserPresetMenu (Adapter adapterToUse, juce::Component* parentComponent);

    // Closes every open dialog as if cancelled; no continuation runs afterwards.
    ~UserPresetMenu();

    // A fresh store over the adapter's folders, or the product's default folders.
    PresetStore makeStore() const;

    // The parameters presets cover, in the processor's order.
    std::vector<juce::AudioProcessorParameterWithID*> collectParameters() const;

    // The current values of the covered parameters under this name (used unchanged).
    Preset captureCurrent (const std::string& name) const;

    // Sets every covered parameter from the preset, or to its default when the
    // preset does not mention it. Refuses another product's preset and any call
    // off the message thread without changing anything.
    PresetResult applyPreset (const Preset& preset);

    // Appends the user section, listing the preset folders again.
    void addToMenu (juce::PopupMenu& menu);

    // True for every ID of the user section, whether or not anything happened.
    bool handleMenuResult (int itemId);

    // Loads and applies one listed preset; on success it becomes current.
    PresetResult loadEntry (const Entry& entry);

    // Opens the system file browser on the preset folder, creating it first.
    void showFolder();

    // No user preset is current any more (a factory preset was chosen); no callback.
    void clearCurrent();

    const juce::String& getCurrentName() const noexcept { return currentName; }

    void promptSave();
    void promptRename (Entry entry);
    void confirmDelete (Entry entry);

    // Captures the current settings and writes them as the preset of that name.
    PresetResult savePreset (const juce::String& name, bool overwrite);

    // A modal alert with one "OK" button.
    void showError (const juce::String& title, const std::string& message);

private:
    Adapter adapter;

public:
    // Called after a user preset was loaded, with the new current name.
    std::function<void (const juce::String&)> onCurrentNameChanged;

    // Called after a successful save, rename or delete.
    std::function<void()> onPresetsChanged;

    // What "Show preset folder" does with the folder once it exists. The system
    // file browser by default; tests replace it, since no desktop runs under Xvfb.
    std::function<void (const juce::File&)> revealFolder;

private:
    juce::PopupMenu buildEntrySubmenu (int idOffset) const;

    void showTextDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         const juce::String& buttonText, std::function<void (const juce::String&)> continuation);
    void showConfirm (const juce::String& title, const juce::String& message, const juce::String& buttonText,
                      std::function<void()> continuation);
    // A window not yet shown, with the parent's look-and-feel, remembered in openDialogs.
    std::unique_ptr<juce::AlertWindow> makeAlertWindow (const juce::String& title, const juce::String& message);

    void saveWithReplaceQuestion (const juce::String& name);
    PresetResult renamePreset (const Entry& entry, const juce::String& newName);
    PresetResult deletePreset (const Entry& entry);

    juce::Component* parent = nullptr;                       // not owned: the editor
    std::vector<Entry> entries;                              // listed by the last addToMenu; item IDs index it
    juce::String currentName;                                // empty when no user preset is current
    std::vector<juce::WeakReference<juce::Component>> openDialogs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // read by every dialog callback

    JUCE_DECLARE_NON_COPYABLE (UserPresetMenu)
};

// The first 400 entries of a listing.
std::vector<Entry> capEntries (std::vector<Entry> listed);

// Whether a listed name is the current user preset: exact and case-sensitive.
bool isCurrentName (const std::string& entryName, const juce::String& current);
} // namespace tesmar::presets
