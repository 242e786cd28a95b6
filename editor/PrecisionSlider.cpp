/*
 * Wraps the feel slider so a drag starts only from its own plain-left mouse down and can be ended
 * from outside. endDrag closes any step gesture, then replays the last seen drag event as a base
 * mouseUp so the slider finishes its drag. A new mouse down or double click runs endDrag first,
 * and so do hiding and focus loss.
 */
#include "editor/PrecisionSlider.h"

namespace wendrel::ui
{
namespace
{
bool isPlainLeftButton (const juce::MouseEvent& e)
{
    return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown() && ! e.mods.isMiddleButtonDown();
}
} // namespace

PrecisionSlider::PrecisionSlider() = default;

PrecisionSlider::~PrecisionSlider() = default;

void PrecisionSlider::mouseDown (const juce::MouseEvent& e)
{
    // Right and middle clicks do nothing at all: no menu, no drag, no gesture.
    if (! isEnabled() || ! isPlainLeftButton (e))
        return;

    juce::Component::SafePointer<PrecisionSlider> self (this);
    // A stale drag is closed before the new one starts; closing it can delete this slider, hence
    // the check.
    endDrag(); // a drag whose release we never saw

    if (self == nullptr)
        return;

    dragActive = true;
    lastDragEvent.emplace (e);
    drovel3::ui::FeelSlider::mouseDown (e);
}

void PrecisionSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragActive)
        return;

    lastDragEvent.emplace (e);
    drovel3::ui::FeelSlider::mouseDrag (e);
}

void PrecisionSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! dragActive)
        return;

    dragActive = false;
    callJuceSlider ([&] { juce::Slider::mouseUp (e); });
}

void PrecisionSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isPlainLeftButton (e))
        return;

    juce::Component::SafePointer<PrecisionSlider> self (this);
    endDrag();

    // No reset runs while another interaction is in progress or unless notifyInteraction agrees,
    // and the reset itself runs inside an InternalChange scope.
    if (self == nullptr || isInInteraction())
        return;

    if (! notifyInteraction (true))
        return;

    const InternalChange scope (*this);
    callJuceSlider ([&] { juce::Slider::mouseDoubleClick (e); });
}

void PrecisionSlider::endDrag()
{
    juce::Component::SafePointer<PrecisionSlider> self (this);
    endStepGesture();

    if (self == nullptr || ! dragActive)
        return;

    dragActive = false;

    if (lastDragEvent.has_value())
    {
        // Copied first because the replayed mouseUp may destroy this slider and the event it
        // stores.
        const auto e = *lastDragEvent;
        callJuceSlider ([&] { juce::Slider::mouseUp (e); }); // may delete this slider
    }
}

void PrecisionSlider::visibilityChanged()
{
    drovel3::ui::FeelSlider::visibilityChanged();

    if (! isVisible())
        endDrag();
}

void PrecisionSlider::focusLost (FocusChangeType cause)
{
    drovel3::ui::FeelSlider::focusLost (cause);
    endDrag();
}
} // namespace wendrel::ui
