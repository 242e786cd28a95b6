/*
 * Tests how the event feed turns a tracker's finished events into numbered, epoch-tagged published
 * records, each with one frame's spectrum. FeedDriver runs a real EventTracker at 1 ms frames and
 * calls update after every frame, so an event becomes readable only after a later event has closed
 * and stored it. Readers call readHeader for the epoch and count, then readEvent by epoch and
 * index. restartEpoch must run before either call succeeds, and only the newest 64 stored events
 * of the current epoch can be read. The last test writes tracker state directly on one thread
 * while two other threads read.
 */
#include "engine/EventFeed.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace wendrel::engine;

constexpr int numBins = 129;

double expectedDb (double amplitude)
{
    return amplitude <= 0.0 ? -120.0 : std::max (20.0 * std::log10 (amplitude), -120.0);
}

// Drives a real tracker frame by frame, at 48 kHz (1 ms frames), and calls the
// feed after every frame the way the engine does.
struct FeedDriver
{
    EventTracker tracker;
    EventFeed feed;
    std::array<float, numBins> power {};
    std::array<float, numBins> mask {};
    double t = 0.0;
    // Passed to update on every frame; the live/unlinked test changes them before any frame runs.
    bool measured = true;
    bool unlinked = false;

    // Frames last 1 ms only because the tracker is prepared at 48 kHz. restartEpoch opens epoch 1,
    // and the flat power with a unit mask gives every frame the same spectrum until a test refills
    // them.
    FeedDriver()
    {
        tracker.prepare (48000.0);
        feed.restartEpoch();
        power.fill (1.0e-4f);
        mask.fill (1.0f);
    }

    // Confidence copies likelihood, and band levels stay at −20 dB with no jump, so no frame looks
    // like a click. The command is passed both as the tracker's reduction and to the feed, where
    // the deepest one picks the event's spectrum; 187.5 is the bin spacing.
    void frame (float likelihood, float command)
    {
        EventTracker::FrameValues v;
        v.t = t;
        v.likelihood = likelihood;
        v.confidence = likelihood;
        v.reductionDb = command;
        v.jumpDb = 0.0f;
        v.bandRawDb = -20.0f;
        v.bandDb = -20.0f;
        v.centroid = 6000.0f;
        tracker.processFrame (v);
        feed.update (tracker, power.data(), mask.data(), command, 187.5f, measured, unlinked);
        t += 0.001;
    }

    // One ess of activeFrames frames at the given command, then gapFrames quiet frames.
    void ess (int activeFrames, float command, int gapFrames = 60)
    {
        // With likelihood 0.9 the event opens and counts as active. The default 60-frame gap is
        // well past the 25 ms merge distance, so consecutive calls give separate events.
        for (int i = 0; i < activeFrames; ++i)
            frame (0.9f, command);

        for (int i = 0; i < gapFrames; ++i)
            frame (0.0f, 0.0f);
    }
};

TEST (EventFeed, HeaderIsBusyUntilTheFirstEpochAndEmptyAfterIt)
{
    EventFeed feed;
    std::uint64_t epoch = 99, count = 99;
    // Epoch 0, before any restartEpoch: the header and every event read fail.
    EXPECT_FALSE (feed.readHeader (epoch, count));

    PublishedEvent event;
    EXPECT_FALSE (feed.readEvent (0, 0, event));

    feed.restartEpoch();
    ASSERT_TRUE (feed.readHeader (epoch, count));
    EXPECT_EQ (epoch, 1u);
    EXPECT_EQ (count, 0u);

    // An empty epoch rejects every index, both inside and just past the 64-slot window.
    for (std::uint64_t index : { 0u, 1u, 63u, 64u })
        EXPECT_FALSE (feed.readEvent (1, index, event));
}

