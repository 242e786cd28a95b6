#pragma once

#include "toolkit/FeelSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace drovel3::ui
{
/** Binds a FeelSlider to a parameter exactly as juce::SliderParameterAttachment
    does, except that a drag's end goes to the host through the slider, which sends
    it only once JUCE's own mouse handling has finished with the slider. A host may
    delete the whole editor from that end. Destroy it before the slider.
    Message thread only. */
class FeelSliderAttachment : public juce::SliderParameterAttachment
{
public:
    FeelSliderAttachment (juce::RangedAudioParameter& parameter, FeelSlider& slider,
                          juce::UndoManager* undoManager = nullptr);

private:
    void sliderDragEnded (juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    FeelSlider& slider;

    JUCE_DECLARE_NON_COPYABLE (FeelSliderAttachment)
};
} // namespace drovel3::ui
