#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace wendrel::ui
{
// One listen chip's click and focus target; its owner paints it. A pointer
// press reports onPressed and its release onReleased (outside, held long);
// a press lost to hiding, disabling or focus loss reports onCancelled. Clicks
// that do not come from the pointer (keyboard, accessibility) report onClicked.
// juce::Button is already a juce::SettableTooltipClient.
class ListenSegmentButton : public juce::Button
{
public:
    // A press held longer than this is momentary.
    static constexpr std::int64_t holdMs = 300;

    ListenSegmentButton (const juce::String& title, const juce::String& description);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void focusLost (FocusChangeType cause) override;
    void paintButton (juce::Graphics&, bool, bool) override {}

    // Ends a tracked press without a release: reports onCancelled.
    void cancelPress();

    bool isPressTracked() const noexcept { return pressTracked; }

    std::function<void()> onPressed;
    std::function<void()> onCancelled;
    std::function<void()> onClicked;
    std::function<void (bool releasedOutside, bool heldLong)> onReleased;

private:
    std::int64_t pressTime = 0; // ms of the press event
    bool pressTracked = false;
    bool releasing = false;

    JUCE_DECLARE_NON_COPYABLE (ListenSegmentButton)
};
} // namespace wendrel::ui
