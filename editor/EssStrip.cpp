/*
 * Draws a scrolling strip of the ess events the engine has published, plus the live detector
 * command, and turns clicks on bars into event lookups. updateFromProcessor is the poll: it reads
 * the playhead, the live confidence and reduction, and the feed header, keeps them, and repaints
 * only when one has moved past its step. paint then reads up to 64 events, newest first, from that
 * kept epoch and count. It places each event with xForTime against the kept playhead and records a
 * padded hit rectangle. mouseDown searches those rectangles and reads the chosen event from the
 * feed again. The scratch event is shared by paint and mouseDown.
 */
#include "editor/EssStrip.h"

#include "editor/Theme.h"
#include "processor/ParameterIds.h"
#include "processor/WendrelAudioProcessor.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <cmath>

namespace wendrel::ui
{
namespace
{
// Changes smaller than these steps are ignored, so small jitter does not repaint every frame.
constexpr double playheadStep = 0.005;   // s of processing time worth a repaint
constexpr float confidenceStep = 0.02f;
constexpr float reductionStep = 0.1f;    // dB
constexpr float liveBarConfidence = 0.3f;
constexpr float outOfViewX = -4.0f;      // an event ending left of this is gone
constexpr float minBarWidth = 2.5f;
constexpr float minHeightShare = 0.08f;
constexpr float minBarHeight = 3.0f;

// Bar height for a reduction against "range": at least 8 % of the area and 3 px.
float barHeight (float area, float reductionDb, float rangeDb) noexcept
{
    // Example: area 40, range 12 dB, reduction 3 dB gives 40 × 0.25 = 10 px. A 0.2 dB reduction is
    // raised to the 0.08 share, giving 3.2 px, which passes the 3 px floor.
    return std::max (area * std::clamp (reductionDb / rangeDb, minHeightShare, 1.0f), minBarHeight);
}

juce::String tooltipText()
{
    return juce::String::fromUTF8 ("ESS STRIP \xe2\x80\x94 every detected ess; height is commanded depth, "
                                   "brightness is confidence. Click one to inspect its command and "
                                   "available linked spectrum model");
}
} // namespace

EssStrip::EssStrip (WendrelAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    setOpaque (true);
    setTitle ("Ess strip");
    setDescription ("Timeline of detected esses; height is commanded depth, brightness is confidence");
    setTooltip (tooltipText());
    hits.ensureStorageAllocated (maxEventsPerPaint);
}

EssStrip::~EssStrip() = default;

//==============================================================================
bool EssStrip::updateFromProcessor()
{
    // Each live value is loaded once per poll, and paint uses only the kept copies.
    const auto playhead = processor.playheadSeconds.load();
    const auto confidence = processor.liveConfidence.load();
    const auto reduction = processor.liveReductionDb.load();

    std::uint64_t epoch = 0, count = 0;
    // If the header cannot be read, the kept epoch and count stay, and paint keeps showing the
    // last known events.
    const bool headerRead = processor.engine.feed.readHeader (epoch, count);

    bool changed = false;

    if (std::abs (playhead - lastPlayhead) > playheadStep)
    {
        lastPlayhead = playhead;
        changed = true;
    }

    if (headerRead && (epoch != lastEpoch || count != lastCount))
    {
        lastEpoch = epoch;
        lastCount = count;
        changed = true;
    }

    // A live-value change repaints and returns at once. Playhead and header changes were already
    // stored above, so they are not lost.
    if (std::abs (confidence - lastConfidence) > confidenceStep
        || std::abs (reduction - lastReduction) > reductionStep)
    {
        lastConfidence = confidence;
        lastReduction = reduction;
        repaint();
        return true;
    }

    if (changed)
        repaint();

    return changed;
}

// A time equal to the kept playhead lands nowInset px left of the right edge, and each older
// second is 90 px further left. Example: width 600, an event ending 2 s earlier gives 600 − 14 −
// 180 = 406.
float EssStrip::xForTime (double t) const noexcept
{
    const auto w = (double) getWidth();
    return (float) ((w - (double) nowInset) - (lastPlayhead - t) * pixelsPerSecond);
}

//==============================================================================
void EssStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (theme::plotDeep, w / 2.0f, 0.0f, theme::plotShade, w / 2.0f, h, false));
    g.fillAll();

    g.setColour (drovel3::glass::palette::line);
    g.drawLine (0.0f, 0.5f, w, 0.5f, 1.0f);

    // "range" may be 0 dB: read it as 1 dB so the heights stay finite.
    const auto range = std::max (processor.apvts.getRawParameterValue (params::ids::range)->load(), 1.0f);
    // A 6 px margin above and below: bars stand on base and grow upward into area.
    const auto area = std::max (h - 12.0f, 0.0f);
    const auto base = area + 6.0f;

    hits.clearQuick();
    eventsReadByLastPaint = 0;

    // At most 64 reads, and never more than the feed reports; index lastCount − 1 − i walks from
    // the newest event to older ones.
    const auto n = std::min<std::uint64_t> (lastCount, (std::uint64_t) maxEventsPerPaint);
    const auto& feed = processor.engine.feed;

    for (std::uint64_t i = 0; i < n; ++i)
    {
        ++eventsReadByLastPaint;

        // A slot the feed will not return is skipped, but it still counts toward the read count.
        if (! feed.readEvent (lastEpoch, lastCount - 1 - i, scratch))
            continue;

        const auto& e = scratch.event;
        const auto xEnd = xForTime (e.end);

        // Newest first: every older event lies further left.
        if (xEnd < outOfViewX)
            break;

        const auto xStart = xForTime (e.start);
        const auto height = barHeight (area, e.peakReductionDb, range);
        // Confidence is clamped to 0.15–0.95, so uncertain events stay visible and none reaches
        // full brightness.
        const auto b = std::clamp (e.peakConfidence, 0.15f, 0.95f);
        const auto top = base - height;
        const auto width = std::max (xEnd - xStart, minBarWidth);

        // The hit area pads the bar by 3 px on each side and 4 px above and below, so thin bars
        // can be clicked. It holds its own copy of the event, because scratch is overwritten by
        // the next read.
        hits.add ({ { xStart - 3.0f, top - 4.0f, std::max (width + 6.0f, 0.0f), std::max (height + 8.0f, 0.0f) },
                    scratch });

        g.setColour (theme::accent.withAlpha (0.1f * b));
        g.fillRoundedRectangle ({ xStart - 2.0f, top - 1.0f, std::max (width + 4.0f, 0.0f), std::max (height + 2.0f, 0.0f) }, 3.0f);

        g.setColour (theme::accent.withAlpha (0.28f * b + 0.08f));
        g.fillRoundedRectangle ({ xStart, top, width, height }, 2.0f);

        g.setColour (theme::accentPale.withAlpha (b));
        g.drawLine (xStart, top, xStart + width, top, 1.2f);
    }

    if (lastConfidence > liveBarConfidence)
    {
        const auto height = barHeight (area, lastReduction, range);
        g.setColour (theme::accent.withAlpha (0.5f * lastConfidence));
        g.fillRoundedRectangle ({ w - 16.0f, base - height, 4.0f, height }, 2.0f);
    }

    g.setFont (drovel3::glass::makeKernedFont (9.0f, 0.12f, true));
    g.setColour (drovel3::glass::palette::dim);
    g.drawText ("ESSES", juce::Rectangle<float> (8.0f, 2.0f, std::max (w - 16.0f, 0.0f), std::max (h - 4.0f, 0.0f)),
                juce::Justification::topLeft);
}

//==============================================================================
void EssStrip::mouseDown (const juce::MouseEvent& e)
{
    // Hits are searched in paint order, newest first, so where padded areas overlap the newest bar
    // wins.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;

    const auto p = e.position;

    for (const auto& hit : hits)
    {
        const auto& r = hit.bar;

        if (p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom())
        {
            // The feed may have moved on since the paint: tell the card whether it still holds it.
            const bool ok = processor.engine.feed.readEvent (hit.event.epoch, hit.event.index, scratch);
            // The event reported is the copy taken at paint time; the fresh read only decides the
            // flag.
            const auto stored = hit.event;

            if (onEventClicked)
                onEventClicked (stored, ok);

            return;
        }
    }
}
} // namespace wendrel::ui
