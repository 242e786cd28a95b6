/*
 * Tests the glass look-and-feel's rotary and linear slider painters and its glow image cache. Each
 * painter is run into a RecordingContext, and the recorded fills, with their paths, colours,
 * gradients and image placements, are checked against geometry rebuilt here. record paints onto a
 * dark opaque image under an optional scale transform and keeps the ops that
 * RecordingContext::fillsOf returns. withColour, onCircle, lineBounds and imageDestination pick
 * out or rebuild the expected shapes. Glow-cache tests call getGlowImage directly and inspect
 * cache entries and the use counter. Every test builds a fresh GlassLookAndFeel, so the cache
 * always starts empty.
 */
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"

#include "GlassTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace drovel3::glass;
using namespace drovel3::glass::test;
using Kind = RecordingContext::Kind;

// The tests expect the painters to draw with this accent and its highlight unless setAccent is
// called. The glow cache key in HitReusesRenderedImage is quantised from accent.
const juce::Colour accent { 0xffff4a2bu };
const juce::Colour accentHi { 0xffff7861u };
// endAngle mirrors startAngle, so the sweep is 270 degrees and centred on straight up. onCircle
// measures angles that way.
constexpr float startAngle = -2.356194f; // -135 degrees
constexpr float endAngle = 2.356194f;

// The painted pixels, plus the recorded ops left after fillsOf. Pixel tests use the image and
// shape tests use the ops.
struct Recorded
{
    juce::Image image;
    std::vector<RecordingContext::Op> ops;
};

// The image is ceil (w * scale) pixels square-wise; for example, 120 at scale 2 gives 240. The
// painter still works in logical units because of the transform below.
template <typename Paint>
Recorded record (Paint&& paint, int w = 200, int h = 200, float scale = 1.0f)
{
    // The dark opaque background lets pixel checks see translucent parts blended over a known
    // colour.
    Recorded r { solidImage ((int) std::ceil ((float) w * scale), (int) std::ceil ((float) h * scale), juce::Colour (0xff101010u)), {} };
    RecordingContext ctx (r.image);
    {
        // The inner block destroys the Graphics before the ops are read, so painting is complete
        // when fillsOf runs.
        juce::Graphics g (ctx);
        // The 2x knob test relies on this transform to make the painter render its glow image at
        // twice the pixels.
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
    }
    r.ops = RecordingContext::fillsOf (ctx.ops);
    return r;
}

// The match is exact, alpha included. Each painted part has its own colour and alpha, so one
// colour isolates one part. Gradient and image fills never match.
std::vector<RecordingContext::Op> withColour (const std::vector<RecordingContext::Op>& ops, juce::Colour c)
{
    std::vector<RecordingContext::Op> result;
    for (const auto& op : ops)
        if (op.fill.isColour() && op.fill.colour == c)
            result.push_back (op);
    return result;
}

// Angle zero points straight up and grows clockwise, because y runs downwards. For example, a =
// pi/2 gives (cx + r, cy).
juce::Point<float> onCircle (float cx, float cy, float r, float a) { return { cx + r * std::sin (a), cy - r * std::cos (a) }; }

