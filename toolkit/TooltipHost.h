#pragma once

#include "toolkit/GlassTooltip.h"
#include "toolkit/SharedSettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace drovel3::ui
{
// An editor's tooltip switch: shows or hides its glass tooltip window, and fills
// the OPTIONS section of a popup menu whose toggles write the shared settings at
// once. One per editor; message thread only.
class TooltipHost
{
public:
    TooltipHost (juce::Component& owner, int delayMs);
    ~TooltipHost();

    // Creates or destroys this editor's tooltip window.
    void setTooltipsEnabled (bool on);
    bool areTooltipsEnabled() const noexcept { return window != nullptr; }

    // The header "OPTIONS" with "Show tooltips" and "Check for updates".
    void addOptionsSection (juce::PopupMenu& menu);

    // "Keyboard shortcuts…", which runs the given function while the owner exists.
    void addShortcutsItem (juce::PopupMenu& menu, std::function<void()> showShortcuts);

    GlassTooltipWindow* getWindow() const noexcept { return window.get(); }
    const std::shared_ptr<detail::SharedSettingsFile>& getSettings() const noexcept { return settings; }

private:
    juce::Component* owner;
    int delayMs;
    std::shared_ptr<detail::SharedSettingsFile> settings;
    std::unique_ptr<GlassTooltipWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TooltipHost)
    JUCE_DECLARE_NON_COPYABLE (TooltipHost)
};
} // namespace drovel3::ui
