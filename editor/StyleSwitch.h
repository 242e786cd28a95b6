#pragma once

#include "editor/InvisibleSegmentButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace wendrel::ui
{
// Smooth, Split and Surgical on the "style" parameter, each segment a small
// gain-curve icon over its label. Watches "latencyMode": Live runs Surgical as
// Split, so a selected Surgical is tinted and labelled "SPLIT*" then.
class StyleSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    StyleSwitch (juce::RangedAudioParameter& styleParameter, juce::RangedAudioParameter& latencyParameter);
    ~StyleSwitch() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getSelectedStyle() const noexcept { return selectedStyle; }
    bool isLiveMode() const noexcept { return liveMode; }
    InvisibleSegmentButton& getSegment (int index) { return *segments[(size_t) index]; }

    // The painted label of a segment: "SPLIT*" for a selected Surgical in Live mode.
    juce::String labelFor (int index) const;

    // Icon stroke colour of a segment in the current state.
    juce::Colour iconColourFor (int index) const;

private:
    void styleChanged (float value);
    void latencyChanged (float value);

    juce::ParameterAttachment styleAttachment;
    juce::ParameterAttachment latencyAttachment;
    std::array<std::unique_ptr<InvisibleSegmentButton>, 3> segments;
    int selectedStyle = 2;
    bool liveMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSwitch)
};
} // namespace wendrel::ui