::testing::AssertionResult near (juce::Rectangle<float> a, juce::Rectangle<float> b, float tol = 0.02f)
{
    // All four edges must agree within tol. The default of 0.02 absorbs float rounding in path
    // bounds.
    if (std::abs (a.getX() - b.getX()) <= tol && std::abs (a.getY() - b.getY()) <= tol
        && std::abs (a.getRight() - b.getRight()) <= tol && std::abs (a.getBottom() - b.getBottom()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
}

// Rebuilds a stroked line the way addLineSegment makes it, so the bounds can be compared with a
// tick, pointer or grip.
juce::Rectangle<float> lineBounds (juce::Point<float> a, juce::Point<float> b, float thickness)
{
    juce::Path p;
    p.addLineSegment ({ a, b }, thickness);
    return p.getBounds();
}

// Maps the image's pixel rectangle through the op's transform, which includes the device scale. In
// the 2x knob test, a 210 px image centred on the 120 px device centre lands at 15..225.
juce::Rectangle<float> imageDestination (const RecordingContext::Op& op)
{
    return juce::Rectangle<float> ((float) op.image.getWidth(), (float) op.image.getHeight()).transformedBy (op.transform);
}

//==============================================================================
TEST (GlassRotarySlider, LargeKnobDrawsEveryPart)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    const float position = 0.6f;
    const auto r = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 120, 120, position, startAngle, endAngle, slider); });

    // Geometry: D = 108, R = 54, centre (60, 60), arc radius 49.5, body radius 32.67.
    const float cx = 60, cy = 60, arcR = 49.5f, bodyR = 0.66f * 49.5f;
    // 0.6 of the 270-degree sweep: -2.356 + 0.6 * 4.712 = 0.471 rad, about 27 degrees right of
    // top.
    const auto angle = startAngle + position * (endAngle - startAngle);

    // Knob body: size round (65.34) = 65, e = 65, pad = 20, image 105 px, centred.
    ASSERT_EQ ((int) r.ops.front().kind, (int) Kind::drawImage);
    EXPECT_EQ (r.ops.front().image.getWidth(), 105);
    // The 105 px image is centred on (60, 60): 60 - 52.5 = 7.5 on both axes.
    EXPECT_TRUE (near (imageDestination (r.ops.front()), { 7.5f, 7.5f, 105, 105 }));
    // Entry 0, because the look-and-feel is new and this is its first glow request.
    EXPECT_EQ (lf.getGlowCacheEntry (0).size, 65);

    // 21 ticks from radius bodyR + 2.5 to bodyR + 5.8, every fifth one stronger.
    const auto strong = withColour (r.ops, palette::dim.withAlpha ((juce::uint8) 140));
    const auto weak = withColour (r.ops, palette::dim.withAlpha ((juce::uint8) 82));
    // Ticks 0, 5, 10, 15 and 20 of the 21 are strong, which leaves 16 weak ones.
    EXPECT_EQ (strong.size(), 5u);
    EXPECT_EQ (weak.size(), 16u);
    for (size_t i = 0; i < strong.size(); ++i)
    {
        // Strong tick i sits at step 5i of 20. This assumes the painter draws ticks in order of
        // increasing angle.
        const auto a = startAngle + (float) (5 * i) * (endAngle - startAngle) / 20.0f;
        EXPECT_TRUE (near (strong[i].path.getBounds(),
                           lineBounds (onCircle (cx, cy, bodyR + 2.5f, a), onCircle (cx, cy, bodyR + 5.8f, a), 1.0f)))
            << i;
    }

    // Track and value arcs.
    auto arcPath = [&] (float to, float thickness)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, arcR, arcR, 0, startAngle, to, true);
        // The painter's arcs are stroked outlines filled as paths, and they are compared by
        // toString. Only the exact same construction, down to joint and cap style, produces an
        // equal string.
        return stroked (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    const auto track = withColour (r.ops, palette::rim.withAlpha ((juce::uint8) 0xe6));
    ASSERT_EQ (track.size(), 1u);
    // The track covers the whole sweep, 1.6 px thick, whatever the position.
    EXPECT_EQ (track[0].path.toString(), arcPath (endAngle, 1.6f).toString());

    const auto glow = withColour (r.ops, accent.withAlpha ((juce::uint8) 0x29));
    ASSERT_EQ (glow.size(), 1u);
    // The glow under the value arc runs only up to the current angle and is 9 px thick.
    EXPECT_EQ (glow[0].path.toString(), arcPath (angle, 9.0f).toString());

    int gradients = 0;
    for (const auto& op : r.ops)
        if (op.fill.isGradient())
        {
            ++gradients;
            EXPECT_EQ (op.path.toString(), arcPath (angle, 3.0f).toString());
            // The value gradient runs diagonally across the arc's square, from (10.5, 109.5) to
            // (109.5, 10.5).
            EXPECT_TRUE (op.fill == juce::FillType (juce::ColourGradient (accent, cx - arcR, cy + arcR, accentHi, cx + arcR, cy - arcR, false)));
        }
    // Exactly one gradient fill is recorded. The body's gradient reaches the context only inside
    // the cached image.
    EXPECT_EQ (gradients, 1);

    // Pointer, then the thumb dot on the arc.
    const auto pointer = withColour (r.ops, palette::textBright.withAlpha ((juce::uint8) 0xeb));
    ASSERT_EQ (pointer.size(), 1u);
    // The pointer runs from 0.45 to 0.88 of the body radius, 2 px thick, along the value angle.
    EXPECT_TRUE (near (pointer[0].path.getBounds(),
                       lineBounds (onCircle (cx, cy, 0.45f * bodyR, angle), onCircle (cx, cy, 0.88f * bodyR, angle), 2.0f)));

    const auto dot = onCircle (cx, cy, arcR, angle);
    const auto halo = withColour (r.ops, accentHi.withAlpha ((juce::uint8) 0x59));
    const auto core = withColour (r.ops, accentHi);
    ASSERT_EQ (halo.size(), 1u);
    ASSERT_EQ (core.size(), 1u);
    // A 9 px halo and a 4.2 px core, both centred on the arc at the value angle.
    EXPECT_TRUE (near (halo[0].path.getBounds(), juce::Rectangle<float> (9, 9).withCentre (dot)));
    EXPECT_TRUE (near (core[0].path.getBounds(), juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot)));
    EXPECT_TRUE (&core[0] != &halo[0]);
    // The core dot is the last fill, so it sits on top of the arc and the pointer.
    EXPECT_EQ ((int) r.ops.back().kind, (int) Kind::fillPath);
    EXPECT_EQ (r.ops.back().fill.colour, accentHi);

    // Pixels: the dot's centre is solid accent highlight; the knob centre is the
    // body gradient between its top stop and its 0.52 stop.
    EXPECT_TRUE (colourNear (r.image.getPixelAt ((int) dot.x, (int) dot.y), accentHi, 1));
    const auto top = palette::panelHi.brighter (0.1f), mid = palette::panelHi.darker (0.03f);
    // Body top is 60 - 32.5 = 27.5, and the pixel centre is 60.5. That gives 33 / 65 = 0.508 along
    // the body, then / 0.52 = 0.976 of the way from the top stop to the 0.52 stop.
    const auto bodyPos = (60.5f - (60.0f - 32.5f)) / 65.0f;
    EXPECT_TRUE (colourNear (r.image.getPixelAt (60, 60), lerp (top, mid, bodyPos / 0.52f), 3));
}

