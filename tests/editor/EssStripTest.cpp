/*
 * Tests of the ess strip, a timeline that draws each published ess as a bar scrolling left at 90
 * px per second. Each test builds a processor through a SpeechPlayer, fills its event feed by
 * playing speech or by writing events with a FeedWriter, then builds a strip on that processor.
 * The strip is sized, polled with updateFromProcessor and painted before its hits are read. Bar
 * positions, hit rectangles and pixel colours are checked against values recomputed here by
 * expectedBar, background and bodyColour. Clicks go through mouseDown to onEventClicked, whose
 * event copy and flag are checked.
 */
#include "editor/EssStrip.h"
#include "editor/InspectCard.h"
#include "editor/Theme.h"
#include "support/StripTestSupport.h"

#include "processor/ParameterIds.h"
#include "toolkit/GlassPalette.h"
#include "tests/engine/SyntheticSpeech.h"
#include "tests/toolkit/GlassTestHelpers.h"
#include "tests/toolkit/MouseEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace
{
using namespace wendrel;
using engine::PublishedEvent;
using drovel3::glass::test::colourNear;
using drovel3::glass::test::over;
using drovel3::glass::test::lerp;

// The width the strip has at the editor's first size; picture and hit tests use it unless a case
// passes its own width.
constexpr int stripWidth = 1100;  // the strip at the editor's initial size
// With this height the bar area is 68 - 12 = 56 px, a number the live-bar cases use directly.
constexpr int stripHeight = 68;

// Lays the strip out, reads the processor once and paints it at 1x, as the
// editor's first frame does; returns the picture.
juce::Image layOutAndPaint (ui::EssStrip& strip, int width = stripWidth, int height = stripHeight)
{
    // The size has to be set before the poll and the paint, because bar x positions are measured
    // from the right edge and heights from the height.
    strip.setSize (width, height);
    // The return value is ignored here; a fresh strip is painted whether or not the poll reports a
    // change.
    strip.updateFromProcessor();
    return test::paintAt (strip, 1.0f);
}

// Where a bar should be, worked out from the event and the strip's rules.
struct ExpectedBar
{
    // Bar geometry in strip pixels: xStart and xEnd are the event's start and end times mapped to
    // x, width is the drawn width after its minimum, top is the bar's upper edge, and brightness
    // is the clamped confidence.
    float xStart, xEnd, width, height, top, brightness;
    // The clickable area: the drawn bar grown by 3 px on the left and right and by 4 px at the top
    // and bottom.
    juce::Rectangle<float> hit;
};

// Example: width 1100, height 68, range 6 dB, an ess ending 1 s before the playhead with 3 dB
// reduction gives xEnd = 1086 - 90 = 996, height 56 * 0.5 = 28 px and top 56 + 6 - 28 = 34.
ExpectedBar expectedBar (const engine::EventRecord& e, double playhead, int w, int h, float rangeDb)
{
    // Time maps to x at 90 px per second, with the playhead 14 px in from the right edge.
    const auto x = [&] (double t) { return (float) ((w - 14.0) - (playhead - t) * 90.0); };
    // The bar area leaves 6 px above and 6 px below; a strip shorter than 12 px gets an area of
    // zero, not a negative one.
    const auto area = std::max ((float) h - 12.0f, 0.0f);
    // A range under 1 dB counts as 1 dB, so a zero range never divides by zero.
    const auto range = std::max (rangeDb, 1.0f);
    ExpectedBar b {};
    b.xStart = x (e.start);
    b.xEnd = x (e.end);
    // An ess that is too short still draws 2.5 px wide; 10 ms is only 0.9 px at 90 px/s.
    b.width = std::max (b.xEnd - b.xStart, 2.5f);
    // Height is the reduction as a fraction of the range, held between 8 % and the whole area, and
    // never under 3 px even when the area is zero.
    b.height = std::max (area * std::clamp (e.peakReductionDb / range, 0.08f, 1.0f), 3.0f);
    // Every bar's bottom sits on the same baseline at area + 6, so taller bars reach higher.
    b.top = area + 6.0f - b.height;
    // Confidence 0.05 draws at 0.15 and 1.0 at 0.95, so no bar vanishes and none is fully lit.
    b.brightness = std::clamp (e.peakConfidence, 0.15f, 0.95f);
    b.hit = { b.xStart - 3.0f, b.top - 4.0f, b.width + 6.0f, b.height + 8.0f };
    return b;
}

// The strip's background at a row: the vertical gradient from plotDeep to plotShade.
juce::Colour background (int y, int h)
{
    // The gradient is sampled at the row's centre; for row 0 of 68 rows the fraction is 0.5 / 68.
    return lerp (ui::theme::plotDeep, ui::theme::plotShade, ((float) y + 0.5f) / (float) h);
}

// Pixel at the middle of a bar's body: the glow and the body over the background.
juce::Colour bodyColour (const ExpectedBar& b, int y, int h)
{
    // A faint glow of the accent at a tenth of the brightness lies under the body; at brightness
    // 0.5 its alpha is 0.05.
    const auto glow = over (background (y, h), ui::theme::accent.withAlpha (0.1f * b.brightness));
    // The body adds the accent at 0.28 * brightness + 0.08, so brightness 0.5 gives alpha 0.22 and
    // even the dimmest bar keeps 0.08.
    return over (glow, ui::theme::accent.withAlpha (0.28f * b.brightness + 0.08f));
}

// Compares two published events field by field, including their epoch, index and both spectrum
// arrays byte by byte, to show that a click hands over exactly the copy stored at paint time.
bool sameEvent (const PublishedEvent& a, const PublishedEvent& b)
{
    const auto& x = a.event;
    const auto& y = b.event;
    return a.epoch == b.epoch && a.index == b.index && x.start == y.start && x.end == y.end
        && x.activeSeconds == y.activeSeconds && x.peakConfidence == y.peakConfidence
        && x.peakReductionDb == y.peakReductionDb && x.centroidMeanHz == y.centroidMeanHz
        && x.centroidSpreadHz == y.centroidSpreadHz && x.transient == y.transient
        && a.spectrum.eventIndex == b.spectrum.eventIndex && a.spectrum.binHz == b.spectrum.binHz
        && a.spectrum.kind == b.spectrum.kind && a.spectrum.valid == b.spectrum.valid
        && std::memcmp (a.spectrum.inputDb, b.spectrum.inputDb, sizeof (a.spectrum.inputDb)) == 0
        && std::memcmp (a.spectrum.outputDb, b.spectrum.outputDb, sizeof (a.spectrum.outputDb)) == 0;
}

// Records what the click handler received: the last event, its flag and how many times the handler
// ran.
struct Click
{
    std::optional<PublishedEvent> event;
    bool ok = false;
    int calls = 0;
};

// Replaces any handler already set; the Click is captured by reference, so it has to outlive every
// click made while this handler is installed.
void listen (ui::EssStrip& strip, Click& click)
{
    strip.onEventClicked = [&click] (PublishedEvent e, bool ok)
    {
        click.event = e;
        click.ok = ok;
        ++click.calls;
    };
}

// Sends only a mouse-down; selection is expected on the press. The left button is the default.
void clickAt (ui::EssStrip& strip, juce::Point<float> p, int mods = feeltest::left)
{
    strip.mouseDown (feeltest::mouseAt (strip, p, mods));
}

// Reads the range parameter's current value so the expected bar heights use the same range the
// strip reads.
float rangeOf (test::SpeechPlayer& player)
{
    return player.processor.apvts.getRawParameterValue (params::ids::range)->load();
}

//==============================================================================
TEST (EssStrip, BarsMatchThePublishedEssesOfRealSpeech)
{
    test::SpeechPlayer player;
    player.prepare();
    // With a range of 10 dB the commanded reductions fill different fractions of the area, so bar
    // heights can be told apart.
    player.set (params::ids::range, 10.0f); // deeper than the commands, so heights differ
    player.playSpeech();

    ui::EssStrip strip (player.processor);
    strip.setSize (stripWidth, stripHeight);
    // The first poll after speech has to report a change, otherwise the strip would not repaint.
    ASSERT_TRUE (strip.updateFromProcessor());
    const auto image = test::paintAt (strip, 1.0f);

    const auto events = test::readHeldEvents (player.processor.engine.feed);
    ASSERT_GE (events.size(), 5u) << "the speech should publish most of its esses";
    const auto playhead = player.processor.playheadSeconds.load();
    const auto& hits = strip.getHits();
    // At 1100 px every held ess is still on screen, so there is one hit per held event.
    ASSERT_EQ (hits.size(), (int) events.size());
    EXPECT_EQ (strip.getEventsReadByLastPaint(), (int) events.size());

    // Hits run newest first while the feed's events run oldest first, hence the reversed index.
    for (int i = 0; i < hits.size(); ++i)
    {
        // Newest first.
        const auto& e = events[events.size() - 1 - (size_t) i];
        const auto& hit = hits.getReference (i);
        const auto want = expectedBar (e.event, playhead, stripWidth, stripHeight, 10.0f);
        SCOPED_TRACE ("event " + std::to_string (e.index));

        EXPECT_EQ (hit.event.epoch, e.epoch);
        EXPECT_EQ (hit.event.index, e.index);
        EXPECT_EQ (hit.event.event.start, e.event.start);
        EXPECT_EQ (hit.event.event.peakReductionDb, e.event.peakReductionDb);
        // Hit rectangles are compared exactly, so the strip must compute them with the same
        // arithmetic as expectedBar.
        EXPECT_FLOAT_EQ (hit.bar.getX(), want.hit.getX());
        EXPECT_FLOAT_EQ (hit.bar.getY(), want.hit.getY());
        EXPECT_FLOAT_EQ (hit.bar.getWidth(), want.hit.getWidth());
        EXPECT_FLOAT_EQ (hit.bar.getHeight(), want.hit.getHeight());

        // The body's middle, below the cap.
        const auto cx = (int) std::floor ((want.xStart + want.xEnd) / 2.0f);
        // The sample point lies halfway down the body, below the pale cap on the top edge.
        const auto cy = (int) std::floor (want.top + want.height / 2.0f);
        // The tolerance of 3 per channel allows for rounding in the two layered fills.
        EXPECT_TRUE (colourNear (image.getPixelAt (cx, cy), bodyColour (want, cy, stripHeight), 3));
        // Just above the glow: background.
        EXPECT_TRUE (colourNear (image.getPixelAt (cx, (int) std::floor (want.top) - 3), background ((int) want.top - 3, stripHeight), 2));
        // The pale cap on the bar's top edge is brighter than the body below it.
        EXPECT_GT (image.getPixelAt (cx, (int) std::floor (want.top)).getBrightness(),
                   image.getPixelAt (cx, cy).getBrightness() + 0.1f);
    }

    // The top rule, and the ESSES label in the top-left corner.
    EXPECT_TRUE (colourNear (image.getPixelAt (600, 0), drovel3::glass::palette::line, 2));
    // Searches the top-left corner for any pixel clearly brighter than the background, which the
    // label's text supplies.
    bool labelInk = false;
    for (int y = 2; y < 14 && ! labelInk; ++y)
        for (int x = 8; x < 44 && ! labelInk; ++x)
            labelInk = image.getPixelAt (x, y).getBrightness() > background (y, stripHeight).getBrightness() + 0.1f;
    EXPECT_TRUE (labelInk);
}

TEST (EssStrip, TheLoopStopsAtTheFirstEssScrolledOutOnTheLeft)
{
    test::SpeechPlayer player;
    player.prepare();
    player.playSpeech();
    const auto events = test::readHeldEvents (player.processor.engine.feed);
    const auto playhead = player.processor.playheadSeconds.load();
    ASSERT_GE (events.size(), 5u);

    // Narrow widths push older esses off the left edge, so fewer bars are drawn.
    for (const int width : { 1100, 400, 200, 120, 20 })
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        ui::EssStrip strip (player.processor);
        layOutAndPaint (strip, width);

        int visible = 0;
        // Walks the events newest to oldest and stops at the first whose bar ends left of -4 px;
        // that one is read but not counted, so the strip is expected to read one more event than
        // it draws whenever the walk stops early.
        for (auto it = events.rbegin(); it != events.rend(); ++it, ++visible)
            if (expectedBar (it->event, playhead, width, stripHeight, rangeOf (player)).xEnd < -4.0f)
                break;

        EXPECT_EQ (strip.getHits().size(), visible);
        EXPECT_EQ (strip.getEventsReadByLastPaint(), visible < (int) events.size() ? visible + 1 : visible);
    }

    // The last ess ended 10 s ago: at 700 px it lies at 686 - 900 px and ends the loop at once.
    player.playSilence (10.0 - (playhead - events.back().event.end));
    ui::EssStrip strip (player.processor);
    layOutAndPaint (strip, 700);
    EXPECT_NEAR (strip.xForTime (events.back().event.end), 686.0f - 900.0f, 0.01f);
    EXPECT_EQ (strip.getHits().size(), 0);
    // The first event read is already off screen, so the loop stops after reading one event and
    // draws none.
    EXPECT_EQ (strip.getEventsReadByLastPaint(), 1);
}

