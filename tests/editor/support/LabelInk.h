#pragma once

// Whether a label in a picture was drawn in its font: the extent of its ink
// against the outline of the same text laid out in the font the label should
// have. Size, weight and letter spacing all move the ink's edges.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace widgettest
{
// The product's sans-serif face at a height, bold or regular, with extra kerning.
inline juce::Font labelFont (float height, bool bold, float kerning)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", height)
        .withExtraKerningFactor (kerning);
}

// Where one line of text drawn into an area with a justification has its outline.
inline juce::Rectangle<float> textOutline (const juce::Font& font, const juce::String& text,
                                           juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

// The device pixels of an area that lie more than half-way from the background
// towards the text colour; the background of a row is taken at both its ends.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour text)
{
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
             + std::abs (a.getBlue() - b.getBlue());
    };
    area = area.getIntersection (image.getBounds());
    int left = area.getRight(), right = area.getX(), top = area.getBottom(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto background = image.getPixelAt (area.getX(), y).interpolatedWith (image.getPixelAt (area.getRight() - 1, y), 0.5f);
        const auto span = distance (background, text);
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (2 * distance (image.getPixelAt (x, y), background) <= span)
                continue;
            left = std::min (left, x);
            right = std::max (right, x + 1);
            top = std::min (top, y);
            bottom = std::max (bottom, y + 1);
        }
    }
    return left < right ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

// The label's ink in a picture painted at a scale matches the outline of its
// text in the font, to within a device pixel and a half on each edge and in
// width and height. The ink is
// looked for within three points of that outline (clear of the chip's rims).
inline ::testing::AssertionResult labelDrawnInFont (const juce::Image& image, float scale, juce::Rectangle<float> area,
                                                    const juce::String& text, const juce::Font& font,
                                                    juce::Colour textColour,
                                                    juce::Justification justification = juce::Justification::centred)
{
    const auto expected = textOutline (font, text, area, justification) * scale;
    const auto search = expected.expanded (3.0f * scale).getSmallestIntegerContainer()
                            .getIntersection ((area * scale).getSmallestIntegerContainer());
    const auto ink = inkBounds (image, search, textColour).toFloat();
    const auto worst = std::max ({ std::abs (ink.getX() - expected.getX()), std::abs (ink.getRight() - expected.getRight()),
                                   std::abs (ink.getY() - expected.getY()), std::abs (ink.getBottom() - expected.getBottom()),
                                   std::abs (ink.getWidth() - expected.getWidth()),
                                   std::abs (ink.getHeight() - expected.getHeight()) });
    if (worst <= 1.5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": ink " << ink.toString() << ", font outline "
                                         << expected.toString() << " (device pixels)";
}
} // namespace widgettest
