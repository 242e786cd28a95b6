// What the analyser paints: the order and colours of its steps, chosen pixels
// at 1x and 2x, the grid cache at the device pixel scale, and the empty plot.
#include "tests/editor/support/AnalyzerTestSupport.h"
#include "tests/toolkit/RecordingContext.h"

#include "editor/Theme.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using analysertest::Rig;
using analysertest::binSine;
using analysertest::channelDistance;
using analysertest::push;
using drovel3::glass::test::RecordingContext;
using namespace wendrel::ui;

// The analyser's own paint (no children) into an image at a pixel scale.
juce::Image paintOwn (EssAnalyzer& a, float scale = 1.0f)
{
    // The image is the component size times the scale, rounded and cleared. The transform makes
    // the analyser paint in points, as it would at that device pixel scale.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) a.getWidth() * scale),
                       juce::roundToInt ((float) a.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    a.paint (g);
    return image;
}

std::vector<juce::uint32> fillColours (EssAnalyzer& a, float scale = 1.0f)
{
    // Each fill is recorded instead of rasterised. Image draws, such as the grid cache, are logged
    // as 0, so the list holds solid colours in paint order.
    juce::Image image (juce::Image::ARGB, (int) ((float) a.getWidth() * scale), (int) ((float) a.getHeight() * scale), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        a.paint (g);
    }
    std::vector<juce::uint32> colours;
    for (const auto& op : context.fills())
        colours.push_back (op.kind == RecordingContext::Kind::drawImage ? 0u : op.fill.colour.getARGB());
    return colours;
}

juce::Colour background (int y, int h = analysertest::height)
{
    // The background is a vertical gradient from plotShade to plotDeep, sampled at the row's
    // centre.
    return theme::plotShade.interpolatedWith (theme::plotDeep, ((float) y + 0.5f) / (float) h);
}

void settleRide (Rig& r, float thresholdDb)
{
    r.processor.liveThresholdDb.store (thresholdDb);
    // Sixty updates after storing the threshold give the ride level time to settle before
    // painting.
    for (int i = 0; i < 60; ++i)
        r.analyser->updateFromProcessor();
}

// Plays speech until the engine publishes an ess; the analyser then sees it at `clock`.
void publishAnEss (Rig& r, double& clock)
{
    const auto& speech = wendrel::test::makeSyntheticSpeech (48000.0, 7);
    analysertest::SpeechPlayer player (r.processor, speech);
    r.analyser->setClock ([&clock] { return clock; });
    std::uint64_t epoch = 0, count = 0;
    // The speech plays in quarter-second steps, updating the analyser after each, until the feed
    // header reports an event or 8 s pass. The last update lets the analyser record the event at
    // the given clock time.
    for (double t = 0.25; count == 0 && t < 8.0; t += 0.25)
    {
        player.playTo (t, [&r] { r.analyser->updateFromProcessor(); });
        r.processor.engine.feed.readHeader (epoch, count);
    }
    ASSERT_GT (count, 0u);
    r.analyser->updateFromProcessor();
}

TEST (EssAnalyzerPaint, StepsInOrderWithTheirExactColours)
{
    Rig r;
    double clock = 1000.0;
    // Input louder than output everywhere: one removed-energy run across the plot.
    r.analyser->setClock ([&clock] { return clock; });
    // The RIDE line is shown, and noise at 0.5 in against 0.01 out makes the input exceed the
    // output across the whole plot.
    settleRide (r, -30.0f);
    push (r.processor.inputFifo, wendrel::test::makeWhiteNoise (4096, 3, 0.5f));
    push (r.processor.outputFifo, wendrel::test::makeWhiteNoise (4096, 4, 0.01f));
    r.analyser->updateFromProcessor();
    // Hovering the body lights both handles.
    r.analyser->mouseMove (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 200.0f }, 0));

    const auto accentSoftGlow = theme::accentSoft.withAlpha (0.28f).getARGB();
    // The grid cache comes first, then the band pane, curves, edges, RIDE line and handles. No
    // flash fill appears, because no event was published.
    const std::vector<juce::uint32> withoutFlash {
        0u,                       // grid cache
        0x0b7ed4e6u,              // band pane
        0x335a6570u, 0x8c5a6570u, // input fill and line
        0x617ed4e6u, 0x997ed4e6u, // removed energy and its outline
        0x29e6fbffu, 0xffe6fbffu, // output glow and line
        0x6b7ed4e6u, 0x6b7ed4e6u, // band edges
        accentSoftGlow, 0xff78c9dau, // RIDE glow and line
        0xff7ed4e6u, 0xff7ed4e6u, // both handles active over the body
    };
    EXPECT_EQ (fillColours (*r.analyser), withoutFlash);

    // Mouse away: idle handles.
    r.analyser->mouseExit (feeltest::mouseAt (*r.analyser, { -1.0f, 0.0f }, 0));
    auto idle = withoutFlash;
    // Only the two handle fills change, to the colour the band edges use.
    idle[12] = idle[13] = 0x6b7ed4e6u;
    EXPECT_EQ (fillColours (*r.analyser), idle);
}

