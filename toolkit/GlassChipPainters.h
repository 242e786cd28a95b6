#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Painters for the button-like elements of the glass style. They hold no state.
namespace drovel3::glass
{
// A lit, accent-coloured glass pill filling the bounds; pressed when down.
void paintLitChip (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent,
                   juce::Colour accentHighlight, float cornerRadius, bool down);

// The unlit dark glass pill; highlighted is hover, down is pressed.
void paintGlassChip (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     bool highlighted, bool down);

// While alive, composites everything drawn for a disabled component (its own
// flag or a disabled parent) at 38 % opacity. Does nothing for enabled ones.
class DisabledFade
{
public:
    static constexpr float opacity = 0.38f;

    DisabledFade (juce::Graphics& g, const juce::Component& component);
    ~DisabledFade();

    bool isFading() const noexcept { return active; }

private:
    juce::Graphics& graphics;
    bool active;

    JUCE_DECLARE_NON_COPYABLE (DisabledFade)
};
} // namespace drovel3::glass
