#pragma once

#include "editor/ListenGesture.h"
#include "editor/ListenSegmentButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace wendrel::ui
{
// The BAND, VOICE and REMOVED chips on the "listen" parameter. A short click
// latches a choice (or turns it off when it was on); a press held past 300 ms
// auditions it only while held; releasing outside or losing the press puts back
// what was on before. Each press-to-release is one host gesture.
class ListenChips : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ListenChips (juce::RangedAudioParameter& listenParameter);
    ~ListenChips() override;

    // Ends a held audition, restoring the choice from before the press.
    void releaseMomentary();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getActiveChoice() const noexcept { return activeChoice; }
    ListenSegmentButton& getChip (int index) { return *chips[(size_t) index]; }

    // Shared with the editor's shortcut keys.
    std::shared_ptr<ListenGesture> gesture;

private:
    void choiceChanged (float value);

    juce::ParameterAttachment attachment;
    std::array<std::unique_ptr<ListenSegmentButton>, 3> chips;
    int activeChoice = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenChips)
};
} // namespace wendrel::ui
