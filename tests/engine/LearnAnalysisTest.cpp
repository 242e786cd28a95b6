/*
 * Checks learnFromTrace and percentile against worked numbers. frame builds a FrameRecord from the
 * four quantities the learner reads, and expectDefaults pins the fallback result returned when too
 * few frames are confident. The learned values come from percentiles over confident frames only:
 * band edges from the 10th and 90th centroid percentiles scaled by 0.71 and 1.41 and clamped,
 * calibration from the median over-threshold level, and amount from the median wanted depth.
 */
#include "engine/LearnAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
using wendrel::engine::FrameRecord;
using wendrel::engine::learnFromTrace;
using wendrel::engine::LearnResult;
using wendrel::engine::percentile;

// The voice envelope is fixed at -30 dB so only bandDb carries the wanted depth; with the default
// 3 dB, bandDb is -29 dB.
FrameRecord frame (float confidence, float centroidHz, float overThresholdDb = 0.0f, float wantedDepthDb = 3.0f)
{
    FrameRecord f;
    f.confidence = confidence;
    f.centroidHz = centroidHz;
    f.overThresholdDb = overThresholdDb;
    f.voiceEnvelopeDb = -30.0f;
    f.bandDb = -30.0f + wantedDepthDb - 2.0f; // wanted depth = bandDb - envelope + 2
    return f;
}

// frames is checked even on the fallback path: it counts the confident frames seen, 39 in the
// threshold test, not the length of the whole trace.
void expectDefaults (const LearnResult& r, int frames)
{
    EXPECT_FALSE (r.learned);
    EXPECT_EQ (r.bandLo, 4500.0f);
    EXPECT_EQ (r.bandHi, 10000.0f);
    EXPECT_EQ (r.refCalDb, 0.0f);
    EXPECT_EQ (r.amount, 100.0f);
    EXPECT_EQ (r.frames, frames);
}

TEST (Percentile, PicksTheTruncatedRankWithoutInterpolation)
{
    std::vector<float> values;
    for (int i = 100; i >= 1; --i)
        values.push_back (static_cast<float> (i));
    // A fixed seed keeps the shuffle repeatable while making sure percentile gets unsorted input.
    // Worked case: p = 0.9 gives rank floor(89.1) = 89, the 90th smallest value, which is 90.
    std::shuffle (values.begin(), values.end(), std::mt19937 (7));

    struct Case { float p; float expected; };
    // n = 100: rank floor(p * 99); p outside 0..1 is clamped.
    for (const auto& c : { Case { 0.1f, 10.0f }, Case { 0.5f, 50.0f }, Case { 0.9f, 90.0f },
                           Case { 0.0f, 1.0f }, Case { 1.0f, 100.0f }, Case { -3.0f, 1.0f }, Case { 7.0f, 100.0f } })
    {
        // Each case works on a fresh copy, so no case sees the vector as an earlier call left it.
        auto copy = values;
        EXPECT_EQ (percentile (copy, c.p), c.expected) << c.p;
    }
}

TEST (LearnFromTrace, TooFewConfidentFramesGiveTheDefaults)
{
    expectDefaults (learnFromTrace ({}), 0);

    // The 0.6 threshold is inclusive and the count needed is 40: 39 frames at 0.6 plus 200 at
    // 0.5999 still give the defaults, and one more frame at 0.6 switches to a learned result.
    std::vector<FrameRecord> trace (39, frame (0.6f, 7000.0f));
    for (int i = 0; i < 200; ++i)
        trace.push_back (frame (0.5999f, 7000.0f)); // below the confidence test
    expectDefaults (learnFromTrace (trace), 39);

    trace.push_back (frame (0.6f, 7000.0f));
    const auto r = learnFromTrace (trace);
    EXPECT_TRUE (r.learned);
    EXPECT_EQ (r.frames, 40);
}

struct BandCase { float centroid; float bandLo; float bandHi; };

class LearnBand : public ::testing::TestWithParam<BandCase> {};

