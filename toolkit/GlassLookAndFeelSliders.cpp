// Slider drawing of the glass look-and-feel and its knob image cache.
#include "toolkit/GlassLookAndFeel.h"

#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"
#include "toolkit/NearlyEqual.h"

#include <cmath>

namespace drovel3::glass
{
namespace
{
// The accent quantised to 24 hues and 16 steps of saturation and brightness,
// so that small accent changes keep the cached knob images.
juce::uint32 glowColourKey (juce::Colour accent)
{
    // getHSB gives values from 0 to 1. Rounding each to its grid and rebuilding an opaque colour
    // gives one ARGB key per grid cell, with alpha dropped. Example: hue 0.02 times 24 is 0.48,
    // which rounds to 0, so it shares a key with hue 0.
    float h = 0.0f, s = 0.0f, v = 0.0f;
    accent.getHSB (h, s, v);
    const auto quantise = [] (float value, float steps) { return std::round (value * steps) / steps; };
    return juce::Colour::fromHSV (quantise (h, 24.0f), quantise (s, 16.0f), quantise (v, 16.0f), 1.0f).getARGB();
}

juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    // Angle 0 points up and grows clockwise, the rotary-angle convention; y is subtracted because
    // screen y grows downward. Angle pi/2 at radius 10 about (0, 0) gives (10, 0).
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    // true starts a new sub-path, so the arc is an open stroke with no line from a previous point.
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

const juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

float physicalScale (juce::Graphics& g)
{
    // Physical pixels per logical pixel, never below 1, so images render at least at logical
    // resolution and stay sharp on dense screens.
    return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

void drawCentred (juce::Graphics& g, const juce::Image& image, float scale, juce::Point<float> centre)
{
    // A cache entry that was never rendered holds an empty image and draws nothing.
    if (! image.isValid())
        return;

    // Converts physical pixels back to logical size: a 60-pixel image at scale 2 covers 30 logical
    // pixels.
    const auto w = (float) image.getWidth() / scale;
    const auto h = (float) image.getHeight() / scale;
    // Images are drawn with the current colour's opacity: make it opaque.
    g.setOpacity (1.0f);
    g.drawImage (image, juce::Rectangle<float> (w, h).withCentre (centre), juce::RectanglePlacement::stretchToFit);
}
} // namespace

//==============================================================================
void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    juce::Graphics::ScopedSaveState saved (g);
    DisabledFade fade (g, slider);

    // A 6-pixel margin per side keeps the value glow and the hover ring inside the bounds; the
    // knob is the largest centred square. For 80 x 100 at (0, 0): wf 68, hf 88, d 68, left 6, top
    // 16, r 34, centre (40, 50).
    const auto wf = juce::jmax (0.0f, (float) width - 12.0f);
    const auto hf = juce::jmax (0.0f, (float) height - 12.0f);
    const auto d = juce::jmin (wf, hf);
    const auto left = (float) x + 6.0f + (wf - d) / 2.0f;
    const auto top = (float) y + 6.0f + (hf - d) / 2.0f;
    const auto r = d / 2.0f;
    const auto cx = left + r, cy = top + r;

    // The track sits 4.5 inside the outer circle and the body has 66 percent of its radius: with r
    // 34, arcR is 29.5 and bodyR about 19.47.
    const auto arcR = r - 4.5f;
    const auto bodyR = 0.66f * arcR;
    // position is the proportional value from 0 to 1, mapped linearly between the two rotary
    // angles.
    const auto angle = startAngle + position * (endAngle - startAngle);

    const auto scale = physicalScale (g);
    // Rounded to whole logical pixels, at least 10, so close slider sizes share a cache entry;
    // bodyR 19.47 gives 39.
    const auto bodySize = juce::jmax (10, (int) std::lround (2.0f * bodyR));
    // The body goes first so the ticks, arcs and pointer are drawn over it.
    drawCentred (g, getGlowImage (bodySize, scale), scale, { cx, cy });

