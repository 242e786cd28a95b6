/*
 * Separates pointer presses from other clicks. mouseDown stamps the press and mouseUp reports
 * where and how long it lasted. Hiding, disabling or focus loss cancel a tracked press. The base
 * button's onClick is passed on only when neither a press nor a release is in flight.
 */
#include "editor/ListenSegmentButton.h"

#include "toolkit/AccessibleText.h"

namespace wendrel::ui
{
ListenSegmentButton::ListenSegmentButton (const juce::String& title, const juce::String& description)
    : juce::Button (title)
{
    setButtonText (title);
    drovel3::glass::setAccessibleText (*this, title, description);
    setWantsKeyboardFocus (true);

    // Pointer clicks are handled by the press and release; only the others get here.
    onClick = [this]
    {
        if (! pressTracked && ! releasing && onClicked != nullptr)
            onClicked();
    };
}

void ListenSegmentButton::mouseDown (const juce::MouseEvent& e)
{
    // Only a plain left press is tracked, and the right-button test also rules out a chord of both
    // buttons.
    if (! isEnabled() || ! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;

    // The base handler may run listeners that delete this button, so nothing is touched after it
    // unless the pointer is still live.
    const juce::Component::SafePointer<ListenSegmentButton> alive (this);
    juce::Button::mouseDown (e);
    if (alive == nullptr)
        return;

    pressTracked = true;
    pressTime = e.eventTime.toMilliseconds();
    if (onPressed != nullptr)
        onPressed();
}

void ListenSegmentButton::mouseUp (const juce::MouseEvent& e)
{
    if (! pressTracked)
        return;

    const bool releasedOutside = ! getLocalBounds().toFloat().contains (e.position) || e.mods.isRightButtonDown();
    // Example: pressed at 1000 ms and released at 1301 ms gives 301 > 300, a hold; a release at
    // 1300 ms counts as a click.
    const bool heldLong = e.eventTime.toMilliseconds() - pressTime > holdMs;

    pressTracked = false;
    // Stays set across the base mouseUp so that the click it fires is swallowed by onClick.
    releasing = true;

    const juce::Component::SafePointer<ListenSegmentButton> alive (this);
    juce::Button::mouseUp (e);
    if (alive == nullptr)
        return;

    releasing = false;
    if (onReleased != nullptr)
        onReleased (releasedOutside, heldLong);
}

void ListenSegmentButton::cancelPress()
{
    if (! pressTracked)
        return;

    pressTracked = false;
    if (onCancelled != nullptr)
        onCancelled();
}

void ListenSegmentButton::visibilityChanged()
{
    const juce::Component::SafePointer<ListenSegmentButton> alive (this);
    juce::Button::visibilityChanged();
    if (alive != nullptr && ! isVisible())
        cancelPress();
}

void ListenSegmentButton::enablementChanged()
{
    const juce::Component::SafePointer<ListenSegmentButton> alive (this);
    juce::Button::enablementChanged();
    if (alive != nullptr && ! isEnabled())
        cancelPress();
}

void ListenSegmentButton::focusLost (FocusChangeType cause)
{
    const juce::Component::SafePointer<ListenSegmentButton> alive (this);
    juce::Button::focusLost (cause);
    if (alive == nullptr)
        return;

    repaint();
    cancelPress();
}
} // namespace wendrel::ui
