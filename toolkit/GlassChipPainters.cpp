/*
 * Draws the two chip styles of the glass look as layered rounded rectangles: a drop shadow when
 * not pressed, a vertical gradient body, highlights and shading clipped to the body, and a thin
 * stroked rim. Both painters cap the corner radius at half the height and floor sizes through
 * nonNegative, so tiny bounds still build valid paths. DisabledFade wraps the painting of a
 * disabled component in a transparency layer for its own lifetime. It must be created before
 * drawing and destroyed after it.
 */
#include "toolkit/GlassChipPainters.h"

#include "toolkit/GlassPalette.h"

namespace drovel3::glass
{
namespace
{
// Corner radii can go negative once insets are taken off a tiny chip.
float nonNegative (float v) { return juce::jmax (0.0f, v); }

juce::Path roundedRect (float x, float y, float w, float h, float radius)
{
    // Width, height and radius are floored at zero; the position is used as given.
    juce::Path p;
    p.addRoundedRectangle (x, y, nonNegative (w), nonNegative (h), nonNegative (radius));
    return p;
}

void fillRounded (juce::Graphics& g, float x, float y, float w, float h, float radius)
{
    g.fillPath (roundedRect (x, y, w, h, radius));
}

// A vertical gradient over [top, top + length]; skipped when it has no length,
// since a zero-length gradient has no direction.
void fillVertical (juce::Graphics& g, juce::ColourGradient gradient, const juce::Rectangle<float>& area)
{
    // Also skipped when the gradient's end point lies at or above its start.
    if (area.isEmpty() || gradient.point1.y >= gradient.point2.y)
        return;

    g.setGradientFill (gradient);
    g.fillRect (area);
}
} // namespace

void paintLitChip (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent,
                   juce::Colour accentHighlight, float cornerRadius, bool down)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = x + w / 2.0f;
    // Example: a chip 20 high with cornerRadius 14 uses radius 10, which gives a full pill.
    const auto r = juce::jmin (h / 2.0f, cornerRadius);
    const auto& white = palette::white;

    // Only an unpressed chip gets the shadow offset below it.
    if (! down)
    {
        g.setColour (palette::black.withAlpha ((juce::uint8) 0x38));
        fillRounded (g, x, y + 1.1f, w, h, r);
    }

    g.setColour (accent.withAlpha ((juce::uint8) 0x38));
    // A glow 1.8 larger on every side, with the radius grown by the same amount so its outline
    // stays parallel to the body.
    fillRounded (g, x - 1.8f, y - 1.8f, nonNegative (w + 3.6f), nonNegative (h + 3.6f), r + 1.8f);

    const auto body = roundedRect (x, y, w, h, r);
    const auto top = down ? accentHighlight.darker (0.08f) : accentHighlight.brighter (0.18f);
    const auto bottom = accent.darker (down ? 0.25f : 0.15f);

    // A zero height would give the body gradient no direction, so the body is left unfilled then.
    if (h > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (top, cx, y, bottom, cx, y + h, false));
        g.fillPath (body);
    }

    {
        // The saved state restores the clip after this block, so the rim below is drawn unclipped.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (body);

        const auto sheenH = nonNegative (0.55f * h);
        juce::ColourGradient sheen (white.withAlpha (down ? 0.18f : 0.42f), cx, y,
                                    white.withAlpha (0.0f), cx, y + sheenH, false);
        sheen.addColour (0.38, white.withAlpha (down ? 0.10f : 0.22f));
        fillVertical (g, sheen, { x, y, w, sheenH });

        // s is the top of the bottom glow band, which covers the lowest 24 % of the height; y 0
        // and h 20 give s 15.2.
        const auto s = (y + h) - 0.24f * h;
        fillVertical (g, juce::ColourGradient (white.withAlpha (0.0f), cx, s,
                                               white.withAlpha ((juce::uint8) 0x2e), cx, y + h, false),
                      { x, s, w, 0.24f * h });

        g.setColour (accent.darker (0.55f).withAlpha ((juce::uint8) 0x73));
        g.fillRect (juce::Rectangle<float> { x, y + h - 1.4f, w, 1.4f });

        if (down)
        {
            const auto d = nonNegative (0.48f * h);
            const auto shade = accent.darker (0.62f);
            juce::ColourGradient inner (shade.withAlpha ((juce::uint8) 0x6b), cx, y,
                                        shade.withAlpha ((juce::uint8) 0), cx, y + d, false);
            inner.addColour (0.45, shade.withAlpha ((juce::uint8) 0x29));
            fillVertical (g, inner, { x, y, w, d });
        }
    }

    g.setColour (accentHighlight.brighter (0.35f).withAlpha (down ? 0.3f : 0.6f));
    // Inset by 0.9 on every side with the radius reduced by the same amount, keeping the stroke
    // concentric with the body.
    g.strokePath (roundedRect (x + 0.9f, y + 0.9f, nonNegative (w - 1.8f), nonNegative (h - 1.8f), r - 0.9f),
                  juce::PathStrokeType (1.1f));
}