// The knob is drawn at (10, 20), 40 px wide, so its centre is (30, 40).
TEST (GlassRotarySlider, SmallKnobAtZeroHasNoTicksNoValueArcButPointerAndDot)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    // 40 px: R = 14, arc radius 9.5, body radius 6.27: too tight for ticks.
    const auto r = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 10, 20, 40, 40, 0.0f, startAngle, endAngle, slider); });

    // At position 0 and this size there are no ticks, no value glow and no value gradient.
    EXPECT_TRUE (withColour (r.ops, palette::dim.withAlpha ((juce::uint8) 140)).empty());
    EXPECT_TRUE (withColour (r.ops, palette::dim.withAlpha ((juce::uint8) 82)).empty());
    EXPECT_TRUE (withColour (r.ops, accent.withAlpha ((juce::uint8) 0x29)).empty());
    for (const auto& op : r.ops)
        EXPECT_FALSE (op.fill.isGradient());

    EXPECT_EQ (withColour (r.ops, palette::textBright.withAlpha ((juce::uint8) 0xeb)).size(), 1u);
    // At position 0 the dot sits at the start angle.
    const auto dot = onCircle (30, 40, 9.5f, startAngle);
    const auto core = withColour (r.ops, accentHi);
    ASSERT_EQ (core.size(), 1u);
    EXPECT_TRUE (near (core[0].path.getBounds(), juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot)));

    // Body size max (10, round (12.54)) = 13.
    EXPECT_EQ (lf.getGlowCacheEntry (0).size, 13);
}

