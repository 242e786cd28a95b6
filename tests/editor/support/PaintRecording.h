#pragma once

// What a component's own paint draws, call by call, for checks that pixels cannot
// make reliably (which glyphs, in which colour, where).
#include "tests/toolkit/RecordingContext.h"

#include <vector>

namespace widgettest
{
inline std::vector<drovel3::glass::test::RecordingContext::Op> recordPaint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    drovel3::glass::test::RecordingContext context (image);
    {
        juce::Graphics g (context);
        c.paint (g);
    }
    return context.ops;
}

// The glyphs drawn between two x positions in one colour.
inline int glyphsIn (const std::vector<drovel3::glass::test::RecordingContext::Op>& ops, float x0, float x1,
                     juce::Colour colour)
{
    using Kind = drovel3::glass::test::RecordingContext::Kind;
    int n = 0;
    for (const auto& op : ops)
        if (op.kind == Kind::drawGlyph && op.fill.isColour() && op.fill.colour == colour
            && op.transform.mat02 >= x0 && op.transform.mat02 < x1)
            ++n;
    return n;
}
} // namespace widgettest
