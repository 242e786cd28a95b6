#pragma once

#include "editor/DrawerPanel.h"
#include "editor/EssAnalyzer.h"
#include "editor/EssStrip.h"
#include "editor/ExactKnob.h"
#include "editor/FrameThrottle.h"
#include "editor/GlassChipButton.h"
#include "editor/InspectCard.h"
#include "editor/ListenChips.h"
#include "editor/StyleSwitch.h"
#include "presets/UserPresetMenu.h"
#include "processor/WendrelAudioProcessor.h"
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/RendererChoice.h"
#include "toolkit/ShortcutList.h"
#include "toolkit/ShortcutSheet.h"
#include "toolkit/TooltipHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace wendrel::ui
{
// The plug-in's window: analyser, ess strip, knobs, switches and chips over the
// product's chrome. It polls the processor once per display frame and otherwise
// follows the parameters through its widgets' attachments. Message thread only.
class WendrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    using InspectCard = wendrel::ui::InspectCard;

    explicit WendrelAudioProcessorEditor (WendrelAudioProcessor& processorToEdit);
    ~WendrelAudioProcessorEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The display-frame tick, t in seconds of the high-resolution clock.
    void onFrame (double t);

    // Freezes a clicked ess in the card over the analyser.
    void showInspectCard (wendrel::engine::PublishedEvent e, bool readable);

    // Actions of the chips and keys. Those that change parameters end every
    // edit in progress first; each stops quietly if the editor goes meanwhile.
    bool flushPendingEdits();
    void runLearn();
    void setDrawerOpen (bool open);
    void toggleBypass();
    void refreshSnapshotChips();
    void selectSnapshot (bool makeA);
    void copySnapshot();
    void toggleListen (int choice);
    bool dismissOverlay(); // true when it closed the card or the drawer
    void showOptionsMenu();
    void showShortcutSheet();

    // The preset chip's menu: the factory presets by category, then the user section.
    juce::PopupMenu buildPresetMenu();
    void showPresetMenu();
    // The menu's result callback: finds the editor through a safe pointer.
    std::function<void (int)> makePresetMenuCallback();
    void handlePresetMenuResult (int result);

    // Texts of the LEARN chip after a LEARN.
    static const char* const learnTooltip;
    static const char* const learnHintTooltip;

    // Read access for tests, pictures and benchmarks.
    EssAnalyzer& getAnalyzer() noexcept { return essAnalyzer; }
    EssStrip& getStrip() noexcept { return essStrip; }
    ExactKnob& getKnob (int index) noexcept;
    StyleSwitch& getStyleSwitch() noexcept { return styleSwitch; }
    ListenChips& getListenChips() noexcept { return listenChips; }
    GlassChipButton& getLearnChip() noexcept { return learnChip; }
    GlassChipButton& getDrawerChip() noexcept { return drawerChip; }
    GlassChipButton& getBypassChip() noexcept { return bypassChip; }
    GlassChipButton& getOptionsChip() noexcept { return optionsChip; }
    GlassChipButton& getPresetChip() noexcept { return presetChip; }
    GlassChipButton& getSnapshotAChip() noexcept { return snapshotAChip; }
    GlassChipButton& getSnapshotBChip() noexcept { return snapshotBChip; }
    GlassChipButton& getCopySnapshotChip() noexcept { return copySnapshotChip; }
    DrawerPanel& getDrawerPanel() noexcept { return drawerPanel; }
    InspectCard& getInspectCard() noexcept { return inspectCard; }
    tesmar::presets::UserPresetMenu& getPresetMenu() noexcept { return presetMenu; }
    const drovel3::ui::ShortcutList& getShortcutTable() const noexcept { return shortcutTable; }
    drovel3::ui::ShortcutSheet* getShortcutSheet() const noexcept { return shortcutSheet.get(); }
    drovel3::ui::TooltipHost& getTooltipHost() noexcept { return tooltipHost; }
    drovel3::glass::GlassLookAndFeel& getGlassLookAndFeel() noexcept { return lookAndFeel; }
    const FrameThrottle& getFrameThrottle() const noexcept { return frameThrottle; }
    static const juce::Image& getLogo();

private:
    void fillShortcutTable();

    WendrelAudioProcessor& processor;
    drovel3::glass::GlassLookAndFeel lookAndFeel;
    drovel3::ui::RendererChoice rendererChoice;
    drovel3::ui::TooltipHost tooltipHost;
    EssAnalyzer essAnalyzer;
    EssStrip essStrip;
    ExactKnob amountKnob, rangeKnob, speedKnob, outputKnob;
    StyleSwitch styleSwitch;
    ListenChips listenChips;
    GlassChipButton learnChip, drawerChip, bypassChip, optionsChip;
    juce::ParameterAttachment bypassAttachment;
    tesmar::presets::UserPresetMenu presetMenu;
    GlassChipButton presetChip;
    GlassChipButton snapshotAChip, snapshotBChip, copySnapshotChip;
    DrawerPanel drawerPanel;
    InspectCard inspectCard;
    FrameThrottle frameThrottle; // minFrameInterval 12.5 ms, lastFrameTime -1
    drovel3::ui::ShortcutList shortcutTable;
    std::unique_ptr<drovel3::ui::ShortcutSheet> shortcutSheet; // made when first shown
    // Last member: destroyed first, so no frame tick reaches a half-destroyed editor.
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WendrelAudioProcessorEditor)
};
} // namespace wendrel::ui
