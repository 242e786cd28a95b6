#pragma once

#include "toolkit/FeelSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::glass
{
// A segmented control bound to a choice parameter: a dark glass track of equal
// segments with a lit chip under the selected one and an optional title above.
// Clicks, the wheel and the arrow keys select a segment as one complete host
// gesture; the selection itself only ever follows the parameter. Message thread only.
class SegmentSelector : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    SegmentSelector (juce::RangedAudioParameter& parameter, const juce::StringArray& labels,
                     bool vertical, juce::String title);
    ~SegmentSelector() override;

    // Read at every paint: an owner may change them and repaint.
    juce::Colour accent { 0xffff4a2bu };
    juce::Colour accentHighlight { 0xffff7d57u };

    int getSelected() const noexcept { return selected; }
    int getHovered() const noexcept { return hovered; }

    // The segment under a point, or -1 outside the track.
    int segmentAt (juce::Point<int> position) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void parameterChanged (float value);
    void selectAsGesture (int target);
    int lastIndex() const noexcept { return juce::jmax (0, labels.size() - 1); }
    float trackTop() const noexcept;

    juce::RangedAudioParameter& parameter;
    juce::StringArray labels;
    bool vertical;
    juce::String title;
    int selected = 0;
    int hovered = -1;
    drovel3::ui::WheelAccumulator wheel;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSelector)
};
} // namespace drovel3::glass