TEST (GlassRotarySlider, TinyKnobUsesMinimumBodySize)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 20, 20, 0.5f, startAngle, endAngle, slider); });
    // A 20 px knob leaves too little room, so the body size falls back to its floor of 10.
    EXPECT_EQ (lf.getGlowCacheEntry (0).size, 10);
}

TEST (GlassRotarySlider, ValueArcAppearsJustAbove0_004)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    // At 0.004 the painter draws no value glow; at 0.0045 it draws one.
    for (const auto& [position, drawn] : { std::pair { 0.004f, false }, std::pair { 0.0045f, true } })
    {
        const auto r = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 100, 100, position, startAngle, endAngle, slider); });
        EXPECT_EQ (withColour (r.ops, accent.withAlpha ((juce::uint8) 0x29)).size(), drawn ? 1u : 0u) << position;
    }
}

TEST (GlassRotarySlider, DisabledIsFaded)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    slider.setEnabled (false);
    // The test uses the raw context rather than record, because the layer call is checked in
    // ctx.ops without fillsOf.
    auto img = solidImage (100, 100, juce::Colours::black);
    RecordingContext ctx (img);
    {
        juce::Graphics g (ctx);
        lf.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, startAngle, endAngle, slider);
    }
    ASSERT_GE (ctx.ops.size(), 3u);
    EXPECT_EQ ((int) ctx.ops[1].kind, (int) Kind::beginLayer);
    // The disabled knob is painted inside a transparency layer at 0.38 opacity.
    EXPECT_FLOAT_EQ (ctx.ops[1].opacity, 0.38f);
}

//==============================================================================
struct LinearCase
{
    juce::Slider::SliderStyle style;
    int width, height;
    float position;
    // The expected groove and value-fill rectangles.
    juce::Rectangle<float> groove, fill;
    // The size the thumb's glow image is requested at, read back from cache entry 0.
    int thumbSize;
};

