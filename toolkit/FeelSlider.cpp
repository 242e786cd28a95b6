/*
 * Wraps juce::Slider to change how input feels. Drags move a virtual mouse position, scaled down
 * while fine drag is held; a reset click jumps to the double-click value; and wheel or arrow steps
 * are grouped into one host gesture that a 60 ms timer closes after stepIdleMs of quiet. Calls
 * into the base slider go through callJuceSlider, which counts nesting, and a gesture end that
 * arrives inside such a call waits in heldGestureEnd until the outermost call returns.
 * InternalChange marks changes the slider makes itself, so startedDragging treats only other drags
 * as new interactions. Because listeners and onInteraction may delete the slider, most paths check
 * a SafePointer after each call out.
 */
#include "toolkit/FeelSlider.h"

#include <new>

namespace drovel3::ui
{
//==============================================================================
// A drag notification that stays silent at its end when its slider was deleted
// while it ran (ending it would touch the freed slider).
class FeelSlider::DragScope
{
public:
    explicit DragScope (juce::Slider& s) : slider (&s)
    {
        // Placement new into storage starts the drag notification at once; the destructor ends it
        // only if the slider still exists.
        new (storage) juce::Slider::ScopedDragNotification (s);
    }

    ~DragScope()
    {
        if (slider != nullptr)
            std::launder (reinterpret_cast<juce::Slider::ScopedDragNotification*> (storage))
                ->~ScopedDragNotification();
    }

private:
    // Becomes null when the slider is deleted, which is what the destructor tests.
    juce::Component::SafePointer<juce::Slider> slider;
    alignas (juce::Slider::ScopedDragNotification) std::byte storage[sizeof (juce::Slider::ScopedDragNotification)];

    JUCE_DECLARE_NON_COPYABLE (DragScope)
};

//==============================================================================
FeelSlider::InternalChange::InternalChange (FeelSlider& s)
    : slider (&s), previous (s.internalChange)
{
    // The previous flag is restored on exit, so nested scopes work: the inner scope sees true and
    // leaves it true, and the outer one restores false.
    s.internalChange = true;
}

FeelSlider::InternalChange::~InternalChange()
{
    if (auto* s = slider.getComponent())
        s->internalChange = previous;
}

//==============================================================================
FeelSlider::FeelSlider() = default;

FeelSlider::~FeelSlider()
{
    // The timer is stopped first so no idle check fires while the object is torn down; resetting
    // stepGesture then ends any open wheel or arrow burst.
    stopTimer();
    stepGesture.reset();

    // Deleted inside a call into juce::Slider: the end it held must still go out.
    if (heldGestureEnd != nullptr)
    {
        auto sendEnd = std::move (heldGestureEnd);
        sendEnd();
    }
}

std::uint32_t FeelSlider::now() const
{
    // A clock given to setClock replaces JUCE's millisecond counter.
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

void FeelSlider::setClock (std::function<std::uint32_t()> newClock)
{
    clock = std::move (newClock);
}

void FeelSlider::endGestureWhenSafe (std::function<void()> sendEnd)
{
    // Inside callJuceSlider the end is parked and sent once the outermost call returns; otherwise
    // it goes out now.
    if (juceCallDepth > 0)
    {
        jassert (heldGestureEnd == nullptr); // one drag at a time
        heldGestureEnd = std::move (sendEnd);
        return;
    }

    sendEnd();
}

bool FeelSlider::callJuceSlider (const std::function<void()>& call)
{
    // The SafePointer tells whether call() deleted this slider. In that case the depth is left as
    // it is, since nothing remains to use it.
    juce::Component::SafePointer<FeelSlider> self (this);
    ++juceCallDepth;
    call();

    if (self == nullptr)
        return false;

    // Inner calls leave the held end to the outermost one: at depth 2 the inner call returns at 1,
    // and the outer call reaches 0 and sends it.
    if (--juceCallDepth > 0 || heldGestureEnd == nullptr)
        return true;

    auto sendEnd = std::move (heldGestureEnd);
    // A moved-from std::function need not be empty, so it is cleared before the end runs.
    heldGestureEnd = nullptr;
    sendEnd(); // may delete this slider
    return self != nullptr;
}

void FeelSlider::setFeel (FeelSpec newFeel)
{
    feel = newFeel;

    // Shift and Ctrl mean fine drag and reset here, never "swap the drag mode".
    setVelocityModeParameters (getVelocitySensitivity(), getVelocityThreshold(), getVelocityOffset(), false);

    // When doubleClickResets is false, an earlier return-value setting is left as it was.
    if (feel.doubleClickResets)
        setDoubleClickReturnValue (true, feel.doubleClickValue);
}

bool FeelSlider::notifyInteraction (bool endStepGestureFirst)
{
    // Refuses reentry while the hook runs, so nested input is dropped instead of notifying twice.
    if (inInteraction)
        return false;

    juce::Component::SafePointer<FeelSlider> self (this);
    inInteraction = true;

    if (endStepGestureFirst)
        endStepGesture();

    if (self != nullptr && onInteraction != nullptr)
    {
        // Copied so the hook may reassign onInteraction while it runs.
        auto hook = onInteraction;
        hook();
    }

    if (self == nullptr)
        return false;

    inInteraction = false;
    // A hook may disable the slider to veto the action that called this.
    return isEnabled();
}

void FeelSlider::endStepGesture()
{
    stopTimer();

    // Moved out first: ending it runs listeners that may call back in.
    auto ending = std::move (stepGesture);
    // Resetting the DragScope ends the burst's gesture.
    ending.reset();
}

void FeelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (inInteraction)
        return;

    juce::Component::SafePointer<FeelSlider> self (this);

    // Other buttons end any burst and any drag, then go to juce::Slider unchanged, with no
    // onInteraction call.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
    {
        endStepGesture();

        if (self != nullptr && closeJuceDrag (e))
            callJuceSlider ([&] { juce::Slider::mouseDown (e); });

        return;
    }

    if (! notifyInteraction (true) || ! closeJuceDrag (e))
        return;

    // Marks the base slider's startedDragging as internal, so onInteraction is not called a second
    // time and no burst is ended twice.
    const InternalChange scope (*this);

    // The reset runs inside its own DragScope, so the host sees a begin, the new value and an end.
    if (isDoubleClickReturnEnabled() && isResetClick (e.mods, feelModifiers()))
    {
        const DragScope gesture (*this);

        if (self != nullptr)
            setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);

        return;
    }

