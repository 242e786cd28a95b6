/*
 * Checks the lit and glass chip painters in two ways. One records their graphics calls in a
 * RecordingContext and compares them with lists built here layer by layer. The other renders into
 * an image and samples pixels where the overlapping layers are known. litChipCalls and
 * glassChipCalls rebuild each shape, fill, save, clip and restore in draw order, so any change to
 * a painter's geometry or colours must be mirrored there. Further tests check that a pressed glass
 * chip ignores highlight, and that DisabledFade paints through a 0.38 layer when the component or
 * its parent is disabled. A final test checks that zero-sized bounds touch only a few pixels.
 */
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

#include "GlassTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace drovel3::glass;
using namespace drovel3::glass::test;

const juce::Colour accent { 0xffff4a2bu };
const juce::Colour accentHi { 0xffff7861u };
const juce::Colour white { 0xffffffffu };
const juce::Colour black { 0xff000000u };
// A mid-grey background shows both darkening shadows and lighter fills in the sampled pixels.
const juce::Colour grey { 0xff808080u };

// Sets alpha as a whole byte, e.g. 0x38 is 56 of 255, so expected colours compare exactly.
juce::Colour alphaByte (juce::Colour c, int byte) { return c.withAlpha ((juce::uint8) byte); }

// The lit chip's calls, layer by layer.
std::vector<Expected> litChipCalls (juce::Rectangle<float> b, float radius, bool down)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight(), cx = x + w / 2;
    // The corner radius is capped at half the height: height 22 with radius 100 gives 11.
    const auto r = std::min (h / 2, radius);
    const auto body = roundedRect (x, y, w, h, r);

    std::vector<Expected> calls;
    // Only the raised chip gets the drop shadow, offset 1.1 down.
    if (! down)
        calls.push_back (fillPath (roundedRect (x, y + 1.1f, w, h, r), alphaByte (black, 0x38)));
    // A halo 1.8 larger on every side, with the radius grown alike, is drawn in both states.
    calls.push_back (fillPath (roundedRect (x - 1.8f, y - 1.8f, w + 3.6f, h + 3.6f, r + 1.8f), alphaByte (accent, 0x38)));
    calls.push_back (fillPath (body, vertical (down ? accentHi.darker (0.08f) : accentHi.brighter (0.18f), cx, y,
                                              accent.darker (down ? 0.25f : 0.15f), y + h)));
    // The clip keeps the sheen, bottom light, edge line and pressed shade inside the body; the
    // restore before the rim lets the rim stroke run past it.
    calls.push_back (save());
    calls.push_back (clipTo (body));

    // The sheen covers the top 55 % and fades to clear, with an extra stop at 0.38.
    auto sheen = vertical (alphaByte (white, down ? 46 : 107), cx, y, alphaByte (white, 0), y + 0.55f * h);
    sheen.addColour (0.38, alphaByte (white, down ? 26 : 56));
    calls.push_back (fillRect ({ x, y, w, 0.55f * h }, sheen));

    // The bottom light covers the lowest 24 % of the height.
    const auto s = (y + h) - 0.24f * h;
    calls.push_back (fillRect ({ x, s, w, 0.24f * h }, vertical (alphaByte (white, 0), cx, s, alphaByte (white, 0x2e), y + h)));
    calls.push_back (fillRect ({ x, y + h - 1.4f, w, 1.4f }, alphaByte (accent.darker (0.55f), 0x73)));

    if (down)
    {
        // Only a pressed chip gets this inner shade over its top 48 %.
        const auto shade = accent.darker (0.62f);
        auto inner = vertical (alphaByte (shade, 0x6b), cx, y, alphaByte (shade, 0), y + 0.48f * h);
        inner.addColour (0.45, alphaByte (shade, 0x29));
        calls.push_back (fillRect ({ x, y, w, 0.48f * h }, inner));
    }

    calls.push_back (restore());
    calls.push_back (fillPath (stroked (roundedRect (x + 0.9f, y + 0.9f, w - 1.8f, h - 1.8f, r - 0.9f), juce::PathStrokeType (1.1f)),
                               // 0.3 x 255 = 76.5, which JUCE's withAlpha rounds to even.
                               alphaByte (accentHi.brighter (0.35f), down ? 76 : 153)));
    return calls;
}

