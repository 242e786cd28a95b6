/*
 * Shows one frozen ess: a title and detail line from the event record, then a plot box with either
 * a caption or the spectra. showInspectCard copies the event and spectrum, decides whether spectra
 * can be drawn and picks the caption. makePlot turns the card size and the spectrum's bin width
 * into the visible bin range and a 56 dB level window topped 4 dB above the loudest input bin.
 * paint draws the frame and texts, then hands a Plot to paintSpectra, which maps bins to a log
 * frequency axis.
 */
#include "editor/InspectCard.h"

#include "editor/Theme.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <cmath>

namespace wendrel::ui
{
namespace
{
using Kind = wendrel::engine::EventSpectrum::Kind;
// The highest index that inputDb and outputDb may be read at.
constexpr int lastBin = wendrel::engine::EventSpectrum::numBins - 1;
// With no finite level louder than this, the top sits 4 dB above it at -81 dB, matching Plot's
// defaults.
constexpr float levelFloorDb = -85.0f;  // the window never drops below this peak level
constexpr float headroomDb = 4.0f;

const juce::Colour cardFill { 0xf20d1116u };
const juce::Colour plotFill { 0xff080a0du };
const juce::Colour gridColour { 0x0dffffffu };

// A NaN level reads as the bottom of the window; infinities clamp like any level.
float levelOr (float db, float fallback) noexcept
{
    // Used by yForDb, so a NaN bin plots at the window's bottom edge.
    return std::isnan (db) ? fallback : db;
}

// Only called for the three grid frequencies 1k, 5k and 10k; anything below 5 kHz gets the 1k
// label.
const char* gridLabel (float hz)
{
    if (hz >= 10000.0f)
        return "10k";
    if (hz >= 5000.0f)
        return "5k";
    return "1k";
}
} // namespace

const char* const InspectCard::expiredCaption = "This event has expired from the capture history";
const char* const InspectCard::liveCaption = "Live spectrum was not measured";
const char* const InspectCard::unlinkedCaption = "Unlinked channel spectra were not measured";
const char* const InspectCard::unavailableCaption = "Spectrum unavailable for this event";

//==============================================================================
float InspectCard::Plot::xForHz (float hz) const noexcept
{
    const auto f = std::clamp (hz, lowestHz, highestHz);
    // Log axis from 375 Hz at the left edge to 20 kHz at the right. 1 kHz lands at
    // ln(2.667)/ln(53.33), about 0.247 of the width; values outside the span are clamped to an
    // edge.
    return box.getX() + box.getWidth() * std::log (f / lowestHz) / std::log (highestHz / lowestHz);
}

float InspectCard::Plot::xForBin (int bin) const noexcept
{
    return xForHz ((float) bin * binHz);
}

float InspectCard::Plot::yForDb (float db) const noexcept
{
    // Two pixels of margin at top and bottom. With top -20 and bottom -76 dB, a level of -48 dB is
    // (28/56) of the way up, midway between the two margins.
    const auto yt = box.getY() + 2.0f;
    const auto yb = box.getBottom() - 2.0f;
    const auto v = std::clamp (levelOr (db, bottomDb), bottomDb, topDb);
    return yb + (v - bottomDb) * (yt - yb) / (topDb - bottomDb);
}

//==============================================================================
InspectCard::InspectCard()
{
    setVisible (false);
}

InspectCard::~InspectCard() = default;

void InspectCard::showInspectCard (wendrel::engine::PublishedEvent e, bool readable)
{
    event = e.event;
    spectrum = e.spectrum;
    // Spectra are drawn only for an event still held by the feed whose spectrum the engine marked
    // valid.
    hasSpectrum = readable && e.spectrum.valid;

    // The caption is chosen in every case but painted only when hasSpectrum is false; an
    // unreadable event reports expiry before any spectrum kind.
    if (! readable)
        caption = expiredCaption;
    else if (e.spectrum.kind == Kind::LiveMode)
        caption = liveCaption;
    else if (e.spectrum.kind == Kind::Unlinked)
        caption = unlinkedCaption;
    else
        caption = unavailableCaption;

    setVisible (true);
    toFront (false);
    repaint();
}

void InspectCard::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
juce::String InspectCard::getTitleText() const
{
    // Start time with two decimals, e.g. 1.5 becomes "ESS 1.50 s"; the suffix is added only when
    // spectra are shown.
    auto title = "ESS " + juce::String (event.start, 2) + " s";

    if (hasSpectrum)
        title += juce::String::fromUTF8 (" \xc2\xb7 LINKED MODEL");

    return title;
}

juce::String InspectCard::getDetailText() const
{
    // Reduction with one decimal, confidence times 100 rounded, so 0.873 reads 87%, and the
    // centroid rounded to whole hertz.
    return juce::String (event.peakReductionDb, 1) + " dB commanded   "
         + juce::String (juce::roundToInt (event.peakConfidence * 100.0f)) + "% conf   "
         + juce::String (juce::roundToInt (event.centroidMeanHz)) + " Hz";
}

bool InspectCard::drawsCentroidMarker() const noexcept
{
    // Strict bounds: a centroid at exactly 375 Hz or 20 kHz, or a NaN, draws no marker.
    return event.centroidMeanHz > lowestHz && event.centroidMeanHz < highestHz;
}

InspectCard::Plot InspectCard::makePlot() const noexcept
{
    const auto wi = getWidth();
    const auto hi = getHeight();

    Plot plot;
    // 12 px side margins, the plot starting 60 px down and ending 12 px above the bottom; a 300 by
    // 200 card gives a box at (12, 60) sized 276 by 128.
    plot.box = juce::Rectangle<int> (12, 60, std::max (0, wi - 24), std::max (0, std::max (0, hi - 24) - 48)).toFloat();
    plot.binHz = spectrum.binHz;

    // Bins from 375 Hz up to 20 kHz. A bin width that is not positive and finite,
    // or so narrow that 375 Hz lies past the last bin, leaves no bin to draw.
    const auto binHz = spectrum.binHz;

    // With 50 Hz bins the first visible bin is ceil(7.5) = 8 and the last is trunc(400) = 400,
    // lowered to lastBin if the spectrum has fewer bins.
    if (std::isfinite (binHz) && binHz > 0.0f)
    {
        const auto first = std::ceil (lowestHz / binHz);
        const auto last = std::min ((float) lastBin, std::trunc (highestHz / binHz));

        if (first <= last)
        {
            plot.first = (int) first;
            plot.last = (int) last;
        }
    }

    // Only finite input levels of visible bins count. A loudest bin of -30 dB gives a window from
    // -26 down to -82 dB; with no bins the loop is skipped and the floor sets the window.
    auto peak = levelFloorDb;

    for (int i = plot.first; i <= plot.last; ++i)
        if (std::isfinite (spectrum.inputDb[i]))
            peak = std::max (peak, spectrum.inputDb[i]);

    plot.topDb = peak + headroomDb;
    plot.bottomDb = plot.topDb - windowDb;
    return plot;
}

//==============================================================================
void InspectCard::paint (juce::Graphics& g)
{
    namespace palette = drovel3::glass::palette;
    // Float sizes for the rounded frame, int sizes for the text rectangles.
    const auto wc = (float) getWidth();
    const auto hc = (float) getHeight();
    const auto wi = getWidth();
    const auto hi = getHeight();

    g.setColour (cardFill);
    g.fillRoundedRectangle (0.0f, 0.0f, wc, hc, 8.0f);
    g.setColour (palette::line);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, wc - 1.0f), std::max (0.0f, hc - 1.0f), 8.0f, 1.0f);

    g.setFont (drovel3::glass::makeKernedFont (9.5f, 0.18f, true));
    g.setColour (palette::muted);
    // The title strip starts 4 px down and is min(height, 22) - 8 px tall, clamped to zero on a
    // very short card.
    g.drawText (getTitleText(), juce::Rectangle<int> (12, 4, std::max (0, wi - 24), std::max (0, std::min (hi, 22) - 8)),
                juce::Justification::centredLeft, true);

    g.setFont (drovel3::glass::makeFont (10.0f, false));
    g.setColour (palette::text);
    g.drawText (getDetailText(), juce::Rectangle<int> (12, 20, std::max (0, wi - 24), std::max (0, std::min (hi, 44) - 20)),
                juce::Justification::centredLeft, true);

    const auto plot = makePlot();
    g.setColour (plotFill);
    g.fillRoundedRectangle (plot.box, 4.0f);

    // Without spectra the caption fills the plot box and nothing else is drawn.
    if (! hasSpectrum)
    {
        g.setColour (palette::dim);
        g.setFont (drovel3::glass::makeFont (10.0f, false));
        g.drawText (caption, plot.box, juce::Justification::centred, true);
        return;
    }

    paintSpectra (g, plot);
}

