#pragma once

#include "toolkit/FeelSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace drovel3::ui
{
/** A juce::Slider that moves by a FeelSpec: fine drags through a virtual pointer
    (no jump when the fine key changes mid-drag), a reset-click, wheel and arrow
    steps grouped into one drag notification per burst, and drag snapping.

    It never talks to a parameter itself: an attachment (FeelSliderAttachment) turns
    its drag notifications into host gestures, so every change it makes on its own
    sits inside one. A drag end raised inside JUCE's own mouse handling reaches the
    host only once that handling has returned: JUCE goes on using the slider after
    its notification, and a host may delete the slider from the gesture's end.
    Message thread only. */
class FeelSlider : public juce::Slider,
                   public juce::Timer
{
public:
    FeelSlider();
    ~FeelSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void startedDragging() override;
    double snapValue (double attemptedValue, DragMode) override;
    void timerCallback() override;

    /** Stores the feel; the modifier keys no longer swap the drag mode, and the
        double-click (and Alt-click) return follows the feel. */
    void setFeel (FeelSpec newFeel);
    const FeelSpec& getFeel() const noexcept { return feel; }

    /** Moves by whole feel steps inside the step gesture. */
    void stepBy (int steps, bool fine);

    /** Ends a wheel or arrow burst now (the attachment ends its host gesture). */
    void endStepGesture();

    bool isStepGestureOpen() const noexcept { return stepGesture != nullptr; }

    /** Runs onInteraction; true when the slider still exists and is enabled. */
    bool notifyInteraction (bool endStepGestureFirst);

    /** Runs `sendEnd` (the end of a host gesture) now, or, while JUCE's mouse
        handling is running on this slider, right after that handling returns. */
    void endGestureWhenSafe (std::function<void()> sendEnd);

    /** Replaces the millisecond clock of the step gesture's quiet time. */
    void setClock (std::function<std::uint32_t()> clock);

    /** Run before a user interaction changes the value; may delete the slider. */
    std::function<void()> onInteraction;

protected:
    /** Marks changes the slider makes itself, so their drag start is not foreign. */
    class InternalChange
    {
    public:
        explicit InternalChange (FeelSlider&);
        ~InternalChange();

    private:
        juce::Component::SafePointer<FeelSlider> slider;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (InternalChange)
    };

    bool isInInteraction() const noexcept { return inInteraction; }

    /** Runs a call into juce::Slider's mouse handling, holding back a gesture end it
        raises until it has returned, then sends that end. False when the slider no
        longer exists afterwards: the caller must not touch it then. */
    bool callJuceSlider (const std::function<void()>& call);

    /** Ends a drag of juce::Slider's own whose release never came (the second press
        of a double-click opens one). False when the slider no longer exists. */
    bool closeJuceDrag (const juce::MouseEvent&);

private:
    class DragScope;

    std::uint32_t now() const;

    FeelSpec feel;
    WheelAccumulator wheel;
    juce::Point<float> virtualPosition;   // where the slider's own drag logic thinks the pointer is
    juce::Point<float> lastMousePosition; // the real pointer at the last drag event
    bool fineDrag = false;
    std::unique_ptr<DragScope> stepGesture; // open during a wheel or arrow burst
    bool creatingStepGesture = false;
    bool inInteraction = false;
    bool internalChange = false;
    std::uint32_t lastStepMs = 0;
    int stepIdleMs = 400;
    std::int64_t lastWheelEventTime = 0;
    std::function<std::uint32_t()> clock; // empty: juce::Time::getMillisecondCounter
    int juceCallDepth = 0;                 // calls into juce::Slider under way
    std::function<void()> heldGestureEnd;  // a gesture end waiting for them to return

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};

} // namespace drovel3::ui