TEST (EventFeed, PublishesEachStoredEventOnceTheNextOneHasEnded)
{
    FeedDriver d;
    // Frames 0..19 are active, so the event spans 0 to 0.019 s with 0.020 s active, as checked
    // below.
    d.ess (20, 4.0f);

    std::uint64_t epoch = 0, count = 0;
    ASSERT_TRUE (d.feed.readHeader (epoch, count));
    EXPECT_EQ (count, 0u); // the first ess waits as the pending event

    // Closing the second ess stores the first one in the tracker, and the feed then publishes it
    // as index 0.
    d.ess (30, 5.0f);
    ASSERT_TRUE (d.feed.readHeader (epoch, count));
    EXPECT_EQ (epoch, 1u);
    ASSERT_EQ (count, 1u);

    PublishedEvent event;
    ASSERT_TRUE (d.feed.readEvent (1, 0, event));
    EXPECT_EQ (event.epoch, 1u);
    EXPECT_EQ (event.index, 0u);
    EXPECT_NEAR (event.event.start, 0.0, 1e-9);
    EXPECT_NEAR (event.event.end, 0.019, 1e-9);
    EXPECT_NEAR (event.event.activeSeconds, 0.020, 1e-9);
    EXPECT_FLOAT_EQ (event.event.peakReductionDb, 4.0f);
    EXPECT_FALSE (event.event.transient);
    EXPECT_EQ (event.spectrum.eventIndex, 0);
    EXPECT_EQ (event.spectrum.kind, EventSpectrum::Kind::Measured);
    EXPECT_TRUE (event.spectrum.valid);
    EXPECT_FLOAT_EQ (event.spectrum.binHz, 187.5f);

    // Index 1 is the still pending second ess. A wrong epoch fails even for a stored index.
    EXPECT_FALSE (d.feed.readEvent (1, 1, event));
    EXPECT_FALSE (d.feed.readEvent (2, 0, event));
}

TEST (EventFeed, OnlyTheNewest64EventsOfAnEpochCanBeRead)
{
    FeedDriver d;

    // 71 esses store 70 events, indices 0..69, and the last one stays pending.
    for (int i = 0; i < 71; ++i)
        d.ess (15, 3.0f);

    std::uint64_t epoch = 0, count = 0;
    ASSERT_TRUE (d.feed.readHeader (epoch, count));
    ASSERT_EQ (count, 70u);

    struct Row
    {
        std::uint64_t index;
        bool readable;
    };

    // With a count of 70 the readable window is the newest 64, from 70 − 64 = 6 through 69. Index
    // 5 has been overwritten and 70 is not stored yet.
    const Row rows[] = { { 0, false }, { 5, false }, { 6, true }, { 40, true }, { 69, true }, { 70, false }, { 1000, false } };
    const auto essPeriod = 0.075; // 15 active + 60 quiet frames

    for (const auto& row : rows)
    {
        PublishedEvent event;
        EXPECT_EQ (d.feed.readEvent (1, row.index, event), row.readable) << "index " << row.index;

        if (row.readable)
        {
            EXPECT_EQ (event.index, row.index);
            // Each ess starts essPeriod after the previous one, so index 40 starts at 3.0 s.
            EXPECT_NEAR (event.event.start, essPeriod * (double) row.index, 1e-6);
            EXPECT_EQ (event.spectrum.eventIndex, (std::int64_t) row.index);
        }
    }
}

TEST (EventFeed, ANewEpochHidesTheOldEvents)
{
    FeedDriver d;

    for (int i = 0; i < 4; ++i)
        d.ess (15, 3.0f);

    PublishedEvent event;
    ASSERT_TRUE (d.feed.readEvent (1, 2, event));

    // Resetting the tracker and starting epoch 2 brings the count back to zero. Old indices then
    // fail under both epoch numbers, and new events are numbered from 0 again.
    d.tracker.reset();
    d.feed.restartEpoch();

    std::uint64_t epoch = 0, count = 0;
    ASSERT_TRUE (d.feed.readHeader (epoch, count));
    EXPECT_EQ (epoch, 2u);
    EXPECT_EQ (count, 0u);

    for (std::uint64_t index = 0; index < 4; ++index)
    {
        EXPECT_FALSE (d.feed.readEvent (1, index, event));
        EXPECT_FALSE (d.feed.readEvent (2, index, event));
    }

    d.ess (15, 3.0f);
    d.ess (15, 3.0f);
    ASSERT_TRUE (d.feed.readEvent (2, 0, event));
    EXPECT_EQ (event.epoch, 2u);
    EXPECT_FALSE (d.feed.readEvent (1, 0, event));
}