    // The virtual position starts at the real press point, and mouseDrag then moves it by scaled
    // deltas.
    lastMousePosition = virtualPosition = e.position;
    fineDrag = isFineDrag (e.mods, feelModifiers());
    callJuceSlider ([&] { juce::Slider::mouseDown (e); });
}

bool FeelSlider::closeJuceDrag (const juce::MouseEvent& e)
{
    // Its end must reach the host before anything new begins.
    if (getThumbBeingDragged() < 0)
        return true;

    // The mouseUp goes to the virtual position so a fine drag does not jump to the real pointer;
    // false means the slider was deleted.
    return callJuceSlider ([&] { juce::Slider::mouseUp (e.withNewPosition (virtualPosition)); });
}

void FeelSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Checked on every event, so pressing or releasing the fine modifier mid-drag changes only the
    // later deltas. With dragFine 0.25, an 8-pixel move shifts the virtual point 2 pixels.
    fineDrag = isFineDrag (e.mods, feelModifiers());
    const auto delta = e.position - lastMousePosition;
    lastMousePosition = e.position;
    virtualPosition += delta * (fineDrag ? static_cast<float> (feel.dragFine) : 1.0f);

    // While the slider is disabled, the virtual point still tracks the mouse but the base slider
    // is not moved.
    if (isEnabled())
        juce::Slider::mouseDrag (e.withNewPosition (virtualPosition));
}

void FeelSlider::mouseUp (const juce::MouseEvent& e)
{
    // fineDrag is touched only if the slider survived the mouseUp.
    if (callJuceSlider ([&] { juce::Slider::mouseUp (e.withNewPosition (virtualPosition)); }))
        fineDrag = false;
}

void FeelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (inInteraction)
        return;

    if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
    {
        if (! notifyInteraction (true))
            return;

        // The second press already opened a drag; close it first, or the host
        // would see the return value's gesture nested inside it.
        if (! closeJuceDrag (e))
            return;

        const InternalChange scope (*this);
        callJuceSlider ([&] { juce::Slider::mouseDoubleClick (e); });
        return;
    }

    // Other buttons reach the base class only while the slider is enabled.
    if (isEnabled())
        callJuceSlider ([&] { juce::Slider::mouseDoubleClick (e); });
}

void FeelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    // Multi-value sliders, and disabled or wheel-less ones, keep juce::Slider's own wheel
    // handling.
    if (! isEnabled() || ! isScrollWheelEnabled() || isTwoValue() || isThreeValue())
    {
        juce::Slider::mouseWheelMove (e, details);
        return;
    }

    const auto eventMs = e.eventTime.toMilliseconds();

    if (eventMs == lastWheelEventTime)
        return; // the same event delivered twice

    lastWheelEventTime = eventMs;

    // A held button or an empty range ignores the wheel, but only after the timestamp was stored,
    // so a repeat of the event is still dropped.
    if (e.mods.isAnyMouseButtonDown() || getMinimum() >= getMaximum())
        return;

    const auto n = wheel.steps (details, eventMs);

    // Zero means the wheel moved less than one whole step.
    if (n == 0)
    {
        if (stepGesture != nullptr)
            lastStepMs = now(); // smooth travel below one step still keeps the burst open

        return;
    }

    juce::Component::SafePointer<FeelSlider> self (this);
    // Closing the text box can call out and delete the slider, hence the check before stepping.
    hideTextBox (false);

    if (self != nullptr)
        stepBy (n, e.mods.isShiftDown());
}

bool FeelSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto mods = key.getModifiers().withoutMouseButtons();

    // Only plain or Shift arrows are taken here, with Shift meaning fine steps; any other
    // combination goes to juce::Slider.
    if (mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
    {
        const auto code = key.getKeyCode();

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        {
            stepBy (1, mods.isShiftDown());
            return true;
        }

        if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        {
            stepBy (-1, mods.isShiftDown());
            return true;
        }
    }

    return juce::Slider::keyPressed (key);
}

void FeelSlider::stepBy (int steps, bool fine)
{
    if (inInteraction || ! isEnabled())
        return;

    // Only the first step of a burst asks onInteraction; later steps join the open gesture.
    if (stepGesture == nullptr && ! notifyInteraction (false))
        return;

    juce::Component::SafePointer<FeelSlider> self (this);
    const InternalChange scope (*this);
    lastStepMs = now();

    if (stepGesture == nullptr)
    {
        const auto previous = creatingStepGesture;
        // Tells startedDragging, which the DragScope triggers, not to end the gesture being
        // opened.
        creatingStepGesture = true;
        auto opened = std::make_unique<DragScope> (*this);

        // If the begin notification deleted the slider, nothing below may run.
        if (self == nullptr)
            return;

        creatingStepGesture = previous;
        stepGesture = std::move (opened);
    }

    // The 60 ms timer only checks for idleness; lastStepMs decides when the burst ends.
    if (! isTimerRunning())
        startTimer (60);

    if (steps == 0)
        return;

    const auto direction = steps > 0 ? 1 : -1;
    // Negated in unsigned arithmetic so that even INT_MIN gives a count without overflow; -3
    // becomes 0u - 3u = 3.
    const auto count = steps > 0 ? static_cast<unsigned> (steps) : 0u - static_cast<unsigned> (steps);
    auto v = getValue();

    for (unsigned i = 0; i < count; ++i)
    {
        const auto before = v;

        if (feel.mode == FeelSpec::Proportional)
        {
            const auto e = fine ? feel.fineStep : feel.step;

            if (e > 0.0)
            {
                // The position as a fraction of the track is divided by the step size to count in
                // steps, moved one step by nextStep, scaled back and clamped to 0..1 before
                // becoming a value. When e is not above 0, the value stays the same and the loop
                // stops.
                const auto p = valueToProportionOfLength (v);
                const auto q = nextStep (p / e, direction) * e;
                v = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, q));
            }
        }
        else
        {
            v = stepValue (v, direction, feel, fine, getMinimum(), getMaximum());
        }

        if (v == before)
            break; // stuck: the remaining repetitions would give the same value
    }

    // One synchronous change for the whole count, made inside the burst's gesture.
    setValue (v, juce::sendNotificationSync);
}

// Because the difference is unsigned, lastStepMs 4294967290 and now 10 give 16, not a negative
// gap.
void FeelSlider::timerCallback()
{
    // Unsigned difference: the millisecond counter may wrap.
    if (now() - lastStepMs >= static_cast<std::uint32_t> (stepIdleMs))
        endStepGesture();
}

void FeelSlider::startedDragging()
{
    // A begin inside the call that holds an end would reach the host first.
    jassert (heldGestureEnd == nullptr);

    // Drags the slider opens itself were already announced through notifyInteraction.
    if (internalChange)
        return;

    // A drag the slider did not start itself (the text box, accessibility): it
    // takes over from any wheel or arrow burst.
    juce::Component::SafePointer<FeelSlider> self (this);

    if (! creatingStepGesture)
        endStepGesture();

    if (self != nullptr && onInteraction != nullptr)
    {
        auto hook = onInteraction;
        hook();
    }
}

double FeelSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    // Fine drags and changes made outside a drag return the attempted value as given, without
    // snapping.
    if (dragMode == notDragging || fineDrag)
        return attemptedValue;

    return applyDragSnap (attemptedValue, feel);
}

} // namespace drovel3::ui
