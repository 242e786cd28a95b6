#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::ui
{
// A segment that only takes clicks and keyboard focus; its owner paints it.
// juce::Button is already a juce::SettableTooltipClient.
class InvisibleSegmentButton : public juce::Button
{
public:
    InvisibleSegmentButton (const juce::String& title, const juce::String& description);

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE (InvisibleSegmentButton)
};
} // namespace wendrel::ui