TEST (EssStrip, PollRepaintsOnlyWhenTimeTheFeedOrTheLiveValuesMove)
{
    test::SpeechPlayer player;
    // Blocks of 96 samples at 48 kHz are 2 ms long, small enough to step under the strip's 5 ms
    // threshold.
    player.prepare (48000.0, 96);
    ui::EssStrip strip (player.processor);
    strip.setSize (stripWidth, stripHeight);

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool repaints;
    };
    // Time counts as moved only after more than 5 ms since the last repaint: 4 ms does not, the
    // following 4 ms makes 8 ms and does, and 4.8 ms does not.
    const Step steps[] = {
        { "first poll sees epoch 1", [] {}, true },
        { "nothing changed", [] {}, false },
        { "4 ms of silence", [&] { player.playSilence (0.004); }, false },
        { "4 ms more: 8 ms since the last repaint", [&] { player.playSilence (0.004); }, true },
        { "under 5 ms", [&] { player.playSilence (0.0048); }, false },
        { "a new epoch rewinds the time", [&] { player.prepare (48000.0, 96); }, true },
        { "still nothing", [] {}, false },
    };

    // Each step runs before the poll, and the poll's result must match the step's expected
    // repaint.
    for (const auto& step : steps)
    {
        step.action();
        EXPECT_EQ (strip.updateFromProcessor(), step.repaints) << step.what;
    }

    // Through speech in 2 ms blocks, the strip repaints exactly when its rules say,
    // and the live values alone make it repaint where the time moved too little.
    const auto& speech = test::makeSyntheticSpeech (48000.0, 7);
    // These mirror the values the strip keeps from its last repaint, so the expected result can be
    // worked out block by block.
    double playhead = 0.0;
    std::uint64_t epoch = 0, count = 0;
    player.processor.engine.feed.readHeader (epoch, count);
    float confidence = 0.0f, reduction = 0.0f;
    int byLiveValuesAlone = 0, quietFrames = 0;

    for (size_t pos = 0; pos < speech.samples.size(); pos += 96)
    {
        player.play (speech.samples, nullptr, pos, pos + 96);
        const auto p = player.processor.playheadSeconds.load();
        const auto c = player.processor.liveConfidence.load();
        const auto r = player.processor.liveReductionDb.load();
        std::uint64_t e = 0, n = 0;
        ASSERT_TRUE (player.processor.engine.feed.readHeader (e, n));

        // With 2 ms blocks the playhead moves 2, 4, then 6 ms from the stored value, so every
        // third block or so repaints on time alone.
        const bool timeMoved = std::abs (p - playhead) > 0.005;
        // Any change of epoch or event count counts as a change.
        const bool feedMoved = e != epoch || n != count;
        // Confidence has to move by more than 0.02, or reduction by more than 0.1 dB, from the
        // last accepted values.
        const bool liveMoved = std::abs (c - confidence) > 0.02f || std::abs (r - reduction) > 0.1f;
        // The stored playhead advances only when time moved, so small steps add up instead of
        // being lost.
        if (timeMoved)
            playhead = p;
        epoch = e;
        count = n;
        // The live values are stored only when they moved past their thresholds, so slow drifts
        // add up until one counts.
        if (liveMoved)
        {
            confidence = c;
            reduction = r;
        }

        const bool repainted = strip.updateFromProcessor();
        ASSERT_EQ (repainted, timeMoved || feedMoved || liveMoved) << "at " << p << " s";
        byLiveValuesAlone += (liveMoved && ! timeMoved && ! feedMoved) ? 1 : 0;
        quietFrames += repainted ? 0 : 1;
    }

    // There must be blocks where only the live values caused a repaint, and blocks with no repaint
    // at all, or the rules above would not be exercised.
    EXPECT_GT (byLiveValuesAlone, 0);
    EXPECT_GT (quietFrames, 0);
}

