#pragma once

#include <juce_graphics/juce_graphics.h>

// The shared vocabulary of the dark glass style: named colours and fonts.
namespace drovel3::glass
{
// JUCE 7's juce::Colour has no constexpr constructor, so these are inline
// constants: every translation unit that includes this header sees them
// initialised before any of its own namespace-scope objects.
namespace palette
{
    inline const juce::Colour ink { 0xff0b0d11u };         // text on lit chips, menu highlight text
    inline const juce::Colour base { 0xff050608u };        // window background
    inline const juce::Colour panel { 0xff1b1f26u };       // control backgrounds
    inline const juce::Colour panelHi { 0xff242933u };     // raised surface
    inline const juce::Colour rim { 0xff272c35u };         // outlines
    inline const juce::Colour line { 0xff1a1e25u };        // hairline rules
    inline const juce::Colour groove { 0xff10141au };      // linear slider groove
    inline const juce::Colour tooltipTop { 0xff14161cu };  // top of tooltip gradients (used brightened by 0.05)
    inline const juce::Colour muted { 0xff79818cu };       // secondary text
    inline const juce::Colour dim { 0xff4e555fu };         // faintest marks
    inline const juce::Colour text { 0xffc4cad3u };        // normal text
    inline const juce::Colour textBright { 0xfff2f5f8u };  // bright text and marks
    inline const juce::Colour white { 0xffffffffu };       // sheens, always with reduced alpha
    inline const juce::Colour black { 0xff000000u };       // shadows, always with reduced alpha
    inline const juce::Colour transparent { 0x00000000u };
    inline const juce::Colour defaultAccent { 0xffff4a2bu };
} // namespace palette

// The platform's default sans-serif face at a JUCE font height, "Bold" or
// "Regular"; nothing else set.
juce::Font makeFont (float height, bool bold);

// makeFont with an extra kerning factor.
juce::Font makeKernedFont (float height, float kerning, bool bold);
} // namespace drovel3::glass