TEST (EssAnalyzerPaint, GridBandPaneAndBackgroundPixels)
{
    Rig r;
    r.setBand (4500, 10000);
    const auto image = paintOwn (*r.analyser);
    // x 760 lies left of the 4500 Hz edge, near x 830, and x 900 lies inside the band.
    const int y = 100;

    // Outside the band: the background gradient.
    EXPECT_LE (channelDistance (image.getPixelAt (760, y), background (y)), 1);
    // Inside the band: the pane's haze over it.
    EXPECT_LE (channelDistance (image.getPixelAt (900, y), background (y).overlaidWith (theme::accentHaze)), 1);
    EXPECT_NE (image.getPixelAt (900, y), image.getPixelAt (760, y));

    // 0 dB line at y 25.375: row 25 is 7/8 covered at 1x.
    EXPECT_LE (channelDistance (image.getPixelAt (300, 25), background (25).interpolatedWith (theme::gridZeroLine, 0.875f)), 2);
    // -12 dB line at y 76.125: row 76 is 5/8 covered, in the plain grid colour.
    EXPECT_LE (channelDistance (image.getPixelAt (300, 76), background (76).interpolatedWith (theme::gridLine, 0.625f)), 2);

    // At 2x the cache is drawn at device pixels: the line (49.75 .. 51.75) covers row 50 whole.
    const auto twice = paintOwn (*r.analyser, 2.0f);
    EXPECT_LE (channelDistance (twice.getPixelAt (600, 50), theme::gridZeroLine), 1);
    EXPECT_LE (channelDistance (twice.getPixelAt (600, 51), background (25).interpolatedWith (theme::gridZeroLine, 0.75f)), 2);
    // Device row 53 is clear of the line, so only the background shows.
    EXPECT_LE (channelDistance (twice.getPixelAt (600, 53), background (26)), 1);
}

TEST (EssAnalyzerPaint, GridCacheIsMadeAtTheDevicePixelScaleAndReused)
{
    Rig r;
    const auto cacheOf = [&r] (float scale)
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        RecordingContext context (image);
        {
            juce::Graphics g (context);
            g.addTransform (juce::AffineTransform::scale (scale));
            r.analyser->paint (g);
        }
        const auto op = context.fills().front();
        EXPECT_EQ (op.kind, RecordingContext::Kind::drawImage);
        return op.image;
    };

    const auto first = cacheOf (2.0f);
    // At scale 2 the opaque RGB cache is 2200 × 848 for the 1100 × 424 analyser.
    EXPECT_EQ (first.getWidth(), 2200);
    EXPECT_EQ (first.getHeight(), 848);
    EXPECT_EQ (first.getFormat(), juce::Image::RGB);
    EXPECT_TRUE (cacheOf (2.0f) == first) << "same size and scale: the cache is reused";

    // At scale 1.5 the cache is 1650 × 636, a new image rather than the one from scale 2.
    const auto odd = cacheOf (1.5f);
    EXPECT_EQ (odd.getWidth(), 1650);
    EXPECT_EQ (odd.getHeight(), 636);
    EXPECT_FALSE (odd == first);

    EXPECT_EQ (cacheOf (0.5f).getWidth(), 1100) << "never below one pixel per point";

    r.analyser->setSize (881, 541);
    const auto resized = cacheOf (1.25f);
    EXPECT_EQ (resized.getWidth(), 1102); // ceil (881 * 1.25)
    EXPECT_EQ (resized.getHeight(), 677); // ceil (541 * 1.25)
}

