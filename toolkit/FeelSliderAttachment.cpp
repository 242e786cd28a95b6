#include "toolkit/FeelSliderAttachment.h"

namespace drovel3::ui
{
FeelSliderAttachment::FeelSliderAttachment (juce::RangedAudioParameter& p, FeelSlider& s, juce::UndoManager* um)
    : juce::SliderParameterAttachment (p, s, um),
      parameter (p),
      slider (s)
{
}

void FeelSliderAttachment::sliderDragEnded (juce::Slider*)
{
    // The parameter outlives the slider and this attachment.
    slider.endGestureWhenSafe ([&p = parameter] { p.endChangeGesture(); });
}
} // namespace drovel3::ui