    // Hover gives a faint thin ring and keyboard focus a brighter, thicker one; focus wins when
    // both hold.
    if (slider.hasKeyboardFocus (true) || slider.isMouseOverOrDragging())
    {
        const auto focused = slider.hasKeyboardFocus (true);
        g.setColour (palette::textBright.withAlpha (focused ? 0.65f : 0.25f));
        g.drawEllipse (left - 1.0f, top - 1.0f, juce::jmax (0.0f, d + 2.0f), juce::jmax (0.0f, d + 2.0f),
                       focused ? 1.3f : 0.8f);
    }

    // Ticks appear only when the body-to-track gap is at least 10.5, that is arcR of roughly 30.9
    // or more. In the example 29.5 - 19.47 = 10.03, so there are none.
    if (arcR - bodyR >= 10.5f)
    {
        const auto inner = bodyR + 2.5f;
        // The outer tick end stays 5 inside the track and at most 5.8 beyond the body.
        const auto outer = juce::jmin (arcR - 5.0f, bodyR + 5.8f);

        // 21 ticks counting both ends; every fifth is brighter, marking the ends, the quarters and
        // the middle.
        for (int i = 0; i <= 20; ++i)
        {
            const auto a = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
            g.setColour (palette::dim.withAlpha (i % 5 == 0 ? 0.55f : 0.32f));
            g.drawLine ({ onCircle (cx, cy, inner, a), onCircle (cx, cy, outer, a) }, 1.0f);
        }
    }

    g.setColour (palette::rim.withAlpha ((juce::uint8) 0xe6));
    // The full track goes under the value arc.
    g.strokePath (arc (cx, cy, arcR, startAngle, endAngle), roundStroke (1.6f));

    // Values within 0.4 percent of the start draw no value arc, which would otherwise show as a
    // round-capped dot.
    if (position > 0.004f)
    {
        const auto valueArc = arc (cx, cy, arcR, startAngle, angle);
        g.setColour (accent.withAlpha ((juce::uint8) 0x29));
        // A wide faint stroke makes the glow; the narrow stroke over it shades from the accent at
        // bottom-left to the highlight at top-right.
        g.strokePath (valueArc, roundStroke (9.0f));
        g.setGradientFill (juce::ColourGradient (accent, cx - arcR, cy + arcR, accentHighlight, cx + arcR, cy - arcR, false));
        g.strokePath (valueArc, roundStroke (3.0f));
    }

    g.setColour (palette::textBright.withAlpha ((juce::uint8) 0xeb));
    // Pointer from 45 to 88 percent of the body radius, at the value angle.
    g.drawLine ({ onCircle (cx, cy, 0.45f * bodyR, angle), onCircle (cx, cy, 0.88f * bodyR, angle) }, 2.0f);

    // Marker on the track at the value angle: a translucent 9-pixel halo under a solid 4.2-pixel
    // core.
    const auto dot = onCircle (cx, cy, arcR, angle);
    g.setColour (accentHighlight.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
    g.setColour (accentHighlight);
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot));
}

