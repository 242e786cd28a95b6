/*
 * Owns the editor's optional tooltip window and builds popup menu items whose actions run after
 * the menu has closed. Each action first checks, through a SafePointer and a WeakReference, that
 * the editor and this host still exist, then writes the shared settings file the host holds.
 */
#include "toolkit/TooltipHost.h"

namespace drovel3::ui
{
TooltipHost::TooltipHost (juce::Component& ownerIn, int delay)
    : owner (&ownerIn),
      delayMs (delay),
      settings (detail::SharedSettingsFile::get())
{
}

TooltipHost::~TooltipHost() = default;

void TooltipHost::setTooltipsEnabled (bool on)
{
    // Tooltips are off exactly while there is no window; no setting is written here.
    if (! on)
    {
        window.reset();
        return;
    }

    // Enabling again keeps the existing window.
    if (window == nullptr)
        window = std::make_unique<GlassTooltipWindow> (owner, delayMs);
}

void TooltipHost::addOptionsSection (juce::PopupMenu& menu)
{
    // Menu actions run later: they check that both the editor and this host still
    // exist (a host need not die with its owner).
    juce::Component::SafePointer<juce::Component> safeOwner (owner);
    juce::WeakReference<TooltipHost> self (this);

    menu.addSectionHeader ("OPTIONS");

    juce::PopupMenu::Item tips ("Show tooltips");
    tips.setEnabled (true);
    tips.setTicked (window != nullptr);
    tips.setAction ([safeOwner, self]
    {
        auto* host = self.get();
        if (safeOwner == nullptr || host == nullptr)
            return;

        // Toggles from the window's state now, not from the tick shown when the menu was built.
        const bool on = host->window == nullptr;
        host->settings->setBool (detail::SharedSettingsFile::showTooltipsKey, on);
        host->setTooltipsEnabled (on);
    });
    menu.addItem (std::move (tips));

    // Read when the menu is built; the action writes the opposite of this captured value.
    const bool checking = settings->getBool (detail::SharedSettingsFile::checkForUpdatesKey);
    juce::PopupMenu::Item updates ("Check for updates");
    updates.setEnabled (true);
    updates.setTicked (checking);
    updates.setAction ([safeOwner, self, checking]
    {
        auto* host = self.get();
        if (safeOwner == nullptr || host == nullptr)
            return;

        // The checker reads the key when it next decides whether to check.
        host->settings->setBool (detail::SharedSettingsFile::checkForUpdatesKey, ! checking);
    });
    menu.addItem (std::move (updates));
}

void TooltipHost::addShortcutsItem (juce::PopupMenu& menu, std::function<void()> showShortcuts)
{
    juce::Component::SafePointer<juce::Component> safeOwner (owner);

    juce::PopupMenu::Item item (juce::String (juce::CharPointer_UTF8 ("Keyboard shortcuts\xe2\x80\xa6")));
    item.setEnabled (true);
    item.setTicked (false);
    // The function is moved into the action; an empty function is ignored.
    item.setAction ([safeOwner, show = std::move (showShortcuts)]
    {
        if (safeOwner != nullptr && show)
            show();
    });
    menu.addItem (std::move (item));
}
} // namespace drovel3::ui
