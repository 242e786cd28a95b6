// What the editor's chips do: LEARN, the drawer, bypass, the snapshots, listen
// keys, the OPTIONS menu and the shortcut sheet.
#include "editor/WendrelAudioProcessorEditor.h"

#include "processor/ParameterIds.h"

namespace wendrel::ui
{
const char* const WendrelAudioProcessorEditor::learnTooltip =
    "LEARN \xe2\x80\x94 analyses the last seconds of audio; places the band, calibrates the ride, suggests Amount";
const char* const WendrelAudioProcessorEditor::learnHintTooltip =
    "LEARN \xe2\x80\x94 needs a few seconds of audio with audible esses; play the track into it first";

bool WendrelAudioProcessorEditor::flushPendingEdits()
{
    // Ending a gesture reaches the host, which may close the editor right there.
    juce::Component::SafePointer<WendrelAudioProcessorEditor> self (this);

    listenChips.releaseMomentary();
    if (self == nullptr)
        return false;

    for (auto* knob : { &amountKnob, &rangeKnob, &speedKnob, &outputKnob })
    {
        knob->endEdits();
        if (self == nullptr)
            return false;
    }

    drawerPanel.endEdits();
    if (self == nullptr)
        return false;

    essAnalyzer.finishBandEdit();
    return self != nullptr;
}

void WendrelAudioProcessorEditor::runLearn()
{
    juce::Component::SafePointer<WendrelAudioProcessorEditor> self (this);
    if (! flushPendingEdits())
        return;

    const bool learned = processor.learn();
    if (self == nullptr)
        return;

    const auto tip = juce::String (juce::CharPointer_UTF8 (learned ? learnTooltip : learnHintTooltip));
    learnChip.setText (learned ? "LEARN" : "LEARN?");
    learnChip.setTooltip (tip);
    learnChip.setDescription (tip);
}

void WendrelAudioProcessorEditor::setDrawerOpen (bool open)
{
    juce::Component::SafePointer<WendrelAudioProcessorEditor> self (this);
    if (! open)
    {
        drawerPanel.endEdits();
        if (self == nullptr)
            return;
    }

    drawerPanel.setVisible (open);
    if (self == nullptr)
        return;

    drawerChip.setLit (open);
    if (open)
        drawerPanel.toFront (false);
}

void WendrelAudioProcessorEditor::toggleBypass()
{
    const auto* bypass = processor.apvts.getParameter (wendrel::params::ids::bypass);
    bypassAttachment.setValueAsCompleteGesture (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
}

void WendrelAudioProcessorEditor::refreshSnapshotChips()
{
    const bool aIsLive = processor.liveSlotIsA.load();
    snapshotAChip.setLit (aIsLive);
    snapshotBChip.setLit (! aIsLive);
    // A click on the live slot's chip toggles it off by itself while its light
    // stays on; the toggle state follows the light again.
    snapshotAChip.setToggleState (aIsLive, juce::dontSendNotification);
    snapshotBChip.setToggleState (! aIsLive, juce::dontSendNotification);
}

void WendrelAudioProcessorEditor::selectSnapshot (bool makeA)
{
    juce::Component::SafePointer<WendrelAudioProcessorEditor> self (this);
    if (! flushPendingEdits())
        return;

    processor.selectLiveSlot (makeA);
    if (self != nullptr)
        refreshSnapshotChips();
}

void WendrelAudioProcessorEditor::copySnapshot()
{
    // A drag in progress goes on: the copy takes the value it has reached.
    processor.copyLiveSlotToOther();
}

void WendrelAudioProcessorEditor::toggleListen (int choice)
{
    // The gesture may outlive the chips if the host closes the editor meanwhile.
    const auto gesture = listenChips.gesture;
    gesture->beginAudition (choice);
    gesture->endAudition (false, false);
}

bool WendrelAudioProcessorEditor::dismissOverlay()
{
    if (inspectCard.isVisible())
    {
        inspectCard.setVisible (false);
        return true;
    }

    if (drawerPanel.isVisible())
    {
        setDrawerOpen (false);
        return true;
    }

    return false;
}

void WendrelAudioProcessorEditor::showOptionsMenu()
{
    juce::PopupMenu menu;
    tooltipHost.addOptionsSection (menu);
    tooltipHost.addShortcutsItem (menu, [self = juce::Component::SafePointer (this)]
    {
        if (self != nullptr)
            self->showShortcutSheet();
    });
    menu.setLookAndFeel (&lookAndFeel); // a popup window does not inherit the editor's look
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsChip));
}

void WendrelAudioProcessorEditor::showShortcutSheet()
{
    if (shortcutSheet == nullptr)
    {
        shortcutSheet = std::make_unique<drovel3::ui::ShortcutSheet>();
        addChildComponent (*shortcutSheet);
    }

    shortcutSheet->setBounds (getLocalBounds());
    shortcutSheet->show (shortcutTable); // shows it in front with the keyboard focus
}
} // namespace wendrel::ui