TEST (EssStrip, ClickSelectsABarWithinItsMarginsAndReportsTheStoredEvent)
{
    test::SpeechPlayer player;
    player.prepare();
    player.playSpeech();
    ui::EssStrip strip (player.processor);
    layOutAndPaint (strip);

    ASSERT_GE (strip.getHits().size(), 3);
    // The second newest bar has neighbours on both sides, so any margin that reached them would
    // select the wrong event.
    const auto target = strip.getHits()[1]; // the second newest, with neighbours on both sides
    const auto want = expectedBar (target.event.event, player.processor.playheadSeconds.load(), stripWidth, stripHeight,
                                   rangeOf (player));
    // Edges come from expectedBar, not from the hit rectangle, so the margins are checked
    // independently of it.
    const auto left = want.xStart, right = want.xStart + want.width, top = want.top, bottom = want.top + want.height;
    const auto cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int mods;
        bool selects;
    };
    // The hit area includes its left and top edges but excludes its right and bottom edges:
    // exactly 3 px left and 4 px above select, while exactly 3 px right and 4 px below do not.
    // Right-button presses, alone or with the left, select nothing.
    const Case cases[] = {
        { "middle", { cx, cy }, feeltest::left, true },
        { "3 px left", { left - 3.0f, cy }, feeltest::left, true },
        { "beyond 3 px left", { left - 3.05f, cy }, feeltest::left, false },
        { "within 3 px right", { right + 2.95f, cy }, feeltest::left, true },
        { "3 px right", { right + 3.0f, cy }, feeltest::left, false },
        { "4 px above", { cx, top - 4.0f }, feeltest::left, true },
        { "beyond 4 px above", { cx, top - 4.05f }, feeltest::left, false },
        { "within 4 px below", { cx, bottom + 3.95f }, feeltest::left, true },
        { "4 px below", { cx, bottom + 4.0f }, feeltest::left, false },
        { "right button", { cx, cy }, feeltest::right, false },
        { "both buttons", { cx, cy }, feeltest::left | feeltest::right, false },
    };

    for (const auto& c : cases)
    {
        Click click;
        listen (strip, click);
        clickAt (strip, c.at, c.mods);
        EXPECT_EQ (click.calls, c.selects ? 1 : 0) << c.what;

        // The event is checked only when the handler ran, so a missing call is reported once, by
        // the call count.
        if (c.selects && click.event.has_value())
        {
            EXPECT_EQ (click.event->index, target.event.index) << c.what;
            EXPECT_EQ (click.event->epoch, target.event.epoch) << c.what;
            EXPECT_TRUE (click.ok) << c.what;
        }
    }

    // Without a handler a click does nothing at all.
    strip.onEventClicked = nullptr;
    clickAt (strip, { cx, cy });
}