// The glass chip has two shadows when raised. Pressed, it darkens the body and swaps the top line
// and sheen for an inner shadow and a faint bottom line.
std::vector<Expected> glassChipCalls (juce::Rectangle<float> b, float radius, bool highlighted, bool down)
{
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight(), cx = x + w / 2;
    const auto r = std::min (h / 2, radius);
    const auto body = roundedRect (x, y, w, h, r);
    const juce::Colour panel { 0xff1b1f26u }, panelHi { 0xff242933u }, rim { 0xff272c35u };

    std::vector<Expected> calls;
    if (! down)
    {
        calls.push_back (fillPath (roundedRect (x, y + 1.1f, w, h, r), alphaByte (black, 0x42)));
        calls.push_back (fillPath (roundedRect (x - 0.6f, y + 1.4f, w + 1.2f, h + 1.2f, r + 0.6f), alphaByte (black, 0x1a)));
    }

    // The pressed top colour ignores highlighted, which PressedGlassChipIgnoresHighlight checks on
    // the recorded calls.
    const auto top = down ? panel.darker (0.1f) : (highlighted ? panelHi.brighter (0.07f) : panelHi);
    const auto bottom = down ? panel.darker (0.02f) : panel.darker (0.1f);
    calls.push_back (fillPath (body, vertical (top, cx, y, bottom, y + h)));
    calls.push_back (save());
    calls.push_back (clipTo (body));

    if (down)
    {
        auto inner = vertical (alphaByte (black, 0x4c), cx, y, alphaByte (black, 0), y + 0.45f * h);
        inner.addColour (0.45, alphaByte (black, 0x1f));
        calls.push_back (fillRect ({ x, y, w, 0.45f * h }, inner));
        calls.push_back (fillRect ({ x, y + h - 1.2f, w, 1.2f }, alphaByte (white, 0x0d)));
    }
    else
    {
        // A one-pixel light line inset by 1 at each side, brighter when highlighted.
        calls.push_back (fillRect ({ x + 1, y + 0.8f, w - 2, 1 }, alphaByte (white, highlighted ? 41 : 28)));
        calls.push_back (fillRect ({ x, y, w, 0.38f * h },
                                   vertical (alphaByte (white, highlighted ? 18 : 13), cx, y, alphaByte (white, 0), y + 0.38f * h)));
    }

    calls.push_back (restore());
    calls.push_back (fillPath (stroked (roundedRect (x + 0.4f, y + 0.4f, w - 0.8f, h - 0.8f, r - 0.4f), juce::PathStrokeType (1.0f)),
                               alphaByte (rim, 0xf2)));
    return calls;
}

// The inner scope ends the Graphics before the recorded ops are copied out.
std::vector<RecordingContext::Op> record (const std::function<void (juce::Graphics&)>& paint)
{
    auto img = solidImage (200, 120, grey);
    RecordingContext ctx (img);
    {
        juce::Graphics g (ctx);
        paint (g);
    }
    return ctx.ops;
}

TEST (GlassChipPainters, LitChipDrawsEveryLayer)
{
    struct Case { juce::Rectangle<float> bounds; float radius; bool down; };
    const Case cases[] = {
        { { 20, 12, 120, 28 }, 14, false },
        { { 20, 12, 120, 28 }, 14, true },
        { { 10.5f, 30.25f, 64, 22 }, 100, false }, // radius cut to half the height
        { { 10.5f, 30.25f, 64, 22 }, 4, true },
    };

    for (const auto& c : cases)
    {
        const auto ops = record ([&] (juce::Graphics& g) { paintLitChip (g, c.bounds, accent, accentHi, c.radius, c.down); });
        expectOps (ops, litChipCalls (c.bounds, c.radius, c.down),
                   "lit " + c.bounds.toString().toStdString() + (c.down ? " down" : " up"));
    }
}