//==============================================================================
void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    const auto horizontal = style == juce::Slider::LinearHorizontal;

    // Only the plain horizontal and vertical styles are drawn here; every other style uses the V4
    // drawing.
    if (! horizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    juce::Graphics::ScopedSaveState saved (g);
    DisabledFade fade (g, slider);

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // The groove is 5 thick and runs the length less 4 at each end, never under 8, centred in the
    // bounds. A horizontal 200 x 24 slider at (0, 0) gives gw 192, gh 5, gx 4, gy 9.5.
    const auto gw = horizontal ? juce::jmax (8.0f, fw - 8.0f) : 5.0f;
    const auto gh = horizontal ? 5.0f : juce::jmax (8.0f, fh - 8.0f);
    const auto gx = fx + (fw - gw) / 2.0f;
    const auto gy = fy + (fh - gh) / 2.0f;

    g.setColour (palette::groove);
    g.fillRoundedRectangle ({ gx, gy, gw, gh }, 2.5f);

    g.setColour (palette::black.withAlpha ((juce::uint8) 0x73));
    // A dark strip along the top (or left) edge, 1.5 in from each end, shades the groove's inside.
    g.fillRect (horizontal ? juce::Rectangle<float> { gx + 1.5f, gy, juce::jmax (0.0f, gw - 3.0f), 1.2f }
                           : juce::Rectangle<float> { gx, gy + 1.5f, 1.2f, juce::jmax (0.0f, gh - 3.0f) });

    g.setColour (palette::white.withAlpha ((juce::uint8) 0x0f));
    // A faint light strip just outside the bottom (or right) edge.
    g.fillRect (horizontal ? juce::Rectangle<float> { gx + 1.5f, gy + gh + 0.4f, gw - 3.0f, 1.0f }
                           : juce::Rectangle<float> { gx + gw + 0.4f, gy + 1.5f, 1.0f, gh - 3.0f });

    // sliderPos is a pixel coordinate; clamping it to the groove keeps the fill and the thumb on
    // the groove.
    const auto t = horizontal ? juce::jlimit (gx, gx + gw, sliderPos) : juce::jlimit (gy, gy + gh, sliderPos);
    // The horizontal fill grows from the left; the vertical fill runs from t down to the groove
    // bottom, since higher values lie nearer the top.
    const auto fill = horizontal ? juce::Rectangle<float> { gx, gy, t - gx, gh }
                                 : juce::Rectangle<float> { gx, t, gw, gy + gh - t };

    // Fills of 1 pixel or less are skipped.
    if ((horizontal ? fill.getWidth() : fill.getHeight()) > 1.0f)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x33));
        // Glow 2 pixels larger than the fill on each side, under the gradient fill.
        g.fillRoundedRectangle ({ fill.getX() - 2.0f, fill.getY() - 2.0f, juce::jmax (0.0f, fill.getWidth() + 4.0f),
                                  juce::jmax (0.0f, fill.getHeight() + 4.0f) },
                                4.5f);
        g.setGradientFill (juce::ColourGradient (accent, fill.getBottomLeft(), accentHighlight, fill.getTopRight(), false));
        g.fillRoundedRectangle (fill, 2.5f);
    }

    const auto across = horizontal ? fh : fw;
    // Thumb size is the cross size less 4, kept between 12 and 20 and truncated to whole pixels:
    // 24 pixels across gives 20, 14 gives 12.
    const auto size = across - 4.0f < 12.0f ? 12 : (int) juce::jmin (across - 4.0f, 20.0f);
    const auto thumb = horizontal ? juce::Point<float> { t, gy + gh / 2.0f } : juce::Point<float> { gx + gw / 2.0f, t };
    const auto scale = physicalScale (g);
    // Uses the same cache as the rotary knob bodies, keyed by size.
    drawCentred (g, getGlowImage (size, scale), scale, thumb);

    // Focus ring only; unlike the rotary knob there is no hover ring.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (palette::textBright.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle ({ fx + 1.0f, fy + 1.0f, juce::jmax (0.0f, fw - 2.0f), juce::jmax (0.0f, fh - 2.0f) },
                                4.0f, 1.2f);
    }

    // The grip line across the groove is 42 percent of the thumb size: 8.4 pixels for a 20-pixel
    // thumb.
    const auto half = 0.21f * (float) size;
    g.setColour (palette::textBright.withAlpha ((juce::uint8) 0xeb));
    if (horizontal)
        g.drawLine (thumb.x, thumb.y - half, thumb.x, thumb.y + half, 1.6f);
    else
        g.drawLine (thumb.x - half, thumb.y, thumb.x + half, thumb.y, 1.6f);
}

juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The V4 text box is created first, and only its justification and colours change.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    if (label->getJustificationType() != juce::Justification::centred)
        label->setJustificationType (juce::Justification::centred);

    label->setColour (juce::Label::textColourId, palette::textBright);
    label->setColour (juce::Label::backgroundColourId, palette::transparent);
    label->setColour (juce::Label::outlineColourId, palette::transparent);
    label->setColour (juce::Label::backgroundWhenEditingColourId, palette::panel);
    // Takes the accent at creation; a later setAccent does not recolour boxes that already exist.
    label->setColour (juce::Label::outlineWhenEditingColourId, accent.withAlpha ((juce::uint8) 0x99));
    return label;
}

//==============================================================================
const juce::Image& GlassLookAndFeel::getGlowImage (int size, float scale)
{
    // The key comes from the current accent, so after an accent change each entry is rendered
    // again when next requested.
    const auto key = glowColourKey (accent);

    // The entry of this size if there is one, otherwise the least recently used.
    auto* candidate = &glowCache.front();
    bool sizeFound = false;

    // Lookup by size alone: the first entry with the requested size is reused or rendered again in
    // place.
    for (auto& entry : glowCache)
    {
        if (entry.size == size)
        {
            candidate = &entry;
            sizeFound = true;
            break;
        }
    }

    // No entry has the size, so the one with the smallest lastUse is replaced. Unused entries hold
    // 0 and go first; ties keep the earliest in the array.
    if (! sizeFound)
        for (auto& entry : glowCache)
            if (entry.lastUse < candidate->lastUse)
                candidate = &entry;

    // A hit needs the same size, the same colour key and a scale nearly equal to the one
    // requested.
    if (sizeFound && candidate->colourKey == key && drovel3::ui::nearlyEqual (candidate->scale, scale))
    {
        // The counter rises on every hit and render, which orders the entries for eviction.
        candidate->lastUse = ++glowUseCounter;
        return candidate->image;
    }

    candidate->size = size;
    candidate->colourKey = key;
    candidate->scale = scale;
    // Rendered from the quantised colour, not the exact accent, so every accent with this key gets
    // the same image.
    candidate->image = renderGlowImage (size, scale, juce::Colour (key));
    candidate->lastUse = ++glowUseCounter;
    return candidate->image;
}