TEST (GlassLinearSlider, GrooveFillThumbAndGrip)
{
    // The groove is inset 4 px at each end and is 5 px thick, centred across the track. At 30 px
    // that is y 12.5; position 120 gives a fill width of 116. Position 500 clamps to the groove's
    // end. Vertical fills run from the position down to the bottom, 196. Thumb sizes are 20, 16,
    // 20 and 12.
    const LinearCase cases[] = {
        { juce::Slider::LinearHorizontal, 200, 30, 120.0f, { 4, 12.5f, 192, 5 }, { 4, 12.5f, 116, 5 }, 20 },
        { juce::Slider::LinearHorizontal, 200, 20, 500.0f, { 4, 7.5f, 192, 5 }, { 4, 7.5f, 192, 5 }, 16 }, // clamped
        { juce::Slider::LinearVertical, 30, 200, 80.0f, { 12.5f, 4, 5, 192 }, { 12.5f, 80, 5, 116 }, 20 },
        { juce::Slider::LinearVertical, 10, 100, 30.0f, { 2.5f, 4, 5, 92 }, { 2.5f, 30, 5, 66 }, 12 },
    };

    for (const auto& c : cases)
    {
        GlassLookAndFeel lf;
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        const auto horizontal = c.style == juce::Slider::LinearHorizontal;
        const auto r = record ([&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, c.width, c.height, c.position, 0, 0, c.style, slider); });
        const auto where = std::to_string (c.width) + "x" + std::to_string (c.height);

        // Seven fills, in this order: groove, dark inner edge, light outer edge, fill glow, fill
        // gradient, thumb image, grip.
        ASSERT_EQ (r.ops.size(), 7u) << where;
        const auto& gr = c.groove;
        const auto& f = c.fill;
        // The fill glow extends 2 px beyond the fill on every side, with radius 4.5. The fill
        // gradient runs from the fill's bottom-left to its top-right.
        expectOps ({ r.ops.begin(), r.ops.begin() + 5 }, {
            fillPath (roundedRect (gr.getX(), gr.getY(), gr.getWidth(), gr.getHeight(), 2.5f), palette::groove),
            fillRect (horizontal ? juce::Rectangle<float> { gr.getX() + 1.5f, gr.getY(), gr.getWidth() - 3, 1.2f }
                                 : juce::Rectangle<float> { gr.getX(), gr.getY() + 1.5f, 1.2f, gr.getHeight() - 3 },
                      palette::black.withAlpha ((juce::uint8) 0x73)),
            fillRect (horizontal ? juce::Rectangle<float> { gr.getX() + 1.5f, gr.getBottom() + 0.4f, gr.getWidth() - 3, 1 }
                                 : juce::Rectangle<float> { gr.getRight() + 0.4f, gr.getY() + 1.5f, 1, gr.getHeight() - 3 },
                      palette::white.withAlpha ((juce::uint8) 0x0f)),
            fillPath (roundedRect (f.getX() - 2, f.getY() - 2, f.getWidth() + 4, f.getHeight() + 4, 4.5f),
                      accent.withAlpha ((juce::uint8) 0x33)),
            fillPath (roundedRect (f.getX(), f.getY(), f.getWidth(), f.getHeight(), 2.5f),
                      juce::ColourGradient (accent, f.getBottomLeft(), accentHi, f.getTopRight(), false)),
        }, where);

        // Thumb image centred on the thumb, then the grip across it.
        const auto thumb = horizontal ? juce::Point<float> (f.getRight(), gr.getCentreY()) : juce::Point<float> (gr.getCentreX(), f.getY());
        ASSERT_EQ ((int) r.ops[5].kind, (int) Kind::drawImage) << where;
        EXPECT_EQ (lf.getGlowCacheEntry (0).size, c.thumbSize) << where;
        EXPECT_TRUE (near (imageDestination (r.ops[5]),
                           juce::Rectangle<float> ((float) r.ops[5].image.getWidth(), (float) r.ops[5].image.getHeight()).withCentre (thumb)))
            << where;

        // The grip crosses the track at the thumb. Its half-length is 0.21 of the thumb size; for
        // example, 20 gives 4.2.
        const auto half = 0.21f * (float) c.thumbSize;
        const auto grip = horizontal ? lineBounds (thumb.translated (0, -half), thumb.translated (0, half), 1.6f)
                                     : lineBounds (thumb.translated (-half, 0), thumb.translated (half, 0), 1.6f);
        EXPECT_TRUE (near (r.ops[6].path.getBounds(), grip)) << where;
        EXPECT_EQ (r.ops[6].fill.colour, palette::textBright.withAlpha ((juce::uint8) 0xeb)) << where;
    }
}

TEST (GlassLinearSlider, ShortFillIsNotDrawn)
{
    GlassLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // Groove starts at 4: a fill of length 1 is skipped, 1.5 is drawn.
    for (const auto& [position, fills] : { std::pair { 5.0f, 0u }, std::pair { 5.5f, 1u } })
    {
        const auto r = record ([&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, 200, 30, position, 0, 0, juce::Slider::LinearHorizontal, slider); });
        // The fill glow is counted because it is drawn only together with the fill.
        EXPECT_EQ (withColour (r.ops, accent.withAlpha ((juce::uint8) 0x33)).size(), fills) << position;
    }
}