TEST (GlassChipPainters, GlassChipDrawsEveryLayer)
{
    const juce::Rectangle<float> bounds { 8.8f, 40.8f, 150.4f, 26.4f };

    // Eight combinations, each checked against its own expected call list.
    for (const float radius : { 8.0f, 50.0f })
        for (const bool down : { false, true })
            for (const bool highlighted : { false, true })
            {
                const auto ops = record ([&] (juce::Graphics& g) { paintGlassChip (g, bounds, radius, highlighted, down); });
                expectOps (ops, glassChipCalls (bounds, radius, highlighted, down),
                           std::string ("glass r=") + std::to_string (radius) + (down ? " down" : " up")
                               + (highlighted ? " highlighted" : ""));
            }
}

// Compares fill, path and rectangle op by op, so any use of highlighted while pressed shows up.
TEST (GlassChipPainters, PressedGlassChipIgnoresHighlight)
{
    const juce::Rectangle<float> bounds { 20, 20, 100, 24 };
    const auto plain = record ([&] (juce::Graphics& g) { paintGlassChip (g, bounds, 12, false, true); });
    const auto lit = record ([&] (juce::Graphics& g) { paintGlassChip (g, bounds, 12, true, true); });
    ASSERT_EQ (plain.size(), lit.size());
    for (size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_TRUE (plain[i].fill == lit[i].fill) << i;
        EXPECT_EQ (plain[i].path.toString(), lit[i].path.toString()) << i;
        EXPECT_EQ (plain[i].rect, lit[i].rect) << i;
    }
}

// Pixels where only known layers overlap, composited over a grey background.
TEST (GlassChipPainters, LitChipPixels)
{
    // Pixels are sampled at their centres, so row 30 is at 30.5, (30.5 - 12) / 28 of the way down
    // the body gradient.
    const juce::Rectangle<float> b { 20, 12, 120, 28 };

    for (const bool down : { false, true })
    {
        auto img = solidImage (200, 80, grey);
        {
            juce::Graphics g (img);
            paintLitChip (g, b, accent, accentHi, 14, down);
        }
        const auto halo = alphaByte (accent, 0x38);

        // Left of the body at mid height: the halo alone.
        EXPECT_TRUE (colourNear (img.getPixelAt (19, 26), over (grey, halo), 2)) << down;

        // Row 30 lies below the sheen and inner shadow and above the bottom light: body gradient only.
        const auto top = down ? accentHi.darker (0.08f) : accentHi.brighter (0.18f);
        const auto bottom = accent.darker (down ? 0.25f : 0.15f);
        EXPECT_TRUE (colourNear (img.getPixelAt (80, 30), lerp (top, bottom, (30.5f - 12.0f) / 28.0f), 3)) << down;

        // Row 40, just under the body: drop shadow (only when up) and halo.
        const auto under = down ? over (grey, halo) : over (over (grey, alphaByte (black, 0x38)), halo);
        // The body ends at 40.0, and the shadow (to 41.1) and halo (to 41.8) both cover row 40.
        EXPECT_TRUE (colourNear (img.getPixelAt (80, 40), under, 2)) << down;

        // Far outside: untouched.
        EXPECT_EQ (img.getPixelAt (190, 70), grey);
    }
}

TEST (GlassChipPainters, GlassChipPixels)
{
    // The bottom edge at 47.9 keeps the rim (to 48.0) out of row 48, which the
    // first shadow (to 49.0) and the soft shadow (to 50.5) cover fully.
    const juce::Rectangle<float> b { 20, 20, 120, 27.9f };
    const juce::Colour panel { 0xff1b1f26u }, panelHi { 0xff242933u };

    struct Case { bool highlighted, down; juce::Colour top, bottom; };
    const Case cases[] = {
        { false, false, panelHi, panel.darker (0.1f) },
        { true, false, panelHi.brighter (0.07f), panel.darker (0.1f) },
        { false, true, panel.darker (0.1f), panel.darker (0.02f) },
        { true, true, panel.darker (0.1f), panel.darker (0.02f) },
    };

    for (const auto& c : cases)
    {
        auto img = solidImage (200, 80, grey);
        {
            juce::Graphics g (img);
            paintGlassChip (g, b, 14, c.highlighted, c.down);
        }
        // Row 38: below sheen and inner shadow, above the bottom light.
        EXPECT_TRUE (colourNear (img.getPixelAt (80, 38), lerp (c.top, c.bottom, (38.5f - 20.0f) / 27.9f), 3))
            << c.highlighted << c.down;

        // Row 48 under the body: both shadows when up, nothing when pressed.
        const auto under = c.down ? grey : over (over (grey, alphaByte (black, 0x42)), alphaByte (black, 0x1a));
        EXPECT_TRUE (colourNear (img.getPixelAt (80, 48), under, 2)) << c.highlighted << c.down;
    }
}