juce::Image GlassLookAndFeel::renderGlowImage (int size, float scale, juce::Colour keyColour) const
{
    // The body diameter is at least 8, with padding of 30 percent, rounded up, on each side for
    // the shadow. Size 40 at scale 2: pad 12, side 64, a 128 x 128 image.
    const auto e = (float) juce::jmax (size, 8);
    const auto r = e / 2.0f;
    const auto pad = (int) std::ceil (0.3f * e);
    const auto side = e + 2.0f * (float) pad;
    const auto pixels = juce::jmax (1, (int) std::ceil (side * scale));

    // Cleared to transparent; the scale transform lets the drawing below use logical units.
    juce::Image image (juce::Image::ARGB, pixels, pixels, true, juce::NativeImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // c is the image centre and t the body's top-left: 32 and 12 in the example.
    const auto c = side / 2.0f;
    const auto t = c - r;
    const auto& black = palette::black;

    // Drop shadow.
    const auto shadowY = c + 0.11f * r;
    // The shadow centre lies 11 percent of the radius below the body centre and fades out at gr,
    // 90 percent of pad past the radius. In the example, r 20, shadowY 34.2 and gr 30.8.
    const auto gr = r + 0.9f * (float) pad;
    juce::ColourGradient shadow (black.withAlpha ((juce::uint8) 0x7a), c, shadowY,
                                 black.withAlpha ((juce::uint8) 0), c + gr, shadowY, true);
    shadow.addColour (0.6, black.withAlpha ((juce::uint8) 0x52));
    shadow.addColour (0.78, black.withAlpha ((juce::uint8) 0x21));
    shadow.addColour (0.91, black.withAlpha ((juce::uint8) 0x0a));
    g.setGradientFill (shadow);
    g.fillEllipse (c - gr, shadowY - gr, 2.0f * gr, 2.0f * gr);

    // Body.
    juce::ColourGradient body (palette::panelHi.brighter (0.1f), c, t, palette::panel.darker (0.16f), c, t + e, false);
    // Vertical body gradient, top to bottom, with a middle stop at 52 percent.
    body.addColour (0.52, palette::panelHi.darker (0.03f));
    g.setGradientFill (body);
    g.fillEllipse (t, t, e, e);

    // Sheen on the upper part of the body.
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path ellipse;
        ellipse.addEllipse (t, t, e, e);
        // Clipped to the body ellipse so the rectangular sheen keeps the body's round outline.
        g.reduceClipRegion (ellipse);
        // The sheen covers the top 42 percent of the body and fades out downward.
        const auto sheenH = juce::jmax (0.0f, 0.42f * e);
        g.setGradientFill (juce::ColourGradient (palette::white.withAlpha ((juce::uint8) 0x11), c, t,
                                                 palette::white.withAlpha ((juce::uint8) 0), c, t + sheenH, false));
        g.fillRect (juce::Rectangle<float> { t, t, e, sheenH });
    }

    // Inner ring and rim.
    const auto inset = 0.055f * r;
    // Inner ring inset by 5.5 percent of the radius, with a stroke of 11 percent of the radius but
    // at least 1 pixel.
    g.setColour (black.withAlpha ((juce::uint8) 0x1a));
    g.drawEllipse (t + inset, t + inset, juce::jmax (0.0f, e - 0.11f * r), juce::jmax (0.0f, e - 0.11f * r),
                   juce::jmax (0.11f * r, 1.0f));
    g.setColour (palette::rim.withAlpha ((juce::uint8) 0xf2));
    // Inset half a pixel so the rim stroke stays on the body's edge.
    g.drawEllipse (t + 0.5f, t + 0.5f, juce::jmax (0.0f, e - 1.0f), juce::jmax (0.0f, e - 1.0f), 1.1f);

    // Shade along the bottom of the knob.
    g.setColour (black.withAlpha ((juce::uint8) 0x57));
    // The arc spans pi minus 1.15 to pi plus 1.15; in JUCE's arc angles pi points straight down,
    // so the shade is centred on the bottom.
    g.strokePath (arc (c, c, r - 0.8f, 1.9915928f, 4.2915926f), roundStroke (1.2f));

    // The glow ring goes last, over the rim.
    drawGlowRing (g, c, r, keyColour);
    return image;
}

void GlassLookAndFeel::drawGlowRing (juce::Graphics& g, float centre, float radius, juce::Colour keyColour)
{
    float h = 0.0f, s = 0.0f, v = 0.0f;
    keyColour.getHSB (h, s, v);
    // Keeps the key's hue with 16 percent of its saturation and maps brightness into 0.55 to 0.95,
    // so even a dark accent gives a pale tint.
    const auto tint = juce::Colour::fromHSV (h, 0.16f * s, juce::jlimit (0.0f, 1.0f, 0.55f + 0.4f * v), 1.0f);

    struct Arc { float halfAngle, thickness, alpha; };
    // Three arcs centred on angle 0, the top; each is shorter, thinner and more opaque than the
    // one before, so the ring fades toward its ends.
    for (const auto& a : { Arc { 1.45f, 1.6f, 0.12f }, Arc { 1.15f, 1.3f, 0.3f }, Arc { 0.8f, 1.0f, 0.6f } })
    {
        g.setColour (tint.withAlpha (a.alpha));
        g.strokePath (arc (centre, centre, radius - 1.0f, -a.halfAngle, a.halfAngle), roundStroke (a.thickness));
    }
}
} // namespace drovel3::glass