// The thumb and knob images are blitted opaque, whatever colour was set before.
TEST (GlassLinearSlider, ImagesAreDrawnOpaque)
{
    GlassLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    const auto paints = {
        std::function<void (juce::Graphics&)> ([&] (juce::Graphics& g)
                                               { lf.drawLinearSlider (g, 0, 0, 200, 30, 4.0f, 0, 0, juce::Slider::LinearHorizontal, slider); }),
        std::function<void (juce::Graphics&)> ([&] (juce::Graphics& g)
        {
            // A translucent colour is set first; the blit must still come out at alpha 255.
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            lf.drawRotarySlider (g, 0, 0, 100, 100, 0.0f, startAngle, endAngle, slider);
        }),
    };

    for (const auto& paint : paints)
    {
        const auto r = record (paint);
        int images = 0;
        for (const auto& op : r.ops)
            if (op.kind == Kind::drawImage)
            {
                ++images;
                EXPECT_EQ (op.fill.colour.getAlpha(), 255);
            }
        EXPECT_EQ (images, 1);
    }
}

TEST (GlassLinearSlider, BarAndTwoValueStylesAreDrawnByV4)
{
    for (const auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::TwoValueHorizontal,
                              juce::Slider::ThreeValueVertical })
    {
        GlassLookAndFeel lf;
        juce::LookAndFeel_V4 plain;
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 200, 30);
        const auto mine = record ([&] (juce::Graphics& g) { lf.drawLinearSlider (g, 0, 0, 200, 30, 90, 40, 150, style, slider); });
        // The qualified call reaches V4's own drawLinearSlider, which gives the reference shapes.
        const auto theirs = record ([&] (juce::Graphics& g) { plain.juce::LookAndFeel_V4::drawLinearSlider (g, 0, 0, 200, 30, 90, 40, 150, style, slider); });

        // Same shapes; V4 reads the slider's colours, which this look-and-feel
        // leaves at V4's defaults for these IDs.
        ASSERT_EQ (mine.ops.size(), theirs.ops.size()) << (int) style;
        for (size_t i = 0; i < mine.ops.size(); ++i)
            EXPECT_EQ (mine.ops[i].path.toString(), theirs.ops[i].path.toString()) << (int) style << " " << i;
        // A counter of zero shows the glass painter requested no glow image for these styles.
        EXPECT_EQ (lf.getGlowUseCounter(), 0);
    }
}

//==============================================================================
juce::uint32 expectedKey (float hueSteps24, float satSteps16, float valSteps16)
{
    return juce::Colour::fromHSV (hueSteps24 / 24.0f, satSteps16 / 16.0f, valSteps16 / 16.0f, 1.0f).getARGB();
}

TEST (GlassGlowCache, StartsEmpty)
{
    GlassLookAndFeel lf;
    EXPECT_EQ (lf.getGlowUseCounter(), 0);
    for (int i = 0; i < GlassLookAndFeel::glowCacheSize; ++i)
    {
        const auto& e = lf.getGlowCacheEntry (i);
        EXPECT_EQ (e.size, 0);
        EXPECT_EQ (e.colourKey, 0u);
        EXPECT_FALSE (e.image.isValid());
        EXPECT_EQ (e.scale, 0.0f);
        EXPECT_EQ (e.lastUse, 0);
    }
}

