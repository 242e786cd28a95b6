/*
 * Checks how EventTracker groups per-frame detector values into events: opening, holding and
 * closing them, merging close ones, dropping short or click-like ones, and the statistics each
 * event keeps. run feeds scripted segments one frame per millisecond, so expected times are frame
 * numbers in milliseconds. A closed event first becomes the pending one. It is written to the
 * 64-slot ring, raising storedCount and writeIndex, only when a later, separate event closes. The
 * tests read the tracker's public fields directly after each script.
 */
#include "engine/EventTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using wendrel::engine::EventRecord;
using wendrel::engine::EventTracker;

namespace
{
constexpr double sampleRate = 48000.0; // one frame = 1 ms
constexpr double ms = 0.001;

// bandRawDb also feeds bandDb. jumpDb and reductionDb apply unchanged to every frame of the
// segment.
struct Segment
{
    int frames;
    float likelihood;
    float bandRawDb = -30.0f;
    float jumpDb = 0.0f;
    float reductionDb = 0.0f;
};

// Times are in seconds, and end is the time of the event's last frame, so 20 frames starting at 10
// ms end at 29 ms.
struct Span
{
    double start, end, activeSeconds;
};

// Feeds segments one frame per millisecond; confidence follows the likelihood.
void run (EventTracker& tracker, const std::vector<Segment>& script)
{
    // The frame count restarts at zero on each call, so times from separate run calls start again
    // at 0 ms.
    int frame = 0;
    for (const auto& seg : script)
    {
        for (int i = 0; i < seg.frames; ++i, ++frame)
        {
            EventTracker::FrameValues v;
            v.t = frame * ms;
            v.likelihood = seg.likelihood;
            v.confidence = seg.likelihood;
            v.reductionDb = seg.reductionDb;
            v.jumpDb = seg.jumpDb;
            v.bandRawDb = seg.bandRawDb;
            v.bandDb = seg.bandRawDb;
            v.centroid = 6000.0f;
            tracker.processFrame (v);
        }
    }
}

void expectSpan (const EventRecord& e, const Span& s, const std::string& what)
{
    EXPECT_NEAR (e.start, s.start, 1e-9) << what;
    EXPECT_NEAR (e.end, s.end, 1e-9) << what;
    EXPECT_NEAR (e.activeSeconds, s.activeSeconds, 1e-9) << what;
}

struct TrackerCase
{
    std::string name;
    std::vector<Segment> script;
    int64_t storedCount;
    std::vector<Span> stored; // the stored events, oldest first
    bool pendingValid;
    Span pending;
};

// An ess of n frames at likelihood 0.8.
Segment ess (int n) { return { n, 0.8f }; }
Segment quiet (int n) { return { n, 0.0f }; }

const TrackerCase trackerCases[] = {
    { "secondEssStoresFirst",
      { quiet (10), ess (20), quiet (100), ess (20), quiet (20) },
      1, { { 10 * ms, 29 * ms, 20 * ms } }, true, { 130 * ms, 149 * ms, 20 * ms } },
    { "singleEssStaysPending",
      { quiet (10), ess (20), quiet (300) },
      0, {}, true, { 10 * ms, 29 * ms, 20 * ms } },
    { "shortGapStaysOneEvent", // 10 quiet frames do not close an event
      { quiet (10), ess (20), quiet (10), ess (20), quiet (20) },
      0, {}, true, { 10 * ms, 59 * ms, 40 * ms } },
    { "closedEssesUnder25msApartMerge",
      { quiet (10), ess (20), quiet (15), ess (20), quiet (20) },
      0, {}, true, { 10 * ms, 64 * ms, 40 * ms } },
    { "essesExactly25msApartStaySeparate",
      { quiet (10), ess (20), quiet (24), ess (20), quiet (20) },
      1, { { 10 * ms, 29 * ms, 20 * ms } }, true, { 54 * ms, 73 * ms, 20 * ms } },
    { "holdLevelKeepsEventOpen",
      { quiet (10), { 1, 0.6f }, { 50, 0.4f }, quiet (20) },
      0, {}, true, { 10 * ms, 60 * ms, 51 * ms } },
    { "holdLevelNeverOpens",
      { quiet (10), { 100, 0.45f }, quiet (20) },
      0, {}, false, {} },
    { "spanUnder10msIsDropped",
      { quiet (10), ess (9), quiet (100), ess (20), quiet (20) },
      0, {}, true, { 119 * ms, 138 * ms, 20 * ms } },
    { "span10msIsKept",
      { quiet (10), ess (11), quiet (100), ess (20), quiet (20) },
      1, { { 10 * ms, 20 * ms, 11 * ms } }, true, { 121 * ms, 140 * ms, 20 * ms } },
    { "activeUnder8msIsDropped", // 0.32 holds the event but does not count as active
      { quiet (10), { 1, 0.6f }, { 15, 0.32f }, quiet (100), ess (20), quiet (20) },
      0, {}, true, { 126 * ms, 145 * ms, 20 * ms } },
    { "clickIsDiscardedAndDoesNotMerge", // 30 dB onset, 30 dB below its peak after 3 ms
      { quiet (10), ess (20), quiet (15), { 3, 0.9f, -10.0f, 30.0f }, { 10, 0.6f, -40.0f }, quiet (100), ess (20), quiet (20) },
      1, { { 10 * ms, 29 * ms, 20 * ms } }, true, { 158 * ms, 177 * ms, 20 * ms } },
    { "sustainedLoudOnsetIsKept",
      { quiet (10), { 3, 0.9f, -10.0f, 30.0f }, { 20, 0.9f, -12.0f }, quiet (100), ess (20), quiet (20) },
      1, { { 10 * ms, 32 * ms, 23 * ms } }, true, { 133 * ms, 152 * ms, 20 * ms } },
    { "lateJumpIsNoTransient", // the jump comes 8 ms after the start
      { quiet (10), { 8, 0.9f, -40.0f }, { 3, 0.9f, -10.0f, 30.0f }, { 10, 0.6f, -40.0f }, quiet (100), ess (20), quiet (20) },
      1, { { 10 * ms, 30 * ms, 21 * ms } }, true, { 131 * ms, 150 * ms, 20 * ms } },
};

class EventTrackerCases : public ::testing::TestWithParam<TrackerCase> {};

// No case stores more than 64 events, so ring slot i holds the i-th stored event. writeIndex must
// equal storedCount modulo the ring size, and no stored event in these scripts is marked
// transient.
TEST_P (EventTrackerCases, ProducesTheExpectedEvents)
{
    const auto& c = GetParam();
    EventTracker tracker;
    tracker.prepare (sampleRate);
    run (tracker, c.script);

    EXPECT_FALSE (tracker.active);
    ASSERT_EQ (tracker.storedCount, c.storedCount);
    EXPECT_EQ (tracker.writeIndex, static_cast<int32_t> (c.storedCount % EventTracker::ringSize));

    for (size_t i = 0; i < c.stored.size(); ++i)
    {
        const auto& e = tracker.ring[i];
        expectSpan (e, c.stored[i], "stored " + std::to_string (i));
        EXPECT_FALSE (e.transient);
    }

    ASSERT_EQ (tracker.pendingValid, c.pendingValid);
    if (c.pendingValid)
        expectSpan (tracker.pending, c.pending, "pending");
}

INSTANTIATE_TEST_SUITE_P (Scripts, EventTrackerCases, ::testing::ValuesIn (trackerCases),
                          [] (const auto& caseInfo) { return caseInfo.param.name; });

TEST (EventTracker, OpenEventIsVisibleWhileRunning)
{
    EventTracker tracker;
    tracker.prepare (sampleRate);
    // Ess frames 5..14 are followed by only 5 quiet frames, too few to close the event, so it is
    // still active and nothing is pending.
    run (tracker, { quiet (5), ess (10), quiet (5) });

    EXPECT_TRUE (tracker.active);
    EXPECT_NEAR (tracker.current.start, 5 * ms, 1e-12);
    EXPECT_FALSE (tracker.pendingValid);

    run (tracker, { quiet (7) }); // 12 quiet frames in all
    EXPECT_FALSE (tracker.active);
    EXPECT_TRUE (tracker.pendingValid);
}

TEST (EventTracker, PeaksAndCentroidStatistics)
{
    EventTracker tracker;
    tracker.prepare (sampleRate);

    // Ten frames at 5 kHz and -20 dB, then ten at 7 kHz and -26 dB.
    const double weights[] = { std::pow (10.0, -1.0), std::pow (10.0, -1.3) };
    const double cents[] = { 5000.0, 7000.0 };
    const float bandDbs[] = { -20.0f, -26.0f };
    int frame = 0;

    for (int part = 0; part < 2; ++part)
    {
        for (int i = 0; i < 10; ++i, ++frame)
        {
            EventTracker::FrameValues v;
            v.t = frame * ms;
            v.likelihood = 0.9f;
            v.confidence = part == 0 ? 0.7f : 0.95f;
            v.reductionDb = part == 0 ? 4.5f : 2.0f;
            v.bandRawDb = bandDbs[part];
            v.bandDb = bandDbs[part];
            v.centroid = static_cast<float> (cents[part]);
            tracker.processFrame (v);
        }
    }

    for (int i = 0; i < 12; ++i, ++frame)
    {
        EventTracker::FrameValues v;
        v.t = frame * ms;
        v.centroid = 12000.0f; // quiet frames do not count
        tracker.processFrame (v);
    }

    ASSERT_TRUE (tracker.pendingValid);
    const auto& e = tracker.pending;
    // Band levels become amplitude weights: 10^(−20/20) = 0.1 and 10^(−26/20) ≈ 0.0501. The
    // centroid mean is the weighted mean, about 5668 Hz, and the spread is the weighted standard
    // deviation, about 943 Hz.
    const auto w = 10.0 * (weights[0] + weights[1]);
    const auto mean = 10.0 * (weights[0] * cents[0] + weights[1] * cents[1]) / w;
    const auto sq = 10.0 * (weights[0] * cents[0] * cents[0] + weights[1] * cents[1] * cents[1]) / w;
    EXPECT_NEAR (e.centroidMeanHz, mean, 1e-2);
    EXPECT_NEAR (e.centroidSpreadHz, std::sqrt (sq - mean * mean), 1e-2);
    // Peaks are maxima over the frames: the confidence peak comes from the second part and the
    // reduction peak from the first.
    EXPECT_FLOAT_EQ (e.peakConfidence, 0.95f);
    EXPECT_FLOAT_EQ (e.peakReductionDb, 4.5f);
    EXPECT_FALSE (e.transient);
}

TEST (EventTracker, MergeKeepsTheFirstCentroidAndTakesLargerPeaks)
{
    EventTracker tracker;
    tracker.prepare (sampleRate);
    run (tracker, { quiet (10), { 20, 0.8f, -30.0f, 0.0f, 3.0f } });
    // 15 quiet frames close the first part, which becomes pending.
    run (tracker, { quiet (15) });
    ASSERT_TRUE (tracker.pendingValid);
    const auto firstMean = tracker.pending.centroidMeanHz;

    // The second part merges, so nothing is stored. The record keeps its centroid mean and takes
    // the larger confidence, 0.95, and the larger reduction, 5 dB.
    run (tracker, { { 20, 0.95f, -30.0f, 0.0f, 5.0f }, quiet (20) });
    EXPECT_EQ (tracker.storedCount, 0);
    EXPECT_FLOAT_EQ (tracker.pending.centroidMeanHz, firstMean);
    EXPECT_FLOAT_EQ (tracker.pending.peakConfidence, 0.95f);
    EXPECT_FLOAT_EQ (tracker.pending.peakReductionDb, 5.0f);
}

TEST (EventTracker, RingWrapsAfter64StoredEvents)
{
    EventTracker tracker;
    tracker.prepare (sampleRate);

    // 70 esses, 70 frames apart: the first 69 are stored, the last waits.
    std::vector<Segment> script;
    for (int i = 0; i < 70; ++i)
    {
        script.push_back (ess (20));
        script.push_back (quiet (50));
    }
    run (tracker, script);

    // Each ess closes and stores the one before it, so 70 esses store 69.
    ASSERT_EQ (tracker.storedCount, 69);
    EXPECT_EQ (tracker.writeIndex, 69 % 64);

    // Slot k mod 64 holds the newest event with that slot: events 64..68 overwrote 0..4.
    for (int slot = 0; slot < 64; ++slot)
    {
        const int eventIndex = slot < 5 ? 64 + slot : slot;
        // Event k starts at k × 70 ms, the length of one ess plus its gap.
        EXPECT_NEAR (tracker.ring[static_cast<size_t> (slot)].start, eventIndex * 70 * ms, 1e-9) << slot;
    }
    EXPECT_NEAR (tracker.pending.start, 69 * 70 * ms, 1e-9);
}

TEST (EventTracker, PrepareAndResetEmptyTheCountButKeepTheRing)
{
    EventTracker tracker;
    tracker.prepare (sampleRate);
    // When reset runs, the first ess is stored, the second is pending and the five-frame third is
    // still open.
    run (tracker, { ess (20), quiet (50), ess (20), quiet (50), ess (5) });
    ASSERT_EQ (tracker.storedCount, 1);
    ASSERT_TRUE (tracker.active);

    tracker.reset();
    EXPECT_FALSE (tracker.active);
    EXPECT_FALSE (tracker.pendingValid);
    EXPECT_EQ (tracker.storedCount, 0);
    EXPECT_EQ (tracker.writeIndex, 0);
    // Only the count and write index go back to zero; slot 0 still holds the first event, 0 to 19
    // ms.
    EXPECT_NEAR (tracker.ring[0].start, 0.0, 1e-12);
    EXPECT_NEAR (tracker.ring[0].end, 19 * ms, 1e-9);

    tracker.prepare (44100.0);
    // A frame is 48 samples: 1 ms at 48 kHz and about 1.088 ms at 44.1 kHz.
    EXPECT_DOUBLE_EQ (tracker.getFramePeriod(), 48.0 / 44100.0);
    EXPECT_FALSE (tracker.active);
}
} // namespace
