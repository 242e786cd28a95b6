#pragma once

// Synthesized mouse, wheel and key input for driving real components directly.
#include <juce_gui_basics/juce_gui_basics.h>

namespace feeltest
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, int mods,
                                 std::int64_t timeMs = 1000, int clicks = 1)
{
    const juce::Time t (timeMs);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys (mods),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, t, pos, t, clicks, false);
}

constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

inline juce::MouseWheelDetails notched (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}

inline juce::MouseWheelDetails smooth (float deltaY)
{
    auto w = notched (deltaY);
    w.isSmooth = true;
    return w;
}

inline juce::KeyPress key (int code, int mods = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
}

} // namespace feeltest
