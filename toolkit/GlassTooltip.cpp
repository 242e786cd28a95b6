/*
 * Lays out and paints tooltips as a rounded glass box, and gives a tooltip window its own copy of
 * that look-and-feel. getTooltipBounds measures a tip with layoutTooltip at a fixed 316-pixel
 * width and adds padding. drawTooltip lays the tip out again at the box's inner width, so the two
 * layouts must break lines alike. A title before the first separator is set bold and bright.
 */
#include "toolkit/GlassTooltip.h"

#include "toolkit/GlassPalette.h"

#include <cmath>

namespace drovel3::ui
{
namespace
{
namespace palette = glass::palette;

constexpr float layoutWidth = 316.0f;
constexpr float cornerRadius = 7.0f;
constexpr int paddingX = 24; // 12 on each side
constexpr int paddingY = 18; // 9 on each side

// Built once on first use and shared by every call.
const juce::String& separator()
{
    static const juce::String s (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    return s;
}
} // namespace

GlassTooltipLookAndFeel::~GlassTooltipLookAndFeel() = default;

juce::TextLayout GlassTooltipLookAndFeel::layoutTooltip (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setLineSpacing (2.0f);
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);

    const auto regular = glass::makeFont (13.0f, false);
    // indexOf gives -1 with no separator and 0 when the tip starts with one. Both cases, and
    // titles longer than maxTitleLength, leave the tip in one regular style.
    const int n = text.indexOf (separator());

    if (n >= 1 && n <= maxTitleLength)
    {
        s.append (text.substring (0, n), glass::makeFont (13.0f, true), palette::textBright);
        // The separator stays with the regular part.
        s.append (text.substring (n), regular, palette::text);
    }
    else
    {
        s.append (text, regular, palette::text);
    }

    juce::TextLayout layout;
    // A practically unbounded height, so no lines are dropped.
    layout.createLayout (s, maxWidth, 10000000.0f);
    return layout;
}

juce::Rectangle<int> GlassTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                                juce::Point<int> p,
                                                                juce::Rectangle<int> area)
{
    const auto layout = layoutTooltip (tipText, layoutWidth);
    // Rounded up so the text always fits; the padding adds 12 per side across and 9 per side down.
    const int w = (int) std::ceil (layout.getWidth()) + paddingX;
    const int h = (int) std::ceil (layout.getHeight()) + paddingY;

    // The box goes left of the pointer in the area's right half and right of it otherwise, and
    // likewise above or below. Area 0 to 800 with pointer x 600 and a 200-wide box gives x 388.
    const int x = p.x > area.getX() + area.getWidth() / 2 ? p.x - w - 12 : p.x + 18;
    const int y = p.y > area.getY() + area.getHeight() / 2 ? p.y - h - 8 : p.y + 22;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

float GlassTooltipLookAndFeel::textWidthForBox (int boxWidth)
{
    // The whole inner width the box was sized for: one pixel less (the outline's
    // share) would wrap the widest line again and push its last word out of the box.
    return (float) juce::jmax (boxWidth - paddingX, 0);
}

void GlassTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Inset half a pixel so the 1-pixel outline falls on whole pixels.
    const float c = (float) juce::jmax (width - 1, 0);
    const float d = (float) juce::jmax (height - 1, 0);
    const juce::Rectangle<float> box (0.5f, 0.5f, c, d);

    juce::Path path;
    path.addRoundedRectangle (box, cornerRadius);

    // Slightly translucent vertical gradient from the top colour to ink.
    g.setGradientFill (juce::ColourGradient (palette::tooltipTop.brighter (0.05f).withAlpha ((juce::uint8) 251),
                                             c / 2.0f + 0.5f, 0.5f,
                                             palette::ink.withAlpha ((juce::uint8) 251),
                                             c / 2.0f + 0.5f, d + 0.5f, false));
    g.fillPath (path);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Clipped to the rounded outline so the highlight line stays inside the corners.
        g.reduceClipRegion (path);
        g.setColour (palette::textBright.withAlpha ((juce::uint8) 14));
        g.fillRect (juce::Rectangle<float> (4.7f, 1.3f, c - 8.4f, 1.0f));
    }

    g.setColour (palette::rim);
    g.strokePath (path, juce::PathStrokeType (1.0f));

    // The text starts at 12.5, 9.5: half of each padding plus the half-pixel inset.
    layoutTooltip (text, textWidthForBox (width))
        .draw (g, { 12.5f, 9.5f, juce::jmax (c - (float) paddingX, 0.0f), juce::jmax (d - (float) paddingY, 0.0f) });
}

//==============================================================================
GlassTooltipWindow::GlassTooltipWindow (juce::Component* parent, int delay)
    : juce::TooltipWindow (parent, delay), delayMs (delay)
{
    setOpaque (false);
    // The window paints through its member look-and-feel, which lives exactly as long as the
    // window.
    setLookAndFeel (&lookAndFeel);
}

GlassTooltipWindow::~GlassTooltipWindow()
{
    // The member look-and-feel goes before the base class: nothing may refer to it then.
    setLookAndFeel (nullptr);
}
} // namespace drovel3::ui