TEST (EssAnalyzerPaint, CurvesFillAndRemovedEnergy)
{
    // Same noise on both sides: the input fill shows, nothing is removed.
    {
        Rig r;
        const auto noise = wendrel::test::makeWhiteNoise (4096, 3, 0.3f);
        push (r.processor.inputFifo, noise);
        push (r.processor.outputFifo, noise);
        r.analyser->updateFromProcessor();
        const auto& in = r.analyser->getInputLevels();
        const int x = 300; // between bands 67 and 68, below the band pane
        // The larger y is the lower end of the curve segment between the two bands, so 15 px below
        // it lies inside the input fill.
        const auto curveY = std::max (r.analyser->dbToY (in[67]), r.analyser->dbToY (in[68]));
        const auto y = static_cast<int> (curveY) + 15;
        const auto image = paintOwn (*r.analyser);
        EXPECT_LE (channelDistance (image.getPixelAt (x, y), background (y).overlaidWith (juce::Colour (0x335a6570u))), 2);
    }

    // Loud input over a quiet output, up to 20 kHz: the run closes at the right edge.
    {
        Rig r;
        push (r.processor.inputFifo, wendrel::test::makeWhiteNoise (4096, 3, 0.3f));
        push (r.processor.outputFifo, wendrel::test::makeWhiteNoise (4096, 4, 0.003f));
        r.analyser->updateFromProcessor();
        const auto& in = r.analyser->getInputLevels();
        const auto& out = r.analyser->getOutputLevels();
        const auto image = paintOwn (*r.analyser);
        const auto expected = [] (int y)
        {
            return background (y).overlaidWith (juce::Colour (0x335a6570u)).overlaidWith (juce::Colour (0x617ed4e6u));
        };
        for (const auto band : { 67, 120, 236 })
        {
            // Band b sits at 24 × (20000/24)^(b/239) Hz, so band 239 lands on 20 kHz. One pixel
            // right of that x falls inside the segment towards band b + 1.
            const auto x = static_cast<int> (r.xOf (24.0 * std::pow (20000.0 / 24.0, band / 239.0))) + 1;
            const auto top = std::max (r.analyser->dbToY (in[(size_t) band]), r.analyser->dbToY (in[(size_t) band + 1]));
            const auto bottom = std::min (r.analyser->dbToY (out[(size_t) band]), r.analyser->dbToY (out[(size_t) band + 1]));
            // The gap between input and output must exceed 20 px, so the midpoint is well clear of
            // both outlines.
            ASSERT_GT (bottom - top, 20.0f);
            const auto y = static_cast<int> ((top + bottom) / 2.0f);
            EXPECT_LE (channelDistance (image.getPixelAt (x, y), expected (y)), 3) << band;
        }

        // The region path spans the plot and comes back along the output curve.
        juce::Image scratch (juce::Image::ARGB, 1100, 424, true);
        RecordingContext context (scratch);
        {
            juce::Graphics g (context);
            r.analyser->paint (g);
        }
        bool found = false;
        for (const auto& op : context.fills())
        {
            if (op.fill.colour.getARGB() != 0x617ed4e6u)
                continue;
            found = true;
            const auto bounds = op.path.getBounds();
            // The removed-energy path runs from x 0 to the plot's right end at 1066, and its
            // lowest point is the lowest output level.
            EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
            EXPECT_NEAR (bounds.getRight(), 1066.0f, 0.01f);
            EXPECT_NEAR (bounds.getBottom(), r.analyser->dbToY (*std::min_element (out.begin(), out.end())), 0.01f);
        }
        EXPECT_TRUE (found);
    }
}

TEST (EssAnalyzerPaint, OutputLineAtTwoTimes)
{
    Rig r;
    // Both curves rest on the floor: the output line lies on y = plotH, 3.2 device pixels thick.
    const auto image = paintOwn (*r.analyser, 2.0f);
    // The 3.2 device-pixel line covers device rows 811 and 812 whole.
    EXPECT_LE (channelDistance (image.getPixelAt (600, 811), theme::accentPale), 1);
    EXPECT_LE (channelDistance (image.getPixelAt (600, 812), theme::accentPale), 1);
}

struct RideCase
{
    float thresholdDb;
    bool visible;
};