TEST (EssStrip, WhereHitAreasOverlapTheNewestEssWins)
{
    test::SpeechPlayer player;
    player.prepare();
    test::FeedWriter writer (player.processor);
    // Two esses 31 ms apart put the hit areas of their bars over each other by about 3 px.
    writer.ess (20, 3.0f, 0.9f, 31); // 31 ms apart: the hit areas overlap by about 3 px
    writer.ess (20, 3.0f, 0.9f, 31);
    writer.ess (20, 3.0f, 0.9f, 60); // makes the second one published
    writer.setPlayhead (writer.t);

    ui::EssStrip strip (player.processor);
    layOutAndPaint (strip);
    ASSERT_EQ (strip.getHits().size(), 2);

    // Hits run newest first; the newer bar lies to the right, so its left edge falls before the
    // older bar's right edge.
    const auto newer = strip.getHits()[0].bar, older = strip.getHits()[1].bar;
    ASSERT_LT (newer.getX(), older.getRight()) << "the hit areas should overlap";
    const auto y = newer.getCentreY();

    struct Case
    {
        float x;
        std::uint64_t index;
    };
    // In the overlap the newer ess, index 1, wins; just left of the newer area only the older one,
    // index 0, is hit; just right of the older area only the newer one is hit.
    const Case cases[] = {
        { (newer.getX() + older.getRight()) / 2.0f, 1 }, // the overlap
        { newer.getX() - 0.05f, 0 },                     // only the older
        { older.getRight() + 0.05f, 1 },                 // only the newer
    };

    for (const auto& c : cases)
    {
        Click click;
        listen (strip, click);
        clickAt (strip, { c.x, y });
        ASSERT_TRUE (click.event.has_value()) << c.x;
        EXPECT_EQ (click.event->index, c.index) << c.x;
    }
}