TEST_P (LearnBand, FollowsTheCentroids)
{
    const auto c = GetParam();
    // Fifty equal centroids make every percentile the centroid itself, so the expected edges
    // follow from the scaling and clamps alone.
    const std::vector<FrameRecord> trace (50, frame (0.9f, c.centroid));
    const auto r = learnFromTrace (trace);
    ASSERT_TRUE (r.learned);
    EXPECT_NEAR (r.bandLo, c.bandLo, 0.01f);
    EXPECT_NEAR (r.bandHi, c.bandHi, 0.01f);
}

// 7000: 4970 and max(6958, 9870); 20000: 14200 and min(28200, 20000);
// 1000: the lower limit 1000 and 1.41 x 1000.
INSTANTIATE_TEST_SUITE_P (WorkedNumbers, LearnBand, ::testing::Values (
    BandCase { 7000.0f, 4970.0f, 9870.0f },
    BandCase { 20000.0f, 14200.0f, 20000.0f },
    BandCase { 1000.0f, 1000.0f, 1410.0f },
    BandCase { 25000.0f, 16000.0f, 20000.0f }, // 0.71 x 25000 clamps to 16000
    BandCase { 5000.0f, 3550.0f, 7050.0f }));

TEST (LearnFromTrace, BandUsesTheTenthAndNinetiethPercentiles)
{
    // Centroids 4000 + 40k for k = 0..99, in scrambled order: p10 is k = 9, p90 is k = 89.
    std::vector<FrameRecord> trace;
    for (int k = 0; k < 100; ++k)
        trace.push_back (frame (1.0f, 4000.0f + 40.0f * static_cast<float> ((k * 37) % 100)));
    const auto r = learnFromTrace (trace);
    EXPECT_NEAR (r.bandLo, 0.71f * 4360.0f, 0.01f);
    EXPECT_NEAR (r.bandHi, 1.41f * 7560.0f, 0.01f);
}

TEST (LearnFromTrace, CalibrationIsTheMedianOverThresholdMinusSix)
{
    // 41 confident frames over -16..24 dB: the median (rank 20) is 4 dB.
    std::vector<FrameRecord> trace;
    for (int k = 0; k < 41; ++k)
        trace.push_back (frame (0.8f, 7000.0f, static_cast<float> ((k * 13) % 41) - 16.0f));
    trace.push_back (frame (0.1f, 7000.0f, 100.0f)); // not confident: ignored
    EXPECT_NEAR (learnFromTrace (trace).refCalDb, -2.0f, 1.0e-6f);

    // A median far out (a trace of damaged frames) is held to +-60 dB.
    for (const auto& [median, expected] : { std::pair { 1000.0f, 60.0f }, std::pair { -1000.0f, -60.0f },
                                            std::pair { 65.5f, 59.5f }, std::pair { -53.5f, -59.5f } })
    {
        // 41 equal frames make the median the given level; 65.5 - 6 = 59.5 lands just inside the
        // limit while 1000 - 6 is held at 60.
        EXPECT_EQ (learnFromTrace (std::vector<FrameRecord> (41, frame (0.8f, 7000.0f, median))).refCalDb, expected)
            << median;
    }
}

TEST (LearnFromTrace, AmountMapsTheMedianWantedDepth)
{
    struct Case { float depth; float amount; };
    // 300 / x clamped to 30..150, and 100 at 0.5 dB or less.
    for (const auto& c : { Case { 0.4f, 100.0f }, Case { 0.5f, 100.0f }, Case { -5.0f, 100.0f },
                           Case { 3.0f, 100.0f }, Case { 6.0f, 50.0f }, Case { 12.0f, 30.0f },
                           Case { 2.0f, 150.0f }, Case { 1.0f, 150.0f }, Case { 4.0f, 75.0f } })
    {
        // Depth reaches the learner only through bandDb. Worked: 6 dB gives 300 / 6 = 50, 12 dB
        // gives 25 raised to 30, and 1 dB gives 300 lowered to 150.
        const std::vector<FrameRecord> trace (45, frame (0.7f, 7000.0f, 0.0f, c.depth));
        EXPECT_NEAR (learnFromTrace (trace).amount, c.amount, 1.0e-4f) << c.depth;
    }
}
} // namespace