TEST (GlassGlowCache, HitReusesRenderedImage)
{
    GlassLookAndFeel lf;
    // The image is 40 + 2 * 12 = 64 px on a side at scale 1.
    const auto first = lf.getGlowImage (40, 1.0f);
    // e = 40, pad = 12, side = 64.
    EXPECT_EQ (first.getWidth(), 64);
    EXPECT_EQ (first.getHeight(), 64);
    EXPECT_EQ (lf.getGlowUseCounter(), 1);

    const auto& entry = lf.getGlowCacheEntry (0);
    EXPECT_EQ (entry.size, 40);
    EXPECT_FLOAT_EQ (entry.scale, 1.0f);
    EXPECT_EQ (entry.lastUse, 1);
    // 0xffff4a2b: hue 0.0244 -> 1/24, saturation 0.831 -> 13/16, brightness 1.
    EXPECT_EQ (entry.colourKey, expectedKey (1, 13, 16));

    const auto again = lf.getGlowImage (40, 1.0f);
    // Image equality compares the shared pixel object, so this fails on any re-render, even one
    // that gives identical pixels.
    EXPECT_TRUE (again == first); // same pixel data, not re-rendered
    EXPECT_EQ (lf.getGlowUseCounter(), 2);
    EXPECT_EQ (entry.lastUse, 2);

    // A slight accent change quantises to the same key: still a hit.
    lf.setAccent (juce::Colour (0xffff4c2bu), accentHi);
    EXPECT_TRUE (lf.getGlowImage (40, 1.0f) == first);
    EXPECT_EQ (lf.getGlowUseCounter(), 3);
}

TEST (GlassGlowCache, NewKeyOrScaleRerendersTheSameEntry)
{
    GlassLookAndFeel lf;
    const auto original = lf.getGlowImage (40, 1.0f);

    // A new key re-renders entry 0 in place, leaving entry 1 empty.
    lf.setAccent (juce::Colour (0xff7ed4e6u), juce::Colour (0xff9fdfecu));
    const auto recoloured = lf.getGlowImage (40, 1.0f);
    EXPECT_FALSE (recoloured == original);
    // 0xff7ed4e6: hue 0.529 -> 13/24, saturation 0.452 -> 7/16, brightness 0.902 -> 14/16.
    EXPECT_EQ (lf.getGlowCacheEntry (0).colourKey, expectedKey (13, 7, 14));
    EXPECT_FALSE (lf.getGlowCacheEntry (1).image.isValid());

    // Two displays of different scale alternate on one entry.
    juce::Image previous = recoloured;
    // Each scale change re-renders entry 0: 128, 64, 128 and 96 px wide. The counter ends at 2 + 4
    // = 6.
    for (const float scale : { 2.0f, 1.0f, 2.0f, 1.5f })
    {
        const auto img = lf.getGlowImage (40, scale);
        EXPECT_FALSE (img == previous) << scale;
        EXPECT_EQ (img.getWidth(), (int) std::ceil (64.0f * scale)) << scale;
        EXPECT_FLOAT_EQ (lf.getGlowCacheEntry (0).scale, scale);
        EXPECT_FALSE (lf.getGlowCacheEntry (1).image.isValid()) << scale;
        previous = img;
    }
    EXPECT_EQ (lf.getGlowUseCounter(), 6);
}

TEST (GlassGlowCache, SmallSizesRenderAnEightPixelBody)
{
    GlassLookAndFeel lf;
    struct Case { int size; float scale; int pixels; };
    // e = max (size, 8), pad = ceil (0.3 e), side = e + 2 pad, pixels = ceil (side * scale).
    const Case cases[] = { { 5, 1.0f, 14 }, { 0, 1.0f, 14 }, { 8, 2.0f, 28 }, { 37, 1.25f, 77 }, { 13, 1.0f, 21 } };

    for (const auto& c : cases)
    {
        // Size 5 gives e 8, pad ceil (2.4) = 3 and side 14. Size 37 gives pad 12, side 61 and 61 *
        // 1.25 = 76.25, rounded up to 77.
        const auto& img = lf.getGlowImage (c.size, c.scale);
        EXPECT_EQ (img.getWidth(), c.pixels) << c.size;
        EXPECT_EQ (img.getHeight(), c.pixels) << c.size;
    }
    // Sizes 5 and 0 give the same 14 px image but occupy separate entries, because each entry
    // stores the requested size.
    EXPECT_EQ (lf.getGlowCacheEntry (0).size, 5);
    EXPECT_EQ (lf.getGlowCacheEntry (1).size, 0);
}

