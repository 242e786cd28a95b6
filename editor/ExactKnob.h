#pragma once

#include "editor/PrecisionSlider.h"
#include "toolkit/FeelSpec.h"
#include "toolkit/ParameterValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace wendrel::ui
{
/** The unit a knob's value box shows for a parameter ID: "dBFS", "dB" or "%". */
juce::String knobUnit (const juce::String& parameterId);

/** Value box text: two decimals and the unit, the absolute threshold shown 38 dB
    lower, and never a negative zero. */
juce::String formatKnobValue (const juce::String& parameterId, float plainValue);

/** Typed text to a plain value (the unit may follow the number); the inverse of
    formatKnobValue's shift. Empty when the text is not a number. */
std::optional<float> parseKnobText (const juce::String& parameterId, const juce::String& text);

/** A continuous parameter as a caption, a rotary slider and a click-to-type value
    box, stacked (main row) or side by side (compact, drawer). Slider and box edit
    the same parameter; each ends the other's edit before it changes anything, so
    at most one of them holds a host gesture. Message thread only. */
class ExactKnob : public juce::Component
{
public:
    /** The parameter must exist in the tree. */
    ExactKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::String label,
               double doubleClickValue, drovel3::ui::FeelSpec feel, bool compact);
    ~ExactKnob() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Ends everything in progress: the box's wheel or arrow gesture, its typing
        and the slider's drag. */
    void endEdits();

    /** Marks the knob as stored (its parameter is not used in the current mode):
        dimmed, " · STORED" after the caption and the reason in the box tooltip.
        Editing is unaffected. */
    void setStored (bool shouldBeStored, const juce::String& reason);

    bool isStored() const noexcept { return stored; }
    bool isCompact() const noexcept { return compact; }
    const juce::String& getLabel() const noexcept { return label; }
    juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
    /** The caption as painted, with the stored mark when set. */
    juce::String getCaption() const;

    PrecisionSlider slider;                    // the owner sets its tooltip
    drovel3::ui::ParameterValueEntry valueEntry;

private:
    juce::String label;
    juce::Rectangle<int> labelArea;
    bool compact;
    bool stored = false;

public:
    float uiScale = 1.0f; // set by the owner before laying the knob out

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExactKnob)
};
} // namespace wendrel::ui