TEST (EssStrip, BarsKeepTheirMinimumSizesAndReadZeroRangeAsOneDecibel)
{
    struct Case
    {
        const char* what;
        int frames;
        float commandDb, confidence, rangeDb;
        int height;
        float width, barHeight;
    };
    // Area is height - 12 px; 11 frames of 1 ms span 10 ms, 0.9 px at 90 px/s.
    const Case cases[] = {
        { "short ess draws 2.5 px wide", 11, 3.0f, 0.9f, 6.0f, 68, 2.5f, 28.0f },
        { "no reduction draws 8 % of the area", 40, 0.0f, 0.9f, 6.0f, 68, 0.039f * 90.0f, 56.0f * 0.08f },
        { "and at least 3 px", 40, 0.0f, 0.9f, 6.0f, 40, 0.039f * 90.0f, 3.0f },
        { "range 0 dB reads as 1 dB", 40, 0.5f, 0.9f, 0.0f, 68, 0.039f * 90.0f, 28.0f },
        { "deeper than range fills the area", 40, 9.0f, 0.9f, 6.0f, 68, 0.039f * 90.0f, 56.0f },
        { "an empty area still draws 3 px", 40, 3.0f, 0.9f, 6.0f, 8, 0.039f * 90.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::SpeechPlayer player;
        player.prepare();
        player.set (params::ids::range, c.rangeDb);
        test::FeedWriter writer (player.processor);
        writer.ess (c.frames, c.commandDb, c.confidence);
        // The same ess is written twice, and the strip is expected to draw one bar.
        writer.ess (c.frames, c.commandDb, c.confidence);
        writer.setPlayhead (writer.t);

        ui::EssStrip strip (player.processor);
        layOutAndPaint (strip, 300, c.height);
        ASSERT_EQ (strip.getHits().size(), 1);

        const auto bar = strip.getHits()[0].bar;
        // The baseline is area + 6; with height 8 the area is zero and the baseline is 6.
        const auto base = std::max ((float) c.height - 12.0f, 0.0f) + 6.0f;
        // Removing the hit margins, 6 px in width and 8 px in height, leaves the drawn bar's size.
        EXPECT_NEAR (bar.getWidth() - 6.0f, c.width, 1.0e-3f);
        EXPECT_NEAR (bar.getHeight() - 8.0f, c.barHeight, 1.0e-3f);
        EXPECT_NEAR (bar.getBottom() - 4.0f, base, 1.0e-4f);
    }
}

TEST (EssStrip, BrightnessFollowsConfidence)
{
    struct Case
    {
        float confidence, brightness;
    };
    // Confidence below 0.15 or above 0.95 is clamped; values between pass unchanged.
    const Case cases[] = { { 0.05f, 0.15f }, { 0.5f, 0.5f }, { 1.0f, 0.95f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.confidence);
        test::SpeechPlayer player;
        player.prepare();
        test::FeedWriter writer (player.processor);
        // The tracker opens on likelihood, so a faint confidence still makes an event.
        writer.ess (100, 6.0f, c.confidence);
        writer.ess (100, 6.0f, c.confidence);
        writer.setPlayhead (writer.t);

        ui::EssStrip strip (player.processor);
        const auto image = layOutAndPaint (strip, 300);
        ASSERT_EQ (strip.getHits().size(), 1);

        const auto want = expectedBar (strip.getHits()[0].event.event, writer.t, 300, stripHeight, 6.0f);
        EXPECT_FLOAT_EQ (want.brightness, c.brightness);
        const auto cx = (int) ((want.xStart + want.xEnd) / 2.0f), cy = (int) (want.top + want.height / 2.0f);
        EXPECT_TRUE (colourNear (image.getPixelAt (cx, cy), bodyColour (want, cy, stripHeight), 3));
    }
}

TEST (EssStrip, LiveBarShowsTheCommandWhileTheDetectorIsConfident)
{
    test::SpeechPlayer player;
    player.prepare();
    const auto& speech = test::makeSyntheticSpeech (48000.0, 7);
    // The sample index of the middle of the third ess, where the detector should be confident.
    const auto midEss = (size_t) ((speech.esses[2].start + speech.esses[2].end) / 2.0 * 48000.0);
    player.play (speech.samples, nullptr, 0, midEss);

    ui::EssStrip strip (player.processor);
    auto image = layOutAndPaint (strip);

    const auto confidence = player.processor.liveConfidence.load();
    const auto reduction = player.processor.liveReductionDb.load();
    ASSERT_GT (confidence, 0.3f) << "the middle of an ess should be confident";
    ASSERT_GT (reduction, 0.5f);
    // The live bar uses the same height rule as the event bars, with the 56 px area of a 68 px
    // strip.
    const auto height = std::max (56.0f * std::clamp (reduction / rangeOf (player), 0.08f, 1.0f), 3.0f);
    // The live bar is 4 px wide and starts at w - 16, so w - 14 lies inside it.
    const int x = stripWidth - 14; // inside the 4 px bar at w - 16
    // The bar's bottom is the baseline at 56 + 6 = 62 px; the sample row is halfway up the bar.
    const int inside = (int) (62.0f - height / 2.0f);
    EXPECT_TRUE (colourNear (image.getPixelAt (x, inside),
                             over (background (inside, stripHeight), ui::theme::accent.withAlpha (0.5f * confidence)), 3));
    // Two rows above the bar's top should show background alone.
    const int above = (int) std::floor (62.0f - height) - 2;
    EXPECT_TRUE (colourNear (image.getPixelAt (x, above), background (above, stripHeight), 2));
    test::savePicture (image, "ess-strip-live@1x.png");

    // In the pause after the speech the detector is not confident: no live bar.
    player.play (speech.samples, nullptr, midEss);
    player.playSilence (0.3);
    ASSERT_LE (player.processor.liveConfidence.load(), 0.3f);
    strip.updateFromProcessor();
    image = test::paintAt (strip, 1.0f);
    EXPECT_TRUE (colourNear (image.getPixelAt (x, inside), background (inside, stripHeight), 2));
}

TEST (EssStrip, LiveBarNeedsMoreThan30PercentConfidence)
{
    struct Case
    {
        float confidence, reductionDb, height; // height 0: no bar
    };
    // "range" 6 dB, area 56 px.
    const Case cases[] = {
        { 0.3f, 3.0f, 0.0f },
        { 0.31f, 3.0f, 28.0f },
        { 0.8f, 0.0f, 56.0f * 0.08f },
        { 1.0f, 12.0f, 56.0f },
        { 0.6f, 1.5f, 14.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.confidence);
        test::SpeechPlayer player;
        player.prepare();
        test::FeedWriter writer (player.processor);
        writer.setLive (c.confidence, c.reductionDb);
        ui::EssStrip strip (player.processor);
        strip.setSize (stripWidth, stripHeight);
        // Setting live values alone is enough to make a fresh strip report a change.
        EXPECT_TRUE (strip.updateFromProcessor());
        const auto image = test::paintAt (strip, 1.0f);

        const int x = stripWidth - 14;
        for (int y = 8; y < 62; ++y)
        {
            // Rows wholly inside or wholly outside the bar; its rounded ends are left out.
            const bool inside = c.height > 0.0f && (float) y >= 62.0f - c.height + 2.0f && y < 60;
            // A row counts as outside when its lower edge is at or above the bar's top.
            const bool outside = c.height == 0.0f || (float) y + 1.0f <= 62.0f - c.height;
            if (inside)
            {
                EXPECT_TRUE (colourNear (image.getPixelAt (x, y), over (background (y, stripHeight), ui::theme::accent.withAlpha (0.5f * c.confidence)), 3)) << y;
            }
            else if (outside)
            {
                EXPECT_TRUE (colourNear (image.getPixelAt (x, y), background (y, stripHeight), 2)) << y;
            }
        }
    }
}

//==============================================================================
// What happens to the feed between the paint and the click.
struct ExpiryCase
{
    const char* name;
    bool readable;
    std::function<void (test::SpeechPlayer&)> between;
};

class EssStripExpiry : public ::testing::TestWithParam<ExpiryCase> {};

// The click must hand over the event stored at paint time in every case; only the flag, and what
// the inspect card shows, depend on whether the feed still holds it.
TEST_P (EssStripExpiry, ClickPassesTheStoredCopyAndWhetherTheFeedStillHoldsIt)
{
    test::SpeechPlayer player;
    player.prepare();
    player.playSpeech();
    ui::EssStrip strip (player.processor);
    layOutAndPaint (strip);
    ASSERT_GE (strip.getHits().size(), 1);
    // The last hit is the oldest drawn ess, the first one that more newer esses or a new epoch can
    // push out.
    const auto oldest = strip.getHits().getLast();

    GetParam().between (player);

    ui::InspectCard card;
    card.setSize (330, 200);
    Click click;
    strip.onEventClicked = [&] (PublishedEvent e, bool ok)
    {
        click.event = e;
        click.ok = ok;
        card.showInspectCard (e, ok);
    };
    clickAt (strip, oldest.bar.getCentre());

    ASSERT_TRUE (click.event.has_value());
    EXPECT_EQ (click.ok, GetParam().readable);
    EXPECT_TRUE (sameEvent (*click.event, oldest.event)) << "the stored copy is passed on";
    EXPECT_TRUE (card.isVisible());
    EXPECT_EQ (card.showsSpectrum(), GetParam().readable);
    // The caption expected when the event is still readable is the card's unavailableCaption, and
    // otherwise the expired text.
    EXPECT_EQ (card.getCaption(), GetParam().readable ? juce::String (ui::InspectCard::unavailableCaption)
                                                      : juce::String ("This event has expired from the capture history"));
    if (! GetParam().readable)
        test::savePicture (test::paintAt (card, 2.0f), juce::String ("inspect-card-expired-") + GetParam().name + "@2x.png");
}

// Plays speech with seeds 7 to 39 in turn until the feed's count reaches the wanted number; ASSERT
// and FAIL here end only this helper.
void playUntilCountReaches (test::SpeechPlayer& player, std::uint64_t wanted)
{
    std::uint64_t epoch = 0, count = 0;
    for (uint32_t seed = 7; seed < 40; ++seed)
    {
        ASSERT_TRUE (player.processor.engine.feed.readHeader (epoch, count));
        if (count >= wanted)
            return;
        player.playSpeech (seed);
    }
    FAIL() << "the speech published only " << count << " esses";
}

// Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P (Feed, EssStripExpiry,
    ::testing::Values (
        ExpiryCase { "nothing", true, [] (test::SpeechPlayer&) {} },
        ExpiryCase { "more", true, [] (test::SpeechPlayer& p) { p.playSpeech (8); } },
        // The oldest painted ess has index 0; the feed keeps it while fewer than 64
        // newer ones exist. Here more than 64 are published.
        ExpiryCase { "moreThan64Newer", false, [] (test::SpeechPlayer& p) { playUntilCountReaches (p, 66); } },
        ExpiryCase { "newEpoch", false, [] (test::SpeechPlayer& p) { p.prepare(); } },
        ExpiryCase { "newEpochWithEsses", false, [] (test::SpeechPlayer& p) { p.prepare(); p.playSpeech(); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The handler may destroy the strip that called it, and the strip must not touch its members
// afterwards.
TEST (EssStrip, AHandlerMayDeleteTheStripThatCalledIt)
{
    test::SpeechPlayer player;
    player.prepare();
    player.playSpeech();
    auto strip = std::make_unique<ui::EssStrip> (player.processor);
    layOutAndPaint (*strip);
    ASSERT_GE (strip->getHits().size(), 1);

    std::uint64_t clicked = 999;
    strip->onEventClicked = [&] (PublishedEvent e, bool) { clicked = e.index; strip.reset(); };
    // The point and index are read before the click, because the strip no longer exists once the
    // handler returns.
    const auto at = strip->getHits()[0].bar.getCentre();
    const auto index = strip->getHits()[0].event.index;
    clickAt (*strip, at);
    EXPECT_EQ (strip, nullptr);
    EXPECT_EQ (clicked, index);
}

TEST (EssStrip, IdentifiesItselfToUsersAndAssistiveTechnology)
{
    test::SpeechPlayer player;
    player.prepare();
    ui::EssStrip strip (player.processor);
    // The strip paints its whole area, so it is expected to report itself opaque.
    EXPECT_TRUE (strip.isOpaque());
    EXPECT_EQ (strip.getTitle(), "Ess strip");
    EXPECT_EQ (strip.getDescription(), "Timeline of detected esses; height is commanded depth, brightness is confidence");
    EXPECT_EQ (strip.getTooltip(), juce::String::fromUTF8 ("ESS STRIP \xe2\x80\x94 every detected ess; height is commanded depth, "
                                                           "brightness is confidence. Click one to inspect its command and "
                                                           "available linked spectrum model"));
}

//==============================================================================
TEST (EssStrip, PicturesOfTheStripScrollingOverSpeech)
{
    test::SpeechPlayer player;
    player.prepare();
    // Two runs of speech give enough esses for at least eight bars.
    player.playSpeech (7);
    player.playSpeech (8);
    ui::EssStrip strip (player.processor);
    strip.setSize (stripWidth, stripHeight);
    strip.updateFromProcessor();

    const auto one = test::paintAt (strip, 1.0f);
    const auto two = test::paintAt (strip, 2.0f);
    ASSERT_GE (strip.getHits().size(), 8);
    EXPECT_TRUE (test::savePicture (one, "ess-strip-speech@1x.png"));
    EXPECT_TRUE (test::savePicture (two, "ess-strip-speech@2x.png"));

    // At 2x every bar sits at twice its 1x place.
    for (const auto& hit : strip.getHits())
    {
        // Taking off the hit margins leaves the drawn bar; bars under 4 px wide are skipped, since
        // a rounded centre pixel at 1x may miss them.
        const auto body = hit.bar.reduced (3.0f, 4.0f);
        const auto c = body.getCentre();
        if (body.getWidth() < 4.0f)
            continue;
        // Sampling at twice the 1x centre should give the same colour within 4 per channel, so the
        // 2x picture is a scaled copy of the layout.
        EXPECT_TRUE (colourNear (two.getPixelAt ((int) (2.0f * c.x), (int) (2.0f * c.y)),
                                 one.getPixelAt ((int) c.x, (int) c.y), 4));
    }

    // One second later every bar has moved 90 px to the left.
    const auto before = strip.getHits()[0].bar;
    // One second of silence moves every bar 90 px left, the strip's scroll speed.
    player.playSilence (1.0);
    EXPECT_TRUE (strip.updateFromProcessor());
    const auto later = test::paintAt (strip, 1.0f);
    EXPECT_NEAR (strip.getHits()[0].bar.getX(), before.getX() - 90.0f, 1.0e-3f);
    EXPECT_TRUE (test::savePicture (later, "ess-strip-scrolled@1x.png"));
    EXPECT_TRUE (test::savePicture (test::paintAt (strip, 2.0f), "ess-strip-scrolled@2x.png"));
}
} // namespace