void paintGlassChip (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     bool highlighted, bool down)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = x + w / 2.0f;
    const auto r = juce::jmin (h / 2.0f, cornerRadius);
    const auto& white = palette::white;
    const auto& black = palette::black;
    const auto body = roundedRect (x, y, w, h, r);

    if (! down)
    {
        g.setColour (black.withAlpha ((juce::uint8) 0x42));
        fillRounded (g, x, y + 1.1f, w, h, r);
        g.setColour (black.withAlpha ((juce::uint8) 0x1a));
        // A second, wider and fainter shadow that spreads 0.6 to each side and sits 1.4 lower.
        fillRounded (g, x - 0.6f, y + 1.4f, nonNegative (w + 1.2f), nonNegative (h + 1.2f), r + 0.6f);
    }

    // When pressed, the top colour is darker than the bottom one.
    const auto top = down ? palette::panel.darker (0.1f)
                          : (highlighted ? palette::panelHi.brighter (0.07f) : palette::panelHi);
    const auto bottom = down ? palette::panel.darker (0.02f) : palette::panel.darker (0.1f);

    if (h > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (top, cx, y, bottom, cx, y + h, false));
        g.fillPath (body);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (body);

        if (down)
        {
            const auto d = nonNegative (0.45f * h);
            juce::ColourGradient inner (black.withAlpha ((juce::uint8) 0x4c), cx, y,
                                        black.withAlpha ((juce::uint8) 0), cx, y + d, false);
            inner.addColour (0.45, black.withAlpha ((juce::uint8) 0x1f));
            fillVertical (g, inner, { x, y, w, 0.45f * h });

            g.setColour (white.withAlpha ((juce::uint8) 0x0d));
            g.fillRect (juce::Rectangle<float> { x, y + h - 1.2f, w, 1.2f });
        }
        else
        {
            g.setColour (white.withAlpha (highlighted ? 0.16f : 0.11f));
            g.fillRect (juce::Rectangle<float> { x + 1.0f, y + 0.8f, nonNegative (w - 2.0f), 1.0f });

            const auto sheenH = nonNegative (0.38f * h);
            fillVertical (g, juce::ColourGradient (white.withAlpha (highlighted ? 0.07f : 0.05f), cx, y,
                                                   white.withAlpha (0.0f), cx, y + sheenH, false),
                          { x, y, w, 0.38f * h });
        }
    }

    g.setColour (palette::rim.withAlpha ((juce::uint8) 0xf2));
    g.strokePath (roundedRect (x + 0.4f, y + 0.4f, nonNegative (w - 0.8f), nonNegative (h - 0.8f), r - 0.4f),
                  juce::PathStrokeType (1.0f));
}

DisabledFade::DisabledFade (juce::Graphics& g, const juce::Component& component)
    : graphics (g), active (! component.isEnabled())
{
    // Everything drawn on this Graphics until the destructor is composited at opacity when the
    // layer ends.
    if (active)
        graphics.beginTransparencyLayer (opacity);
}

DisabledFade::~DisabledFade()
{
    // Ends only a layer this object began, so begin and end stay paired.
    if (active)
        graphics.endTransparencyLayer();
}
} // namespace drovel3::glass
