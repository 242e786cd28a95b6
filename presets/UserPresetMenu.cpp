/*
 * Connects the preset popup menu to the processor and to the preset files. addToMenu lists the
 * store into entries and derives item IDs from their indices; handleMenuResult maps a chosen ID
 * back into entries, so entries must not change between building the menu and handling its result.
 * Loading reads through a fresh PresetStore. applyPreset then writes each covered parameter on the
 * message thread, between the adapter's beforeApply and afterApply hooks, and currentName is
 * updated last. The alive flag, shared with every dialog callback, and the weak list of open
 * dialogs let the destructor cancel dialogs that outlive the menu.
 */
#include "presets/UserPresetMenu.h"

#include "presets/FileUtilities.h"
#include "presets/ParameterSnap.h"
#include "presets/PresetMessages.h"
#include "presets/PresetNames.h"

#include <algorithm>
#include <cmath>

namespace tesmar::presets
{
namespace
{
    juce::String fromUtf8 (const std::string& text)
    {
        // The explicit byte count means the text needs no terminating null.
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }
} // namespace

// The default reveal shows the folder in the system file browser; callers can swap it out.
UserPresetMenu::UserPresetMenu (Adapter adapterToUse, juce::Component* parentComponent)
    : adapter (std::move (adapterToUse)),
      revealFolder ([] (const juce::File& folder) { folder.revealToUser(); }),
      parent (parentComponent)
{
}

// alive is cleared first, so the callbacks fired by exitModalState find the flag false and run no
// continuation.
UserPresetMenu::~UserPresetMenu()
{
    *alive = false;

    for (auto& dialog : openDialogs)
    {
        // A window already deleted gives a null weak reference and is skipped.
        if (auto* window = dialog.get())
        {
            // Its callback now sees result 0 and the false flag, and the modal
            // manager deletes the window a moment later. Until then it must not
            // keep using the editor's look-and-feel, which goes with the editor.
            window->exitModalState (0);
            // The window lives on briefly after exitModalState, so the look-and-feel is detached
            // here, while the editor still exists.
            window->setLookAndFeel (nullptr);
        }
    }
}

PresetStore UserPresetMenu::makeStore() const
{
    // A store is built on each call, so it always reflects the adapter's current folder list; an
    // empty list falls back to the product's default folders.
    return { adapter.productCode,
             adapter.presetFolders.empty() ? files::defaultPresetFolders (adapter.productName) : adapter.presetFolders };
}

std::vector<juce::AudioProcessorParameterWithID*> UserPresetMenu::collectParameters() const
{
    std::vector<juce::AudioProcessorParameterWithID*> collected;

    if (adapter.processor == nullptr)
        return collected;

    // The bypass parameter is never stored, nor are IDs listed in excludedParameterIds or rejected
    // by isValidParamId.
    const auto* bypass = adapter.processor->getBypassParameter();
    const auto& excluded = adapter.excludedParameterIds;

    for (auto* parameter : adapter.processor->getParameters())
    {
        // Parameters without a string ID cannot be matched by ID, so they are left out.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || parameter == bypass)
            continue;

        const auto id = withId->paramID.toStdString();

        if (std::find (excluded.begin(), excluded.end(), id) != excluded.end() || ! isValidParamId (id))
            continue;

        collected.push_back (withId);
    }

    return collected;
}

Preset UserPresetMenu::captureCurrent (const std::string& name) const
{
    Preset preset;
    preset.product = adapter.productCode;
    preset.name = name;

    // getValue gives the normalised value, which is what PresetParam stores.
    for (const auto* parameter : collectParameters())
        preset.params.push_back ({ parameter->paramID.toStdString(), parameter->getValue() });

    if (adapter.captureExtras)
        adapter.captureExtras (preset);

    return preset;
}

PresetResult UserPresetMenu::applyPreset (const Preset& preset)
{
    if (preset.product != adapter.productCode)
        return { PresetResult::differentPlugin, messages::differentPlugin };

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // A missing MessageManager is refused in the same way as a call from another thread.
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return { PresetResult::notOnMessageThread, messages::notOnMessageThread };

    if (adapter.beforeApply)
        adapter.beforeApply();

    for (auto* parameter : collectParameters())
    {
        const auto id = parameter->paramID.toStdString();

        if (adapter.skipParameter && adapter.skipParameter (id))
            continue;

        // Parameters absent from the preset start from their default. Stored values are clamped
        // before use, so 1.2 becomes 1.0 and -0.5 becomes 0.0; with duplicate IDs the first match
        // wins.
        auto target = parameter->getDefaultValue();
        const auto stored = std::find_if (preset.params.begin(), preset.params.end(),
                                          [&id] (const PresetParam& p) { return p.id == id; });

        // A NaN can only come from code that skipped the file format; it must not
        // reach the parameter, so it counts as missing.
        if (stored != preset.params.end() && ! std::isnan (stored->value))
            target = stored->value;

        // A plain host notification, not a gesture: loading is one action, not an edit.
        parameter->setValueNotifyingHost (nudgeToRoundTrip (*parameter, std::clamp (target, 0.0f, 1.0f)));
    }

    // Extras are applied after all parameters and before afterApply runs.
    if (adapter.applyExtras)
        adapter.applyExtras (preset);

    if (adapter.afterApply)
        adapter.afterApply();

    return {};
}

std::vector<Entry> capEntries (std::vector<Entry> listed)
{
    // The listing is already sorted, so the first 400 names alphabetically are kept.
    if (listed.size() > UserPresetMenu::maxEntries)
        listed.resize (UserPresetMenu::maxEntries);

    return listed;
}

bool isCurrentName (const std::string& entryName, const juce::String& current)
{
    // An empty current name never matches, so no item is ticked when no user preset is current.
    return current.isNotEmpty() && current == fromUtf8 (entryName);
}

void UserPresetMenu::addToMenu (juce::PopupMenu& menu)
{
    // entries is rebuilt on every menu open, which is why item IDs stay valid only for the menu
    // built here.
    entries = capEntries (makeStore().list());

    menu.addSeparator();
    menu.addSectionHeader ("User");

    if (entries.empty())
        menu.addItem (noPresetsItemId, "No saved presets yet", false, false);

    // Entry i loads through ID 10100 + i: the third entry, i = 2, gets 10102.
    for (std::size_t i = 0; i < entries.size(); ++i)
        menu.addItem (firstLoadItemId + static_cast<int> (i), fromUtf8 (entries[i].name), true,
                      isCurrentName (entries[i].name, currentName));

    menu.addSeparator();
    menu.addItem (saveItemId, "Save preset...", true, false);
    menu.addSubMenu ("Rename preset", buildEntrySubmenu (renameOffset), ! entries.empty());
    menu.addSubMenu ("Delete preset", buildEntrySubmenu (deleteOffset), ! entries.empty());
    menu.addItem (showFolderItemId, "Show preset folder", true, false);
}

juce::PopupMenu UserPresetMenu::buildEntrySubmenu (int idOffset) const
{
    juce::PopupMenu submenu;

    // ID is 10100 + offset + i, so renaming entry 0 uses 10600 and deleting it uses 11000.
    for (std::size_t i = 0; i < entries.size(); ++i)
        submenu.addItem (firstLoadItemId + idOffset + static_cast<int> (i), fromUtf8 (entries[i].name), true, false);

    return submenu;
}

bool UserPresetMenu::handleMenuResult (int itemId)
{
    // k is the offset into the user section. IDs outside 0..1299 belong to the caller, so false is
    // returned for them.
    const auto k = itemId - firstItemId;

    if (k < 0 || k > lastItemId - firstItemId)
        return false;

    const auto entryAt = [this] (int index) -> const Entry*
    {
        return index >= 0 && static_cast<std::size_t> (index) < entries.size() ? &entries[static_cast<std::size_t> (index)]
                                                                             : nullptr;
    };
    // loadBase is 100, so loads use k 100..599, renames 600..999 and deletes 1000 and up; itemId
    // 10603 gives k 603, which renames entry 3.
    const auto loadBase = firstLoadItemId - firstItemId;

    if (itemId == saveItemId)
    {
        promptSave();
    }
    else if (itemId == showFolderItemId)
    {
        showFolder();
    }
    else if (k >= loadBase && k < loadBase + renameOffset)
    {
        // entryAt gives nullptr for indices past entries, such as IDs 10500..10599, so nothing
        // happens and true is still returned.
        if (const auto* entry = entryAt (k - loadBase))
        {
            const auto result = loadEntry (*entry);

            if (! result.succeeded())
                showError ("Could not load preset", result.message);
        }
    }
    else if (k >= loadBase + renameOffset && k < loadBase + deleteOffset)
    {
        if (const auto* entry = entryAt (k - loadBase - renameOffset))
            promptRename (*entry);
    }
    else if (k >= loadBase + deleteOffset)
    {
        if (const auto* entry = entryAt (k - loadBase - deleteOffset))
            confirmDelete (*entry);
    }

    return true;
}

PresetResult UserPresetMenu::loadEntry (const Entry& entry)
{
    Preset preset;

    // A fresh store is used, so the file is checked again against the current folders at load
    // time.
    if (auto loaded = makeStore().load (entry.file, preset); ! loaded.succeeded())
        return loaded;

    if (auto applied = applyPreset (preset); ! applied.succeeded())
        return applied;

    // The name stored in the file, which may differ from the listed one if the
    // file changed since the menu was built.
    currentName = fromUtf8 (preset.name);

    if (onCurrentNameChanged)
        onCurrentNameChanged (currentName);

    return {};
}

void UserPresetMenu::showFolder()
{
    const auto folder = makeStore().firstExistingFolder();

    // juce::File takes only absolute paths; a relative one would land wherever the host started.
    if (folder.empty() || folder.front() != '/')
        return;

    // Only paths beginning with '/' get this far.
    const juce::File directory (fromUtf8 (folder));

    // The result of createDirectory is not used; isDirectory is checked again below before
    // revealing.
    if (! directory.isDirectory())
        directory.createDirectory();

    if (directory.isDirectory() && revealFolder)
        revealFolder (directory);
}

void UserPresetMenu::clearCurrent()
{
    // Clears only the remembered name; no callback runs.
    currentName = {};
}
} // namespace tesmar::presets
