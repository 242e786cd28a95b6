/*
 * Builds fonts from the platform's default sans-serif face, choosing Bold or Regular by a flag and
 * optionally adding extra kerning.
 */
#include "toolkit/GlassPalette.h"

namespace drovel3::glass
{
juce::Font makeFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", height);
}

juce::Font makeKernedFont (float height, float kerning, bool bold)
{
    return makeFont (height, bold).withExtraKerningFactor (kerning);
}
} // namespace drovel3::glass
