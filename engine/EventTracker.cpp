/*
 * Groups per-frame sibilance values into events with hysteresis: an event opens at likelihood 0.5,
 * is held while likelihood stays at 0.3 or more, and closes after 12 ms below that. A closed event
 * is first tested for a plosive-like transient. It is then either merged into the pending event,
 * if it began within 25 ms of that event's end, or it replaces pending. The replaced pending goes
 * to the ring only if it spans 10 ms with 8 ms active, so an event is stored only when a later
 * non-transient event closes.
 */
#include "engine/EventTracker.h"

#include "engine/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace wendrel::engine
{
namespace
{
    constexpr float startLikelihood = 0.5f;
    constexpr float holdLikelihood = 0.3f;
    constexpr float activeLikelihood = 0.35f;
    constexpr double closeAfterQuiet = 0.012;
    constexpr double earlyWindow = 0.008;
    constexpr float transientJumpDb = 20.0f;
    constexpr float nearPeakDb = 12.0f;
    constexpr double transientDecayWindow = 0.015;
    constexpr double mergeGap = 0.025;
    constexpr double minSpan = 0.010;
    constexpr double minActive = 0.008;

    // Durations are whole numbers of hops summed or subtracted in double precision;
    // the tolerance keeps an exact 12 ms from reading as 11.999999 ms.
    constexpr double timeTolerance = 1.0e-9;

    bool atLeast (double duration, double limit) noexcept { return duration >= limit - timeTolerance; }
    bool below (double duration, double limit) noexcept { return duration < limit - timeTolerance; }
} // namespace

void EventTracker::prepare (double sampleRate) noexcept
{
    // At 48 kHz a frame is 1 ms, so 12 quiet frames close an event.
    framePeriod = static_cast<double> (hopSamples) / sampleRate;
    reset();
}

void EventTracker::reset() noexcept
{
    // Ring contents are left in place; with writeIndex at 0 they are overwritten from the start.
    active = false;
    pendingValid = false;
    writeIndex = 0;
    storedCount = 0;
}

void EventTracker::openEvent (double t) noexcept
{
    active = true;
    quietTime = 0.0;
    current = EventRecord { t, t, 0.0, 0.0f, 0.0f, 0.0f, 0.0f, false };
    weightSum = weightedCentroidSum = weightedCentroidSqSum = 0.0;
    maxEarlyJumpDb = 0.0f;
    peakBandRawDb = floorDb;
    lastNearPeakTime = t;
}

void EventTracker::processFrame (const FrameValues& f) noexcept
{
    if (! active)
    {
        if (! (f.likelihood >= startLikelihood))
            return;

        openEvent (f.t);
    }

    current.peakConfidence = std::max (current.peakConfidence, f.confidence);
    current.peakReductionDb = std::max (current.peakReductionDb, f.reductionDb);

    if (f.likelihood >= activeLikelihood)
        current.activeSeconds += framePeriod;

    // Only onset jumps within the first 8 ms count toward the transient test.
    if (below (f.t - current.start, earlyWindow))
        maxEarlyJumpDb = std::max (maxEarlyJumpDb, f.jumpDb);

    peakBandRawDb = std::max (peakBandRawDb, f.bandRawDb);

    if (f.bandRawDb >= peakBandRawDb - nearPeakDb)
        lastNearPeakTime = f.t;

    if (f.likelihood >= holdLikelihood)
    {
        current.end = f.t;
        quietTime = 0.0;
        // Centroid statistics are weighted by band amplitude, so loud frames dominate; levels at
        // -100 dB and below weigh nothing.
        const auto w = f.bandDb > -100.0f ? std::pow (10.0, 0.05 * static_cast<double> (f.bandDb)) : 0.0;
        const auto c = static_cast<double> (f.centroid);
        weightSum += w;
        weightedCentroidSum += c * w;
        weightedCentroidSqSum += c * c * w;
    }
    else
    {
        // Quiet frames do not move end, so a closed event ends at its last held frame, 12 ms
        // before the close.
        quietTime += framePeriod;

        if (atLeast (quietTime, closeAfterQuiet))
            closeEvent();
    }
}

void EventTracker::closeEvent() noexcept
{
    active = false;

    // A sharp onset that is gone again within 15 ms is a plosive or a click.
    if (maxEarlyJumpDb > transientJumpDb && below (lastNearPeakTime - current.start, transientDecayWindow))
    {
        // Example: a 25 dB jump in the first 8 ms whose level has fallen more than 12 dB below its
        // peak before 15 ms marks a transient; it is neither merged nor stored, and pending is
        // left as it was.
        current.transient = true;
        return;
    }

    current.transient = false;

    if (weightSum > 0.0)
    {
        const auto mean = weightedCentroidSum / weightSum;
        current.centroidMeanHz = static_cast<float> (mean);
        current.centroidSpreadHz = static_cast<float> (std::sqrt (std::max (weightedCentroidSqSum / weightSum - mean * mean, 0.0)));
    }

    if (pendingValid && below (current.start - pending.end, mergeGap))
    {
        // Merging keeps pending's start and centroid figures while extending its end, active time
        // and peaks.
        pending.end = current.end;
        pending.activeSeconds += current.activeSeconds;
        pending.peakConfidence = std::max (pending.peakConfidence, current.peakConfidence);
        pending.peakReductionDb = std::max (pending.peakReductionDb, current.peakReductionDb);
        return;
    }

    // Pending is stored only now, when no further merge into it is possible; a span under 10 ms or
    // under 8 ms of active frames drops it.
    if (pendingValid && atLeast (pending.end - pending.start, minSpan)
        && atLeast (pending.activeSeconds, minActive))
    {
        ring[static_cast<size_t> (writeIndex)] = pending;
        writeIndex = (writeIndex + 1) % ringSize;
        ++storedCount;
    }

    pending = current;
    pendingValid = true;
}
} // namespace wendrel::engine