void InspectCard::paintSpectra (juce::Graphics& g, const Plot& plot) const
{
    const auto& p = plot.box;
    g.setFont (drovel3::glass::makeKernedFont (8.0f, 0.08f, true));

    // Grid lines and labels are drawn even when no bin is visible.
    for (const auto hz : { 1000.0f, 5000.0f, 10000.0f })
    {
        const auto x = plot.xForHz (hz);
        g.setColour (gridColour);
        g.drawLine (x, p.getY() + 2.0f, x, p.getBottom() - 2.0f, 1.0f);
        g.setColour (drovel3::glass::palette::dim);
        g.drawText (gridLabel (hz), juce::Rectangle<float> (x + 3.0f, p.getBottom() - 13.0f, 26.0f, 11.0f),
                    juce::Justification::left, true);
    }

    if (drawsCentroidMarker())
    {
        const auto x = plot.xForHz (event.centroidMeanHz);
        g.setColour (theme::accentSoft.withAlpha ((juce::uint8) 115));

        // A dashed line: 3.5 px dashes every 7 px, 4 px clear of the box's top and bottom.
        for (auto y = p.getY() + 4.0f; y < p.getBottom() - 4.0f; y += 7.0f)
            g.drawLine (x, y, x, y + 3.5f, 1.0f);
    }

    // Needed before the curve lambda, which reads db[plot.first] and would index bin 0 with last
    // at -1.
    if (! plot.hasBins())
        return;

    // Builds an open path through the visible bins, one point per bin, left to right.
    const auto curve = [&plot] (const float* db)
    {
        juce::Path path;
        path.startNewSubPath (plot.xForBin (plot.first), plot.yForDb (db[plot.first]));

        for (int i = plot.first + 1; i <= plot.last; ++i)
            path.lineTo (plot.xForBin (i), plot.yForDb (db[i]));

        return path;
    };

    // What the mask took away: down the input curve and back along the lower of the two.
    auto removed = curve (spectrum.inputDb);

    // Where output rises above input, min() makes the return edge follow the input, so the shaded
    // area closes to nothing there instead of flipping over.
    for (int i = plot.last; i >= plot.first; --i)
        removed.lineTo (plot.xForBin (i), plot.yForDb (std::min (spectrum.outputDb[i], spectrum.inputDb[i])));

    removed.closeSubPath();

    // Filling is skipped when nothing of the card is inside the clip region or the path has no
    // area.
    if (! g.getClipBounds().isEmpty() && ! removed.isEmpty())
    {
        g.setColour (theme::accent.withAlpha ((juce::uint8) 82));
        g.fillPath (removed);
    }

    g.setColour (theme::inputCurve.withAlpha ((juce::uint8) 76));
    // The faint input line goes first so the brighter, thicker output line sits on top where they
    // meet.
    g.strokePath (curve (spectrum.inputDb), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (theme::accentPale);
    g.strokePath (curve (spectrum.outputDb), juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace wendrel::ui
