/*
 * Tests the inspect card, which shows one published ess: its title, detail and caption texts, the
 * choice between a spectrum plot and a caption, the plot's mapping of frequency and level, and its
 * painting. makeEvent builds a PublishedEvent with fixed timing and measures and flat input and
 * output spectra. ShownCard sizes a card and shows that event, so each case changes only the
 * fields it tests. Painted images are checked by sampling pixels against the plot fill, the card
 * fill and the accent. A parameterised suite runs a real processor in three modes, clicks an ess
 * in an EssStrip and checks that the card shows it and stays frozen.
 */
#include "editor/EssStrip.h"
#include "editor/InspectCard.h"
#include "editor/Theme.h"
#include "support/StripTestSupport.h"

#include "processor/ParameterIds.h"
#include "tests/toolkit/GlassTestHelpers.h"
#include "tests/toolkit/MouseEvents.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace
{
using namespace wendrel;
using engine::EventSpectrum;
using engine::PublishedEvent;
using Kind = EventSpectrum::Kind;
using drovel3::glass::test::colourNear;
using drovel3::glass::test::over;

constexpr int cardWidth = 330; // the card at the editor's initial size
constexpr int cardHeight = 200;
// Expected background of the plot box; pixels that keep this colour prove no curve, grid line or
// fill was drawn there.
const juce::Colour plotFill { 0xff080a0du };
// Expected card body colour, sampled above the plot box.
const juce::Colour cardFill { 0xf20d1116u };
// NaN and infinity are fed in as levels, centroids and bin widths that the card must ignore.
const auto nan = std::numeric_limits<float>::quiet_NaN();
const auto inf = std::numeric_limits<float>::infinity();

// Every bin gets the same input and output level, so no peak stands out unless a case sets one.
PublishedEvent makeEvent (Kind kind, bool valid, float inputDb = -100.0f, float outputDb = -100.0f)
{
    PublishedEvent e;
    e.epoch = 3;
    e.index = 41;
    // Start 1.25 s, 4.34 dB, 0.826 and 6239.6 Hz give the title "ESS 1.25 s" and the detail "4.3
    // dB commanded   83% conf   6240 Hz" expected below.
    e.event.start = 1.25;
    e.event.end = 1.37;
    e.event.activeSeconds = 0.1;
    e.event.peakConfidence = 0.826f;
    e.event.peakReductionDb = 4.34f;
    e.event.centroidMeanHz = 6239.6f;
    e.event.centroidSpreadHz = 800.0f;
    e.spectrum.eventIndex = 41;
    // With 187.5 Hz bins, bin 2 is 375 Hz and bin 106 is 19875 Hz, the visible range 2..106 the
    // window test expects.
    e.spectrum.binHz = 187.5f;
    e.spectrum.kind = kind;
    e.spectrum.valid = valid;
    // The whole arrays are filled, so the bin count comes from the array type and not from here.
    std::fill (std::begin (e.spectrum.inputDb), std::end (e.spectrum.inputDb), inputDb);
    std::fill (std::begin (e.spectrum.outputDb), std::end (e.spectrum.outputDb), outputDb);
    return e;
}

struct ShownCard
{
    ui::InspectCard card;

    // The card is sized before it is shown, so makePlot and painting see the given size from the
    // start.
    explicit ShownCard (const PublishedEvent& e, bool readable = true, int w = cardWidth, int h = cardHeight)
    {
        card.setSize (w, h);
        card.showInspectCard (e, readable);
    }
};

// Largest excess of a pixel's blue channel over the plot's own fill, over a few columns.
int blueExcess (const juce::Image& image, int x0, int x1, int y)
{
    // Starting at -255 keeps a real negative excess when every column is darker than the fill;
    // with x0 > x1 the result stays -255.
    int most = -255;
    for (int x = x0; x <= x1; ++x)
        most = std::max (most, (int) image.getPixelAt (x, y).getBlue() - (int) plotFill.getBlue());
    return most;
}

//==============================================================================
TEST (InspectCard, TextsFollowTheEventTheSpectrumKindAndTheFeed)
{
    // Title suffix expected only when the card shows a spectrum.
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 LINKED MODEL");
    struct Case
    {
        const char* what;
        Kind kind;
        bool valid, readable;
        const char* caption;
        bool spectrum;
    };
    // Only a valid Measured spectrum of a readable event shows a plot; an unreadable event gets
    // the expired caption whatever its kind, and an invalid Measured falls back to the unavailable
    // caption.
    const Case cases[] = {
        { "measured", Kind::Measured, true, true, "Spectrum unavailable for this event", true },
        { "live mode", Kind::LiveMode, false, true, "Live spectrum was not measured", false },
        { "unlinked", Kind::Unlinked, false, true, "Unlinked channel spectra were not measured", false },
        { "no kind", Kind::None, false, true, "Spectrum unavailable for this event", false },
        { "measured for another event", Kind::Measured, false, true, "Spectrum unavailable for this event", false },
        { "expired measured", Kind::Measured, true, false, "This event has expired from the capture history", false },
        { "expired live", Kind::LiveMode, false, false, "This event has expired from the capture history", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShownCard shown (makeEvent (c.kind, c.valid), c.readable);
        EXPECT_EQ (shown.card.getCaption(), juce::String (c.caption));
        EXPECT_EQ (shown.card.showsSpectrum(), c.spectrum);
        EXPECT_EQ (shown.card.getTitleText(), c.spectrum ? "ESS 1.25 s" + dot : juce::String ("ESS 1.25 s"));
        // The detail text depends neither on the kind nor on readability.
        EXPECT_EQ (shown.card.getDetailText(), "4.3 dB commanded   83% conf   6240 Hz");
    }

    // The dot is U+00B7, sent as UTF-8.
    ShownCard measured (makeEvent (Kind::Measured, true));
    EXPECT_TRUE (measured.card.getTitleText().containsChar ((juce::juce_wchar) 0x00b7));
    EXPECT_STREQ (measured.card.getTitleText().toRawUTF8(), "ESS 1.25 s \xc2\xb7 LINKED MODEL");
}

TEST (InspectCard, NumbersAreRoundedForReading)
{
    struct Case
    {
        double start;
        float reduction, confidence, centroid;
        const char* title;
        const char* detail;
    };
    // 6239.6 against 6239.4 Hz and 65.987 s against 12.26 dB show rounding to nearest, not
    // truncation.
    const Case cases[] = {
        { 1.25, 4.34f, 0.826f, 6239.6f, "ESS 1.25 s", "4.3 dB commanded   83% conf   6240 Hz" },
        { 0.004, 0.0f, 0.0f, 0.0f, "ESS 0.00 s", "0.0 dB commanded   0% conf   0 Hz" },
        { 3.0, 6.0f, 1.0f, 6239.4f, "ESS 3.00 s", "6.0 dB commanded   100% conf   6239 Hz" },
        { 65.987, 12.26f, 0.5f, 375.0f, "ESS 65.99 s", "12.3 dB commanded   50% conf   375 Hz" },
    };

    for (const auto& c : cases)
    {
        // A live event without a spectrum, since only the texts are checked here.
        auto e = makeEvent (Kind::LiveMode, false);
        e.event.start = c.start;
        e.event.peakReductionDb = c.reduction;
        e.event.peakConfidence = c.confidence;
        e.event.centroidMeanHz = c.centroid;
        ShownCard shown (e);
        EXPECT_EQ (shown.card.getTitleText(), c.title);
        EXPECT_EQ (shown.card.getDetailText(), c.detail);
    }
}

TEST (InspectCard, WindowIs56DecibelsTallAndFollowsTheInputOverTheVisibleBins)
{
    struct Case
    {
        const char* what;
        float binHz;
        int peakBin;      // -1: none
        float peakDb;
        int first, last;  // last < first: no visible bin
        float top;
    };
    // The window top is the loudest finite input level over the visible bins, raised to at least
    // -85 dB, plus 4: -100 everywhere gives -81, and a -20 peak gives -16. Visible bins run from
    // the first at or above 375 Hz to the last at or below 20 kHz, capped at bin 128: 44.1 kHz
    // bins give 3..116, and 2.9 Hz bins put 375 Hz past bin 128, so none are visible.
    const Case cases[] = {
        { "-100 dB everywhere: the -85 dB floor", 187.5f, -1, 0.0f, 2, 106, -81.0f },
        { "a peak in view", 187.5f, 50, -20.0f, 2, 106, -16.0f },
        { "peak in the last visible bin", 187.5f, 106, -30.0f, 2, 106, -26.0f },
        { "peak below 375 Hz is ignored", 187.5f, 1, 0.0f, 2, 106, -81.0f },
        { "peak above 20 kHz is ignored", 187.5f, 107, 0.0f, 2, 106, -81.0f },
        { "NaN is ignored", 187.5f, 50, nan, 2, 106, -81.0f },
        { "infinity is ignored", 187.5f, 50, inf, 2, 106, -81.0f },
        { "44.1 kHz", 172.265625f, 3, -50.0f, 3, 116, -46.0f },
        { "192 kHz", 750.0f, 26, -40.0f, 1, 26, -36.0f },
        { "24 kHz reaches the last bin", 93.75f, 128, -40.0f, 4, 128, -36.0f },
        { "first bin is the last one", 2.93f, 128, -60.0f, 128, 128, -56.0f },
        { "375 Hz past the last bin", 2.9f, 128, -60.0f, 0, -1, -81.0f },
        { "1 Hz bins", 1.0f, 128, -60.0f, 0, -1, -81.0f },
        { "bins too narrow for an int", 1.0e-30f, 128, -60.0f, 0, -1, -81.0f },
        { "no bin width", 0.0f, 10, -60.0f, 0, -1, -81.0f },
        { "negative bin width", -187.5f, 10, -60.0f, 0, -1, -81.0f },
        { "NaN bin width", nan, 10, -60.0f, 0, -1, -81.0f },
        { "infinite bin width", inf, 0, -60.0f, 0, -1, -81.0f },
        { "20 kHz below the first bin", 30000.0f, 0, -60.0f, 0, -1, -81.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = makeEvent (Kind::Measured, true, -100.0f, -110.0f);
        e.spectrum.binHz = c.binHz;
        if (c.peakBin >= 0)
            e.spectrum.inputDb[c.peakBin] = c.peakDb;
        ShownCard shown (e);
        const auto plot = shown.card.makePlot();

        // hasBins is false when no bin is visible; first and last are only compared when it is
        // true.
        EXPECT_EQ (plot.hasBins(), c.last >= c.first);
        if (plot.hasBins())
        {
            EXPECT_EQ (plot.first, c.first);
            EXPECT_EQ (plot.last, c.last);
        }
        EXPECT_FLOAT_EQ (plot.topDb, c.top);
        EXPECT_FLOAT_EQ (plot.bottomDb, c.top - 56.0f);

        // Painting never reads outside the 129 bins (the sanitizers watch) and draws the plot.
        const auto image = test::paintAt (shown.card, 1.0f);
        // Row 63 lies inside the plot box, which starts at 60, and above any curve, which is at
        // least 4 dB under the top (about y 70.9), so plot fill there shows that the plot was
        // drawn.
        EXPECT_TRUE (colourNear (image.getPixelAt (cardWidth / 2, 63), plotFill, 2));
    }
}

TEST (InspectCard, PlotBoxAndAxesSitWhereTheCardSizeSays)
{
    ShownCard shown (makeEvent (Kind::Measured, true));
    const auto plot = shown.card.makePlot();
    // A 12 px inset on each side of the 330 px width leaves 306; the box starts at y 60 and is 128
    // tall at height 200.
    EXPECT_EQ (plot.box, juce::Rectangle<float> (12.0f, 60.0f, 306.0f, 128.0f));

    // Log mapping from 375 Hz at x 12 to 20 kHz at x 318.
    const auto logX = [] (double hz) { return (float) (12.0 + 306.0 * std::log (hz / 375.0) / std::log (20000.0 / 375.0)); };
    struct Case
    {
        float hz, x;
    };
    // 100 Hz and 96 kHz lie outside the range and clamp to the edges of the box.
    const Case cases[] = { { 375.0f, 12.0f }, { 20000.0f, 318.0f }, { 100.0f, 12.0f }, { 96000.0f, 318.0f },
                           { 1000.0f, logX (1000.0) }, { 5000.0f, logX (5000.0) }, { 10000.0f, logX (10000.0) } };
    for (const auto& c : cases)
        EXPECT_NEAR (plot.xForHz (c.hz), c.x, 1.0e-3f) << c.hz;

    // Bins map through bin × 187.5 Hz: bin 2 is 375 Hz and bin 106 is 19875 Hz.
    EXPECT_NEAR (plot.xForBin (2), logX (375.0), 1.0e-3f);
    EXPECT_NEAR (plot.xForBin (106), logX (19875.0), 1.0e-3f);

    // -81 dB at 2 px below P's top, -137 dB at 2 px above its bottom.
    EXPECT_FLOAT_EQ (plot.yForDb (-81.0f), 62.0f);
    EXPECT_FLOAT_EQ (plot.yForDb (-137.0f), 186.0f);
    // -109 dB is halfway down the 56 dB window, so it lands halfway between y 62 and 186.
    EXPECT_FLOAT_EQ (plot.yForDb (-109.0f), 124.0f);
    // Levels above the top or below the bottom clamp to the edges, and NaN goes to the bottom.
    EXPECT_FLOAT_EQ (plot.yForDb (0.0f), 62.0f);
    EXPECT_FLOAT_EQ (plot.yForDb (-200.0f), 186.0f);
    EXPECT_FLOAT_EQ (plot.yForDb (nan), 186.0f);

    // Small and empty cards keep non-negative boxes.
    struct Size
    {
        int w, h;
        juce::Rectangle<float> box;
    };
    // At 446 wide the box grows to 422; at 20 x 60 or 0 x 0 the width and height clamp to zero
    // instead of going negative.
    const Size sizes[] = { { 446, 200, { 12, 60, 422, 128 } }, { 20, 60, { 12, 60, 0, 0 } }, { 0, 0, { 12, 60, 0, 0 } } };
    for (const auto& s : sizes)
    {
        shown.card.setSize (s.w, s.h);
        EXPECT_EQ (shown.card.makePlot().box, s.box) << s.w << " x " << s.h;
        // Painting must still work at each of these sizes.
        test::paintAt (shown.card, 1.0f);
    }
}

TEST (InspectCard, PaintsTheCardTheRemovedEnergyAndBothCurves)
{
    // Window -16 .. -72 dB: input at -20 dB lies at y 70.9, output at -40 dB at y 115.1.
    ShownCard shown (makeEvent (Kind::Measured, true, -20.0f, -40.0f));
    const auto image = test::paintAt (shown.card, 1.0f);
    const int x = 150; // clear of the grid lines and the centroid marker

    EXPECT_TRUE (colourNear (image.getPixelAt (165, 50), cardFill, 2)) << "card body";
    EXPECT_TRUE (colourNear (image.getPixelAt (165, 0), drovel3::glass::palette::line, 2)) << "border";
    // The corner pixel stays transparent, so the card body has rounded corners.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (colourNear (image.getPixelAt (x, 66), plotFill, 2)) << "above the input";
    // Removed energy is the accent at alpha 82 over the plot fill; rows 75, 93 and 110 lie between
    // the input curve (70.9) and the output curve (115.1).
    const auto removed = over (plotFill, ui::theme::accent.withAlpha ((juce::uint8) 82));
    for (const int y : { 75, 93, 110 })
        EXPECT_TRUE (colourNear (image.getPixelAt (x, y), removed, 2)) << "removed energy at " << y;
    EXPECT_TRUE (colourNear (image.getPixelAt (x, 150), plotFill, 2)) << "below the output";
    // The output curve is bright, the input curve faint: brightness above and below 0.6.
    EXPECT_GT (image.getPixelAt (x, 115).getBrightness(), 0.6f) << "output curve";
    EXPECT_GT (image.getPixelAt (x, 70).getBlue(), plotFill.getBlue() + 10) << "input curve";
    EXPECT_LT (image.getPixelAt (x, 70).getBrightness(), 0.6f) << "the input curve is the faint one";

    // Frequency grid: a faint line at each of 1k, 5k and 10k, and nothing between.
    const auto plot = shown.card.makePlot();
    // 1k, 5k and 10k map to about x 87, 211 and 263, so columns 120..122 lie between lines and
    // must stay within 1 of the fill.
    for (const float hz : { 1000.0f, 5000.0f, 10000.0f })
    {
        const auto gx = (int) std::floor (plot.xForHz (hz));
        EXPECT_GE (blueExcess (image, gx - 1, gx + 1, 150), 4) << hz;
    }
    EXPECT_LE (blueExcess (image, 120, 122, 150), 1);

    // Output above input (a gain) removes nothing: no fill below the input curve.
    ShownCard gain (makeEvent (Kind::Measured, true, -40.0f, -20.0f));
    const auto gainImage = test::paintAt (gain.card, 1.0f);
    EXPECT_TRUE (colourNear (gainImage.getPixelAt (x, 93), plotFill, 2));
}

TEST (InspectCard, CentroidMarkerOnlyStrictlyInside375HzTo20kHz)
{
    struct Case
    {
        float hz;
        bool marker;
    };
    // Both edges are excluded while 376 and 19999 Hz are included; 200 Hz and NaN give no marker.
    const Case cases[] = { { 375.0f, false }, { 20000.0f, false }, { 376.0f, true }, { 19999.0f, true },
                           { 6239.6f, true }, { 200.0f, false }, { nan, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        auto e = makeEvent (Kind::Measured, true);
        e.event.centroidMeanHz = c.hz;
        ShownCard shown (e);
        EXPECT_EQ (shown.card.drawsCentroidMarker(), c.marker);
        const auto image = test::paintAt (shown.card, 1.0f);

        const auto plot = shown.card.makePlot();
        // NaN has no position, so the missing marker is checked at 375 Hz instead.
        const auto mx = (int) std::floor (plot.xForHz (std::isnan (c.hz) ? 375.0f : c.hz));
        // Sample columns are kept within 12..317, inside the plot box, because the edge
        // frequencies map onto its borders.
        const auto x0 = std::max (mx - 1, 12), x1 = std::min (mx + 1, 317);

        // Dashes of 3.5 px every 7 px from P.y + 4 = 64: rows 65 and 72 are inside
        // dashes, row 69 between them.
        if (c.marker)
        {
            EXPECT_GE (blueExcess (image, x0, x1, 65), 30);
            EXPECT_GE (blueExcess (image, x0, x1, 72), 30);
            EXPECT_LE (blueExcess (image, x0, x1, 69), 1);
        }
        else
        {
            EXPECT_LE (blueExcess (image, x0, x1, 65), 1);
        }
    }

    // The last dash starts below P.bottom - 4 = 184: 64 + 7k for k = 0..17, so the lowest is at 183.
    auto e = makeEvent (Kind::Measured, true);
    e.event.centroidMeanHz = 3000.0f;
    ShownCard shown (e);
    const auto image = test::paintAt (shown.card, 1.0f);
    const auto mx = (int) std::floor (shown.card.makePlot().xForHz (3000.0f));
    // 3000 Hz is well inside the range; row 184 falls in the dash that starts at 183, and row 187
    // must be empty.
    EXPECT_GE (blueExcess (image, mx - 1, mx + 1, 184), 40);
    EXPECT_LE (blueExcess (image, mx - 1, mx + 1, 187), 1);
}

TEST (InspectCard, CaptionReplacesThePlotWhenThereAreNoSpectra)
{
    ShownCard shown (makeEvent (Kind::LiveMode, false, -20.0f, -40.0f));
    const auto image = test::paintAt (shown.card, 1.0f);

    // No removed energy and no curves, only text in the middle of the plot box.
    EXPECT_TRUE (colourNear (image.getPixelAt (150, 93), plotFill, 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (150, 115), plotFill, 2));
    // Any pixel brighter than 0.15 in rows 118..129 across the middle columns counts as caption
    // text.
    bool ink = false;
    for (int y = 118; y < 130 && ! ink; ++y)
        for (int x = 60; x < 270 && ! ink; ++x)
            ink = image.getPixelAt (x, y).getBrightness() > 0.15f;
    EXPECT_TRUE (ink);
}

TEST (InspectCard, HiddenUntilShownAndAnyClickAsksToHideIt)
{
    juce::Component parent;
    parent.setSize (600, 400);
    ui::InspectCard card;
    juce::Component later;
    parent.addChildComponent (card);
    parent.addAndMakeVisible (later);
    // Before any show the card is hidden and holds an empty spectrum: event index -1, kind None
    // and start 0.
    EXPECT_FALSE (card.isVisible());
    EXPECT_FALSE (card.showsSpectrum());
    EXPECT_EQ (card.getSpectrum().eventIndex, -1);
    EXPECT_EQ (card.getSpectrum().kind, Kind::None);
    EXPECT_EQ (card.getEvent().start, 0.0);

    card.showInspectCard (makeEvent (Kind::Measured, true), true);
    EXPECT_TRUE (card.isVisible());
    // Showing brings the card in front of the sibling that was added after it.
    EXPECT_EQ (parent.getIndexOfChildComponent (&card), parent.getNumChildComponents() - 1) << "in front";
    EXPECT_FALSE (card.hasKeyboardFocus (true));

    int clicks = 0;
    // The handler hides the card, and each turn of the loop shows it again, so each button is
    // tried on a visible card.
    card.onClick = [&] { ++clicks; card.setVisible (false); };
    // Left, right and middle buttons each fire onClick once, three in all.
    for (const int mods : { feeltest::left, feeltest::right, (int) juce::ModifierKeys::middleButtonModifier })
    {
        card.setVisible (true);
        card.mouseDown (feeltest::mouseAt (card, { 20.0f, 20.0f }, mods));
    }
    EXPECT_EQ (clicks, 3);
    EXPECT_FALSE (card.isVisible());
    EXPECT_TRUE (card.showsSpectrum()) << "hidden, it keeps what it showed";

    // With onClick cleared, a mouse down must still be handled without calling anything.
    card.onClick = nullptr;
    card.mouseDown (feeltest::mouseAt (card, { 20.0f, 20.0f }, feeltest::left));
}

TEST (InspectCard, AClickHandlerMayDeleteTheCard)
{
    auto card = std::make_unique<ui::InspectCard>();
    card->setSize (cardWidth, cardHeight);
    card->showInspectCard (makeEvent (Kind::Measured, true), true);
    // The handler destroys the card inside its own mouseDown, so mouseDown must not touch the card
    // after onClick returns.
    card->onClick = [&card] { card.reset(); };
    card->mouseDown (feeltest::mouseAt (*card, { 20.0f, 20.0f }, feeltest::left));
    EXPECT_EQ (card, nullptr);
}

//==============================================================================
// A real processor in each mode, an ess clicked in the strip and shown on the card.
struct ModeCase
{
    const char* name;
    // Latency mode 0 with link 100 gives a measured spectrum, latency mode 1 gives live mode, and
    // link 50 gives unlinked channels.
    float latencyMode, channelLink;
    const char* caption;
    bool spectrum;
};

class InspectCardFromStrip : public ::testing::TestWithParam<ModeCase> {};

TEST_P (InspectCardFromStrip, ShowsTheClickedEssFrozen)
{
    const auto& mode = GetParam();
    test::SpeechPlayer player;
    player.prepare();
    player.set (params::ids::latencyMode, mode.latencyMode);
    player.set (params::ids::channelLink, mode.channelLink);
    player.playSpeech();

    ui::EssStrip strip (player.processor);
    strip.setSize (1100, 68);
    ui::InspectCard card;
    card.setSize (cardWidth, cardHeight);
    // Strip clicks show the card directly, with the event and its readability.
    strip.onEventClicked = [&card] (PublishedEvent e, bool readable) { card.showInspectCard (e, readable); };
    strip.updateFromProcessor();
    test::paintAt (strip, 1.0f);
    // The strip is painted before its hits are read, and at least three hits are needed to click
    // the second one.
    ASSERT_GE (strip.getHits().size(), 3);

    const auto hit = strip.getHits()[1];
    // A left mouse down at the centre of the second hit's bar makes the strip report that event.
    strip.mouseDown (feeltest::mouseAt (strip, hit.bar.getCentre(), feeltest::left));
    ASSERT_TRUE (card.isVisible());
    EXPECT_EQ (card.getCaption(), juce::String (mode.caption));
    EXPECT_EQ (card.showsSpectrum(), mode.spectrum);
    EXPECT_EQ (card.getEvent().start, hit.event.event.start);
    EXPECT_EQ (card.getEvent().peakReductionDb, hit.event.event.peakReductionDb);
    // The LINKED MODEL suffix appears exactly when a spectrum is shown.
    EXPECT_EQ (card.getTitleText().contains ("LINKED MODEL"), mode.spectrum);

    const auto one = test::paintAt (card, 1.0f);
    const auto two = test::paintAt (card, 2.0f);
    EXPECT_TRUE (test::savePicture (one, juce::String ("inspect-card-") + mode.name + "@1x.png"));
    EXPECT_TRUE (test::savePicture (two, juce::String ("inspect-card-") + mode.name + "@2x.png"));

    if (mode.spectrum)
    {
        // The measured spectrum of a real ess: its removed energy shows in the plot.
        const auto removed = ui::theme::accent.withAlpha ((juce::uint8) 82);
        int filled = 0;
        for (int y = 62; y < 186; ++y)
            for (int x = 14; x < 316; ++x)
                filled += colourNear (one.getPixelAt (x, y), over (plotFill, removed), 3) ? 1 : 0;
        // More than 20 pixels inside the plot carry the removed-energy colour within 3, so a real
        // ess removed energy.
        EXPECT_GT (filled, 20);
    }

    // Frozen: more audio and a new epoch change nothing on the card.
    player.playSpeech (8);
    player.prepare();
    const auto after = test::paintAt (card, 1.0f);
    for (int y = 0; y < cardHeight; y += 3)
        for (int x = 0; x < cardWidth; x += 3)
            ASSERT_EQ (after.getPixelAt (x, y), one.getPixelAt (x, y)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P (Modes, InspectCardFromStrip,
    ::testing::Values (
        ModeCase { "spectrum", 0.0f, 100.0f, "Spectrum unavailable for this event", true },
        ModeCase { "live", 1.0f, 100.0f, "Live spectrum was not measured", false },
        ModeCase { "unlinked", 0.0f, 50.0f, "Unlinked channel spectra were not measured", false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (InspectCard, PicturesOfTheOtherCaptions)
{
    struct Case
    {
        const char* name;
        Kind kind;
        bool readable;
    };
    // The two captions the mode suite does not reach: no kind, and an expired measured event.
    const Case cases[] = { { "unavailable", Kind::None, true }, { "expired", Kind::Measured, false } };
    for (const auto& c : cases)
    {
        ShownCard shown (makeEvent (c.kind, false), c.readable);
        EXPECT_TRUE (test::savePicture (test::paintAt (shown.card, 1.0f), juce::String ("inspect-card-") + c.name + "@1x.png"));
        EXPECT_TRUE (test::savePicture (test::paintAt (shown.card, 2.0f), juce::String ("inspect-card-") + c.name + "@2x.png"));
    }
}
} // namespace