TEST (EventFeed, SpectrumIsTheOneOfTheFrameWithTheDeepestCommand)
{
    FeedDriver d;
    // Frame 2 has the deepest command, 7.5. All 12 frames are active, so the event is long enough
    // to be kept.
    const float commands[] = { 1.0f, 3.0f, 7.5f, 6.0f, 2.0f, 7.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    for (auto command : commands)
    {
        // Each frame has its own power spectrum and mask, both derived from its command.
        for (int k = 0; k < numBins; ++k)
        {
            d.power[(size_t) k] = 1.0e-6f * (float) (k + 1) * command;
            d.mask[(size_t) k] = 1.0f / (1.0f + 0.01f * (float) k * command);
        }

        d.frame (0.9f, command);
    }

    // 60 quiet frames close the event, and the next ess stores it so it can be read.
    for (int i = 0; i < 60; ++i)
        d.frame (0.0f, 0.0f);

    d.ess (15, 2.0f);

    PublishedEvent event;
    ASSERT_TRUE (d.feed.readEvent (1, 0, event));
    ASSERT_TRUE (event.spectrum.valid);
    EXPECT_FLOAT_EQ (event.event.peakReductionDb, 7.5f);

    for (int k = 0; k < numBins; ++k)
    {
        // Input is the amplitude sqrt(power) in dB, and output scales that amplitude by the mask.
        // At k = 100, power 7.575e-4 gives about −31.2 dB in, and the mask 1/8.5 takes about 18.6
        // dB off, leaving about −49.8 dB out.
        const auto p = 1.0e-6 * (k + 1) * 7.5;
        const auto m = 1.0 / (1.0 + 0.01 * k * 7.5);
        EXPECT_NEAR (event.spectrum.inputDb[k], expectedDb (std::sqrt (p)), 1e-3) << k;
        EXPECT_NEAR (event.spectrum.outputDb[k], expectedDb (std::sqrt (p) * m), 1e-3) << k;
    }
}

TEST (EventFeed, MergedEventsKeepTheDeeperOfTheirSpectra)
{
    for (const bool secondDeeper : { true, false })
    {
        SCOPED_TRACE (secondDeeper ? "second part deeper" : "first part deeper");
        FeedDriver d;
        // Both orders run, so the test cannot pass just by keeping the first or the last part.
        const auto firstCommand = secondDeeper ? 3.0f : 8.0f;
        const auto secondCommand = secondDeeper ? 8.0f : 3.0f;

        d.power.fill (1.0e-4f);
        d.ess (20, firstCommand, 22); // closes 12 ms after its end, 10 ms before the next start
        d.power.fill (4.0e-2f);
        // The second part runs from 42 to 61 ms, starting 23 ms after the first ended, which is
        // under the 25 ms merge distance. Its frames carry 400 times the power.
        d.ess (20, secondCommand, 60);
        d.power.fill (1.0e-4f);
        // This ess only serves to store the merged event.
        d.ess (15, 1.0f);

        std::uint64_t epoch = 0, count = 0;
        ASSERT_TRUE (d.feed.readHeader (epoch, count));
        ASSERT_EQ (count, 1u); // the two parts are one event

        PublishedEvent event;
        ASSERT_TRUE (d.feed.readEvent (1, 0, event));
        EXPECT_NEAR (event.event.start, 0.0, 1e-9);
        EXPECT_NEAR (event.event.end, 0.061, 1e-9);
        EXPECT_NEAR (event.event.activeSeconds, 0.040, 1e-9);
        ASSERT_TRUE (event.spectrum.valid);

        const auto deeperPower = secondDeeper ? 4.0e-2 : 1.0e-4;
        // Every bin has the same fill, so bin 40 stands for all of them. The deeper part's power
        // of 4e-2 gives amplitude 0.2, about −14 dB.
        EXPECT_NEAR (event.spectrum.inputDb[40], expectedDb (std::sqrt (deeperPower)), 1e-3);
    }
}

TEST (EventFeed, LiveAndUnlinkedEventsCarryNoSpectrum)
{
    struct Row
    {
        bool measured, unlinked;
        EventSpectrum::Kind kind;
        bool valid;
    };

    // Live mode (measured false) takes precedence over unlinked. Only a measured, linked event
    // gets a valid spectrum, yet every row still carries the event index.
    const Row rows[] = {
        { true, false, EventSpectrum::Kind::Measured, true },
        { false, false, EventSpectrum::Kind::LiveMode, false },
        { true, true, EventSpectrum::Kind::Unlinked, false },
        { false, true, EventSpectrum::Kind::LiveMode, false },
    };

    for (const auto& row : rows)
    {
        FeedDriver d;
        d.measured = row.measured;
        d.unlinked = row.unlinked;
        d.ess (20, 5.0f);
        d.ess (20, 5.0f);

        PublishedEvent event;
        ASSERT_TRUE (d.feed.readEvent (1, 0, event));
        EXPECT_EQ (event.spectrum.kind, row.kind);
        EXPECT_EQ (event.spectrum.valid, row.valid);
        EXPECT_EQ (event.spectrum.eventIndex, 0);
    }
}

// The writer publishes events whose every field is derived from the index; readers
// on other threads must only ever see whole events (run this under ThreadSanitizer too).
TEST (EventFeed, ConcurrentReadersNeverSeeATornEvent)
{
    // Tracker fields are set directly instead of through processFrame, so each loop iteration
    // makes exactly one event with known contents.
    EventTracker tracker;
    tracker.prepare (48000.0);
    EventFeed feed;
    feed.restartEpoch();

    std::array<float, numBins> power {}, mask {};
    mask.fill (1.0f);
    constexpr int numEvents = 4000;
    std::atomic<bool> done { false };
    std::atomic<int> goodReads { 0 }, tornReads { 0 };

    // Power cycles through 97 levels, so a spectrum paired with a neighbouring event's header
    // fails the dB check.
    const auto powerOf = [] (std::uint64_t index) { return (float) (1.0e-6 * (double) (index % 97 + 1)); };

    // An event counts as whole only if every field and all 129 input bins match what its index
    // alone predicts.
    const auto consistent = [&powerOf] (const PublishedEvent& e)
    {
        const auto i = (double) e.index;
        bool ok = e.epoch == 1 && e.event.start == i && e.event.end == i + 0.5
               && e.event.activeSeconds == i * 0.25 && e.event.peakConfidence == (float) e.index
               && e.spectrum.eventIndex == (std::int64_t) e.index && e.spectrum.valid;
        const auto db = expectedDb (std::sqrt ((double) powerOf (e.index)));

        for (int k = 0; k < numBins && ok; ++k)
            ok = std::abs (e.spectrum.inputDb[k] - db) < 1.0e-3;

        return ok;
    };

    std::vector<std::thread> readers;

    for (int r = 0; r < 2; ++r)
    {
        readers.emplace_back ([&]
        {
            while (! done.load())
            {
                std::uint64_t epoch = 0, count = 0;

                // Skips while the header reports busy or nothing is stored yet.
                if (! feed.readHeader (epoch, count) || count == 0)
                    continue;

                // Reads the three newest indices. A read may fail once the writer has moved on,
                // but any read that succeeds must be whole.
                for (std::uint64_t back = 1; back <= 3 && back <= count; ++back)
                {
                    PublishedEvent e;

                    if (feed.readEvent (epoch, count - back, e))
                        (consistent (e) ? goodReads : tornReads).fetch_add (1);
                }
            }
        });
    }

    // Event i opens, closes and becomes pending; closing it stores event i - 1.
    // Keeps writing until the readers have read enough whole events, within a bound.
    int i = 0;

    // Runs at least numEvents + 1 iterations, then keeps going until the readers have 50 whole
    // reads, capped at 50 × numEvents iterations.
    for (; i <= numEvents || (goodReads.load() < 50 && i < 50 * numEvents); ++i)
    {
        tracker.active = true;
        tracker.current.start = (double) i;
        // The spectrum taken while event i is open comes from this fill, so event i carries
        // powerOf(i), which is what consistent expects.
        power.fill (powerOf ((std::uint64_t) i));
        feed.update (tracker, power.data(), mask.data(), 1.0f, 187.5f, true, false);

        tracker.active = false;

        if (i > 0)
        {
            const auto j = (double) (i - 1);
            // Stores event i − 1 with fields derived from its index, then advances the write index
            // with wraparound and raises the stored count.
            tracker.ring[(size_t) tracker.writeIndex] = EventRecord { j, j + 0.5, j * 0.25, (float) (i - 1), 0.0f, 0.0f, 0.0f, false };
            tracker.writeIndex = (tracker.writeIndex + 1) % EventTracker::ringSize;
            tracker.storedCount += 1;
        }

        tracker.pendingValid = true;
        tracker.pending.start = (double) i;
        tracker.pending.end = (double) i + 0.5;
        feed.update (tracker, power.data(), mask.data(), 0.0f, 187.5f, true, false);
    }

    done.store (true);

    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (tornReads.load(), 0);
    EXPECT_GT (goodReads.load(), 0);

    // Everything is readable once the writer has stopped.
    PublishedEvent last;
    // After i iterations events 0 to i − 2 are stored, so i − 2 is the newest readable index.
    ASSERT_TRUE (feed.readEvent (1, (std::uint64_t) i - 2, last));
    EXPECT_TRUE (consistent (last));
}
} // namespace
