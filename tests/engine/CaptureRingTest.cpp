#include "engine/CaptureRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using wendrel::engine::CaptureRing;
using wendrel::engine::CaptureSnapshot;

constexpr std::uint64_t ringSize = 262144;

// A sample value that identifies its index (exact in float below 2^24).
float valueFor (std::uint64_t index) { return static_cast<float> (index % 1000003u) * 1.0e-6f; }

void pushRange (CaptureRing& ring, std::uint64_t first, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i)
        ring.push (valueFor (first + i));
    ring.publish();
}

// The newest min(count, size) samples must be values first+count-n .. first+count-1
// at the end of the snapshot, with zeros in front.
void expectNewest (const CaptureSnapshot& s, std::uint64_t first, std::uint64_t count)
{
    ASSERT_EQ (s.samples.size(), ringSize);
    const auto n = std::min (count, ringSize);
    for (std::uint64_t k = 0; k < ringSize - n; ++k)
        ASSERT_EQ (s.samples[k], 0.0f) << "leading zero " << k;
    for (std::uint64_t j = 0; j < n; ++j)
        ASSERT_EQ (s.samples[ringSize - n + j], valueFor (first + count - n + j)) << "sample " << j;
}

TEST (CaptureRing, SnapshotRightAfterARestartIsAllZeros)
{
    CaptureRing ring;
    ring.restartWindow (44100.0);
    CaptureSnapshot s;
    ASSERT_TRUE (ring.snapshot (s));
    EXPECT_EQ (s.count, 0u);
    EXPECT_EQ (s.sampleRate, 44100.0);
    expectNewest (s, 0, 0);
}

TEST (CaptureRing, NewConstructionHasAWindowAt48k)
{
    CaptureRing ring;
    CaptureSnapshot s;
    ASSERT_TRUE (ring.snapshot (s));
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.count, 0u);
}

struct FillCase { std::uint64_t firstIndex; std::uint64_t samples; };

class CaptureRingFill : public ::testing::TestWithParam<FillCase> {};

TEST_P (CaptureRingFill, SnapshotHoldsTheNewestSamplesAndTheFullCount)
{
    const auto [firstIndex, samples] = GetParam();
    CaptureRing ring (firstIndex);
    pushRange (ring, firstIndex, 12345); // before the window: never seen
    ring.restartWindow (96000.0);
    const auto windowFirst = firstIndex + 12345;
    pushRange (ring, windowFirst, samples);

    CaptureSnapshot s;
    ASSERT_TRUE (ring.snapshot (s));
    EXPECT_EQ (s.count, samples);
    EXPECT_EQ (s.sampleRate, 96000.0);
    expectNewest (s, windowFirst, samples);
}

// 100000 samples: 162144 leading zeros; 300000: the newest 262144 with count 300000;
// indices across 2^32 use the low 32 bits of the stamp and keep working.
INSTANTIATE_TEST_SUITE_P (Counts, CaptureRingFill,
    ::testing::Values (FillCase { 0, 100000 }, FillCase { 0, 300000 }, FillCase { 0, ringSize },
                       FillCase { (1ull << 32) - 150000, 100000 },
                       FillCase { (1ull << 32) - 150000, 300000 },
                       FillCase { (3ull << 32) - 20000, 600000 }));

TEST (CaptureRing, UnpublishedSamplesAreNotInTheSnapshot)
{
    CaptureRing ring;
    ring.restartWindow (48000.0);
    pushRange (ring, 0, 1000);
    ring.push (5.0f); // not yet published
    CaptureSnapshot s;
    ASSERT_TRUE (ring.snapshot (s));
    EXPECT_EQ (s.count, 1000u);
    expectNewest (s, 0, 1000);
}

TEST (CaptureRing, ANonFiniteSampleBlocksSnapshotsUntilItLeavesTheWindow)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        CaptureRing ring;
        ring.restartWindow (48000.0);
        pushRange (ring, 0, 1000);
        ring.push (bad);
        ring.publish();

        CaptureSnapshot s;
        EXPECT_FALSE (ring.snapshot (s));
        EXPECT_TRUE (s.samples.empty());
        EXPECT_EQ (s.count, 0u);
        EXPECT_EQ (s.sampleRate, 0.0);

        // 262143 more samples: the bad one is still the oldest of the newest 262144.
        pushRange (ring, 1001, ringSize - 1);
        EXPECT_FALSE (ring.snapshot (s));

        // One more and it has left.
        pushRange (ring, 1001 + ringSize - 1, 1);
        ASSERT_TRUE (ring.snapshot (s));
        EXPECT_EQ (s.count, 1001u + ringSize);
        expectNewest (s, 1001, ringSize);
    }
}

TEST (CaptureRing, RestartExcludesOlderSamplesAndSurvivesABadRate)
{
    CaptureRing ring;
    ring.restartWindow (48000.0);
    pushRange (ring, 0, 5000);
    ring.restartWindow (88200.0);
    pushRange (ring, 5000, 10);

    CaptureSnapshot s;
    ASSERT_TRUE (ring.snapshot (s));
    EXPECT_EQ (s.count, 10u);
    EXPECT_EQ (s.sampleRate, 88200.0);
    expectNewest (s, 5000, 10);

    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        ring.restartWindow (rate);
        EXPECT_FALSE (ring.snapshot (s)) << rate;
        EXPECT_TRUE (s.samples.empty());
    }
}

// Runs under ThreadSanitizer in the thread-sanitizer build: the audio thread
// writes while the message thread takes snapshots. A snapshot may fail when it
// loses a race, but one that succeeds is never torn.
TEST (CaptureRing, SnapshotsTakenWhileTheWriterRunsAreConsistent)
{
    CaptureRing ring;
    ring.restartWindow (48000.0);
    constexpr std::uint64_t total = 3000000;
    std::atomic<int> attempts { 0 };

    std::thread writer ([&]
    {
        std::uint64_t next = 0;
        // Keep writing until the reader has tried often enough to overlap with us.
        while (next < total || attempts.load() < 8)
        {
            for (int i = 0; i < 48; ++i)
                ring.push (valueFor (next++));
            ring.publish();
        }
    });

    int successes = 0;
    bool consistent = true;
    CaptureSnapshot s;
    while (attempts.load() < 8)
    {
        if (ring.snapshot (s))
        {
            ++successes;
            const auto n = std::min (s.count, ringSize);
            for (std::uint64_t j = 0; j < n && consistent; ++j)
                consistent = s.samples[ringSize - n + j] == valueFor (s.count - n + j);
            for (std::uint64_t k = 0; k < ringSize - n && consistent; ++k)
                consistent = s.samples[k] == 0.0f;
        }
        else
        {
            consistent = consistent && s.samples.empty() && s.count == 0;
        }
        ++attempts;
    }
    writer.join();
    RecordProperty ("successfulSnapshotsDuringWrites", successes);

    EXPECT_TRUE (consistent);
    ASSERT_TRUE (ring.snapshot (s));
    expectNewest (s, 0, s.count);
    EXPECT_GE (s.count, total);
}
} // namespace