TEST (EssAnalyzerPaint, RideLineShowsOnlyInsideItsRangeAndAwayFromThePlotEdges)
{
    // Visible thresholds put the line inside the plot. −52.5 lands within 4 px of the bottom and
    // is hidden, as are values past the range at either end.
    const RideCase cases[] = {
        { -30.0f, true }, { -50.0f, true }, { 5.5f, true },
        { -52.5f, false }, // y within 4 px of the plot bottom
        { -85.0f, false }, { 6.3f, false }, { 20.0f, false },
    };
    Rig reference;
    reference.setBand (4500, 10000);
    const auto plain = paintOwn (*reference.analyser, 2.0f);

    for (const auto& c : cases)
    {
        Rig r;
        r.setBand (4500, 10000);
        settleRide (r, c.thresholdDb);
        const auto ride = r.analyser->getRideLevelDb();
        // The line is drawn at the ride level minus 38 dB.
        const auto y = r.analyser->dbToY (ride - 38.0f);
        const auto image = paintOwn (*r.analyser, 2.0f);
        const auto row = static_cast<int> (std::floor (2.0f * y));
        const auto x = 2 * 920;
        if (c.visible)
        {
            EXPECT_LE (channelDistance (image.getPixelAt (x, row), theme::accentSoft), 2) << c.thresholdDb;
            EXPECT_EQ (image.getPixelAt (2 * 700, row), plain.getPixelAt (2 * 700, row)) << "only across the band";
        }
        else
        {
            // When the line is hidden, the rows from 30 above to 8 below its would-be row must
            // match the plain paint.
            for (int dy = -30; dy <= 8; ++dy)
            {
                if (row + dy >= 0 && row + dy < 848)
                {
                    ASSERT_EQ (image.getPixelAt (x, row + dy), plain.getPixelAt (x, row + dy)) << c.thresholdDb << " " << dy;
                }
            }
        }
    }
}

TEST (EssAnalyzerPaint, FlashFadesOverSixTenthsOfASecond)
{
    Rig r;
    double clock = 1000.0;
    publishAnEss (r, clock);
    // The event time is the clock reading at the moment the analyser saw the event.
    ASSERT_DOUBLE_EQ (r.analyser->getLastEventTime(), 1000.0);

    clock = 1001.0;
    // At age 1 s the flash has faded, so this paint is the reference without it.
    const auto after = paintOwn (*r.analyser);
    const auto x = static_cast<int> (r.xOf (7000));
    for (const auto age : { 0.0, 0.3, 0.5 })
    {
        clock = 1000.0 + age;
        const auto image = paintOwn (*r.analyser);
        // The flash alpha is 0.55 × k² with k = 1 − age/0.6: at 0.3 s, k = 0.5 and the alpha is
        // 0.1375.
        const auto k = static_cast<float> (1.0 - age / 0.6);
        for (const auto y : { 403, 404 })
            EXPECT_LE (channelDistance (image.getPixelAt (x, y),
                                        after.getPixelAt (x, y).overlaidWith (theme::accent.withAlpha (0.55f * k * k))), 1)
                << age << " " << y;
        EXPECT_EQ (image.getPixelAt (x, 401), after.getPixelAt (x, 401)) << "two pixels high";
        EXPECT_EQ (image.getPixelAt (static_cast<int> (r.xOf (3000)), 404), after.getPixelAt (static_cast<int> (r.xOf (3000)), 404))
            << "only across the band";
    }
    // The clock stays at age 0.5, where the flash still shows.
    EXPECT_NE (paintOwn (*r.analyser).getPixelAt (x, 404), after.getPixelAt (x, 404));
}

