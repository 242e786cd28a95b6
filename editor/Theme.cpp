/*
 * Tints derived from the accent at call time rather than stored as constants.
 */
#include "editor/Theme.h"

namespace wendrel::ui::theme
{
juce::Colour accentHighlight()
{
    return accent.brighter (0.35f);
}

juce::Colour accentDeepHighlight()
{
    return accentDeep.brighter (0.35f);
}

juce::Colour liveHint()
{
    return accent.withMultipliedSaturation (0.4f);
}
} // namespace wendrel::ui::theme
