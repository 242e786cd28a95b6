#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's own colours: one accent, the fixed pane and grid colours, and
// tints derived from the accent with juce::Colour's own HSB operations.
namespace wendrel::ui::theme
{
inline const juce::Colour accent { 0xff7ed4e6u };
inline const juce::Colour inputCurve { 0xff5a6570u };   // analyser input spectrum, inspect card
inline const juce::Colour plotDeep { 0xff07090cu };     // bottom of plot gradients, editor background
inline const juce::Colour plotShade { 0xff0b0e12u };    // top of plot gradients
inline const juce::Colour gridLine { 0xff1a2027u };     // frequency lines, dB lines but 0 dB
inline const juce::Colour gridZeroLine { 0xff232b34u }; // the 0 dB line

// Each derived colour comes from the accent alone, so their order does not matter.
inline const juce::Colour accentDeep = accent.withMultipliedBrightness (0.58f);
// Two steps on purpose: setting saturation and brightness at once rounds differently.
inline const juce::Colour accentPale = accent.withSaturation (0.1f).withMultipliedBrightness (1.25f);
inline const juce::Colour accentSoft = accent.withMultipliedBrightness (0.95f);
inline const juce::Colour accentWash = accent.withAlpha ((juce::uint8) 0x6b);
inline const juce::Colour accentHaze = accent.withAlpha ((juce::uint8) 0x0b);

// Tints computed where they are used.
juce::Colour accentHighlight();      // accent brightened by 0.35: the accent pair's second colour
juce::Colour accentDeepHighlight();  // accentDeep brightened by 0.35: lit chip highlight
juce::Colour liveHint();             // accent with its saturation scaled by 0.4: Surgical running as Split
} // namespace wendrel::ui::theme
