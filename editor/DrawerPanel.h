#pragma once

#include "editor/ExactKnob.h"
#include "toolkit/SegmentSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::ui
{
/** The detector's secondary controls, kept out of the main view: the threshold,
    latency and detection selectors and six compact knobs. It follows the four mode
    parameters and marks the knobs whose parameter the current mode does not use as
    stored; a stored knob still edits its parameter. Message thread only. */
class DrawerPanel : public juce::Component
{
public:
    explicit DrawerPanel (juce::AudioProcessorValueTreeState& tree);
    ~DrawerPanel() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Ends every knob's drag, typing and wheel gesture; stops if a knob's edit
        deletes the panel. */
    void endEdits();

    /** Recomputes the stored marks from the remembered mode values. */
    void updateStoredStates();

    drovel3::glass::SegmentSelector thresholdSelector;
    drovel3::glass::SegmentSelector latencySelector;
    drovel3::glass::SegmentSelector detectSelector;
    ExactKnob offsetKnob;
    ExactKnob absThresholdKnob;
    ExactKnob linkKnob;
    ExactKnob attackKnob;
    ExactKnob releaseKnob;
    ExactKnob senseKnob;

private:
    // Last plain values reported by the attachments (message thread).
    float thresholdModeValue = 0.0f;
    float styleValue = 2.0f;
    float latencyModeValue = 0.0f;
    float stereoModeValue = 0.0f;

    juce::ParameterAttachment thresholdModeAttachment;
    juce::ParameterAttachment styleAttachment;
    juce::ParameterAttachment latencyModeAttachment;
    juce::ParameterAttachment stereoModeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawerPanel)
};
} // namespace wendrel::ui