// Drawing while enabled must not open a layer. Disabling the component, or only its parent, must
// open a 0.38 layer around the chip and close it before the last op.
TEST (GlassChipPainters, DisabledFadeCompositesAt38Percent)
{
    const juce::Rectangle<float> b { 20, 20, 120, 28 };
    juce::Component parent, child;
    parent.addAndMakeVisible (child);

    // The save state and DisabledFade both end with the inner scope, so the layer is closed before
    // the image is returned.
    auto paintWithFade = [&] (juce::Component& c, std::vector<RecordingContext::Op>* ops)
    {
        auto img = solidImage (200, 80, grey);
        RecordingContext ctx (img);
        {
            juce::Graphics g (ctx);
            juce::Graphics::ScopedSaveState s (g);
            DisabledFade fade (g, c);
            paintGlassChip (g, b, 14, false, false);
        }
        if (ops != nullptr)
            *ops = ctx.ops;
        return img;
    };

    std::vector<RecordingContext::Op> enabledOps, disabledOps;
    const auto enabled = paintWithFade (child, &enabledOps);
    for (const auto& op : enabledOps)
        EXPECT_NE ((int) op.kind, (int) RecordingContext::Kind::beginLayer);

    struct Case { const char* what; bool parentEnabled, childEnabled; };
    // Each case sets both flags, so the parent case undoes the child's earlier disabled state.
    for (const auto& c : { Case { "own flag", true, false }, Case { "parent", false, true } })
    {
        parent.setEnabled (c.parentEnabled);
        child.setEnabled (c.childEnabled);
        const auto faded = paintWithFade (child, &disabledOps);

        ASSERT_GE (disabledOps.size(), 2u) << c.what;
        EXPECT_EQ ((int) disabledOps[1].kind, (int) RecordingContext::Kind::beginLayer) << c.what;
        EXPECT_FLOAT_EQ (disabledOps[1].opacity, 0.38f) << c.what;
        EXPECT_EQ ((int) disabledOps[disabledOps.size() - 2].kind, (int) RecordingContext::Kind::endLayer) << c.what;

        // Body and the shadow under it, each 38 % of the way from the background.
        for (const auto& p : { juce::Point<int> (80, 38), juce::Point<int> (80, 48) })
            EXPECT_TRUE (colourNear (faded.getPixelAt (p.x, p.y), lerp (grey, enabled.getPixelAt (p.x, p.y), 0.38f), 2))
                << c.what << " at " << p.toString();
    }
}

// A zero-sized chip at (20, 20) still draws the 1.8 halo and, when raised, the glass soft shadow
// offset 1.4 down. So changed pixels must lie within x 18..21 and y 18..22, and there may be no
// more than 20.
TEST (GlassChipPainters, ZeroSizedBoundsDrawOnlyHaloAndSoftShadow)
{
    for (const bool down : { false, true })
    {
        auto img = solidImage (40, 40, grey);
        RecordingContext ctx (img);
        {
            juce::Graphics g (ctx);
            paintLitChip (g, { 20, 20, 0, 0 }, accent, accentHi, 0, down);
            paintGlassChip (g, { 20, 20, 0, 0 }, 0, false, down);
        }
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (img.getPixelAt (x, y) != grey)
                {
                    ++changed;
                    EXPECT_TRUE (x >= 18 && x <= 21 && y >= 18 && y <= 22) << x << "," << y;
                }
        EXPECT_GT (changed, 0);
        EXPECT_LE (changed, 20);
    }
}
} // namespace