TEST (EssAnalyzerPaint, HandlesAndValueLabels)
{
    Rig r;
    r.setBand (4500, 10000);
    const auto xLo = r.xOf (4500), xHi = r.xOf (10000);
    const auto idle = paintOwn (*r.analyser);

    // Idle handles: the wash over what lies beneath.
    const auto lx = static_cast<int> (xLo) - 1;
    // An idle handle is accentWash laid over the pixels beneath, sampled three pixels to its left.
    EXPECT_LE (channelDistance (idle.getPixelAt (lx, 12), idle.getPixelAt (lx - 3, 12).overlaidWith (theme::accentWash)), 2);

    // Hovering the body lights both handles and prints both values.
    r.analyser->mouseMove (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 200.0f }, 0));
    const auto hovered = paintOwn (*r.analyser);
    EXPECT_EQ (hovered.getPixelAt (lx, 12), theme::accent);
    EXPECT_EQ (hovered.getPixelAt (static_cast<int> (xHi), 12), theme::accent);

    // The labels are exactly "4.5k" and "10.0k" in the label font, centred over each edge.
    auto expected = idle.createCopy();
    {
        juce::Graphics g (expected);
        g.setColour (drovel3::glass::palette::textBright);
        g.setFont (drovel3::glass::makeFont (10.5f, true));
        g.drawText ("4.5k", juce::Rectangle<float> (xLo - 30.0f, 22.0f, 60.0f, 14.0f), juce::Justification::centred, false);
        g.drawText ("10.0k", juce::Rectangle<float> (xHi - 30.0f, 22.0f, 60.0f, 14.0f), juce::Justification::centred, false);
    }
    int bright = 0;
    for (int y = 22; y < 36; ++y)
        for (int x = static_cast<int> (xLo) - 30; x < static_cast<int> (xHi) + 30; ++x)
        {
            ASSERT_LE (channelDistance (hovered.getPixelAt (x, y), expected.getPixelAt (x, y)), 1) << x << ", " << y;
            bright += hovered.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        }
    // Bright pixels must exist, so the match cannot pass on two images with no text.
    EXPECT_GT (bright, 10);

    // Hovering one edge lights only that handle and its label.
    r.analyser->mouseMove (feeltest::mouseAt (*r.analyser, { xHi, 200.0f }, 0));
    const auto highOnly = paintOwn (*r.analyser);
    EXPECT_EQ (highOnly.getPixelAt (static_cast<int> (xHi), 12), theme::accent);
    EXPECT_EQ (highOnly.getPixelAt (lx, 12), idle.getPixelAt (lx, 12));
    for (int x = static_cast<int> (xLo) - 30; x < static_cast<int> (xLo) + 30; ++x)
        ASSERT_EQ (highOnly.getPixelAt (x, 30), idle.getPixelAt (x, 30));

    // While the value boxes are shown, the labels give way to them.
    r.analyser->mouseDown (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 200.0f }, feeltest::left));
    ASSERT_TRUE (r.analyser->areValueEntriesShown());
    const auto pressed = paintOwn (*r.analyser);
    EXPECT_EQ (pressed.getPixelAt (lx, 12), theme::accent) << "dragging the body keeps the handles lit";
    for (int y = 22; y < 36; ++y)
        for (int x = static_cast<int> (xLo) - 30; x < static_cast<int> (xLo) + 30; ++x)
            ASSERT_EQ (pressed.getPixelAt (x, y), idle.getPixelAt (x, y));
}

TEST (EssAnalyzerPaint, EdgeLabelText)
{
    // Below 1000 Hz the label is whole Hz, truncated (999.9 → 999). From 1000 up it is kHz with
    // one decimal, rounded (12345 → 12.3k, 19999 → 20.0k).
    const std::pair<double, const char*> cases[] = {
        { 4500.0, "4.5k" }, { 10000.0, "10.0k" }, { 999.9, "999" }, { 1000.0, "1.0k" },
        { 12345.0, "12.3k" }, { 19999.0, "20.0k" }, { 2000.0, "2.0k" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (EssAnalyzer::edgeLabelText (hz), text) << hz;
}

TEST (EssAnalyzerPaint, PlotSmallerThanItsMarginsDrawsNoCurves)
{
    struct Size { int w, h; };
    // A width of 33 is less than the 34 px horizontal margin, and heights of 17 and 10 leave no
    // plot height. Loud and quiet inputs must therefore paint identically.
    for (const auto size : { Size { 33, 120 }, Size { 300, 17 }, Size { 20, 10 } })
    {
        Rig quiet (size.w, size.h);
        Rig loud (size.w, size.h);
        push (loud.processor.inputFifo, wendrel::test::makeWhiteNoise (4096, 3, 0.5f));
        push (loud.processor.outputFifo, wendrel::test::makeWhiteNoise (4096, 4, 0.01f));
        loud.analyser->updateFromProcessor();
        // The loud rig must really hold a level above −60 dB, or the comparison would prove
        // nothing.
        ASSERT_GT (loud.analyser->getInputLevels()[100], -60.0f);

        const auto a = paintOwn (*quiet.analyser);
        const auto b = paintOwn (*loud.analyser);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x)
                ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << size.w << "x" << size.h << " at " << x << ", " << y;
    }

    // The labels still draw: the level labels in the right margin.
    Rig narrow (33, 120);
    const auto image = paintOwn (*narrow.analyser);
    int marks = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 33; ++x)
            marks += channelDistance (image.getPixelAt (x, y), background (y, 120)) > 12 ? 1 : 0;
    EXPECT_GT (marks, 5);
}
} // namespace