TEST (GlassGlowCache, FullCacheReplacesTheLeastRecentlyUsedEntry)
{
    GlassLookAndFeel lf;
    for (int i = 0; i < GlassLookAndFeel::glowCacheSize; ++i)
        lf.getGlowImage (10 + i, 1.0f);
    for (int i = 0; i < GlassLookAndFeel::glowCacheSize; ++i)
        EXPECT_EQ (lf.getGlowCacheEntry (i).size, 10 + i);

    // After these two touches, size 11 in entry 1 has the oldest lastUse.
    lf.getGlowImage (10, 1.0f); // touch the oldest
    lf.getGlowImage (12, 1.0f);
    lf.getGlowImage (50, 1.0f); // replaces size 11, now the least recently used

    EXPECT_EQ (lf.getGlowCacheEntry (0).size, 10);
    EXPECT_EQ (lf.getGlowCacheEntry (1).size, 50);
    EXPECT_EQ (lf.getGlowCacheEntry (2).size, 12);
    // A replaced entry takes the current counter value as its lastUse.
    EXPECT_EQ (lf.getGlowCacheEntry (1).lastUse, lf.getGlowUseCounter());

    lf.getGlowImage (51, 1.0f); // then size 13
    // Entry 3 holds size 13, which is now the least recently used, so it is replaced next.
    EXPECT_EQ (lf.getGlowCacheEntry (3).size, 51);
}

TEST (GlassGlowCache, RepaintsOfAKnobBlitTheCachedImage)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    juce::Image blitted;

    for (int i = 1; i <= 3; ++i)
    {
        // Each repaint counts one glow use. From the second repaint on, the painter blits the same
        // image object.
        const auto r = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 120, 120, 0.3f, startAngle, endAngle, slider); });
        ASSERT_EQ ((int) r.ops.front().kind, (int) Kind::drawImage);
        if (i > 1)
        {
            EXPECT_TRUE (r.ops.front().image == blitted);
        }
        blitted = r.ops.front().image;
        EXPECT_EQ (lf.getGlowUseCounter(), i);
    }
    EXPECT_TRUE (blitted == lf.getGlowCacheEntry (0).image);

    // On a 2x display the same size is rendered at twice the pixels, drawn at the same logical size.
    const auto r = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 120, 120, 0.3f, startAngle, endAngle, slider); },
                           120, 120, 2.0f);
    // At 2x, the 105 px body image becomes 210 px.
    EXPECT_EQ (r.ops.front().image.getWidth(), 210);
    EXPECT_FLOAT_EQ (lf.getGlowCacheEntry (0).scale, 2.0f);
    EXPECT_TRUE (near (imageDestination (r.ops.front()), juce::Rectangle<float> (15, 15, 210, 210)));
}

TEST (GlassGlowCache, KnobImagePixels)
{
    GlassLookAndFeel lf;
    const auto& img = lf.getGlowImage (40, 1.0f);
    // side 64, centre 32, body radius 20 from 12 to 52.
    const auto top = palette::panelHi.brighter (0.1f), mid = palette::panelHi.darker (0.03f);
    // The body spans 12..52, so the pixel centre 32.5 sits at 20.5 / 40 = 0.5125, then / 0.52 =
    // 0.986 toward the 0.52 stop.
    EXPECT_TRUE (colourNear (img.getPixelAt (32, 32), lerp (top, mid, ((32.5f - 12.0f) / 40.0f) / 0.52f), 2));
    // The padding corners stay fully transparent.
    EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (63, 63).getAlpha(), 0);

    // Just below the body: only the drop shadow, black and translucent.
    const auto shadow = img.getPixelAt (32, 55);
    EXPECT_GT (shadow.getAlpha(), 0);
    EXPECT_LT (shadow.getAlpha(), 0x7a);
    EXPECT_EQ (shadow.getRed(), 0);
}
} // namespace
