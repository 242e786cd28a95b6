/*
 * Checks DetectorChain against hand-worked numbers: the per-rate bin layout, BandBins rounding,
 * the sample-rate fallback, the K-weighting curve, the silence floor, reduction decay, the
 * threshold and likelihood formulas recomputed from each frame record, sensitivity clamping, one
 * trace record per 48-sample hop, what prepare and resetState restore, and the absence of heap
 * allocation while processing. Each chain is built by makeChain, which calls prepare and then
 * resetState, and is driven by feed, which splits a signal into blocks. sameRecords compares whole
 * traces so that two runs can be shown identical.
 */
#include "engine/DetectorChain.h"

#include "AllocationCounter.h"
#include "SyntheticSpeech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using wendrel::engine::BandBins;
using wendrel::engine::DetectorChain;
using wendrel::engine::FrameRecord;

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
const double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Calls prepare before resetState, the order every test here follows. The trace flag decides
// whether process appends a FrameRecord per hop, as the no-trace case in TraceHasOneRecordPerHop
// shows.
std::unique_ptr<DetectorChain> makeChain (double sampleRate, bool trace = true)
{
    auto chain = std::make_unique<DetectorChain>();
    chain->prepare (sampleRate, trace);
    chain->resetState();
    return chain;
}

// Hands the signal over in blocks of the given size, with a shorter last block: 4800 samples at
// the default 1000 go as four blocks of 1000 and one of 800.
void feed (DetectorChain& chain, const std::vector<float>& signal, int block = 1000)
{
    for (size_t pos = 0; pos < signal.size(); pos += (size_t) block)
        chain.process (signal.data() + pos, (int) std::min<size_t> ((size_t) block, signal.size() - pos));
}

// Lists the fourteen float fields in a fixed order so that two records can be compared with vector
// ==. timeSeconds is compared separately by sameRecords.
std::vector<float> recordFields (const FrameRecord& r)
{
    return { r.bandDb, r.voiceDb, r.centroidHz, r.flatness, r.voiceEnvelopeDb, r.jumpDb, r.bandRawDb, r.confidence,
             r.likelihood, r.loudnessDb, r.tiltDb, r.thresholdDb, r.overThresholdDb, r.reductionDb };
}

// Exact comparison: a different length, time or field value makes the traces differ, and because
// NaN never equals itself, a NaN field would as well.
bool sameRecords (const std::vector<FrameRecord>& a, const std::vector<FrameRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].timeSeconds != b[i].timeSeconds || recordFields (a[i]) != recordFields (b[i]))
            return false;
    return true;
}

//==============================================================================
struct Layout
{
    double sampleRate;
    float binHz;
    int loBin, hiBin, voiceLo, voiceHi, centroidFrom, tiltLowFrom, tiltLowTo, tiltHighFrom, tiltHighTo;
};

// nearest(Hz / (sampleRate / 256)) worked out by hand for each rate.
const Layout layouts[] = {
    { 44100.0, 172.265625f, 26, 58, 1, 16, 12, 1, 9, 17, 52 },
    { 48000.0, 187.5f, 24, 53, 1, 15, 11, 1, 8, 16, 48 },
    { 88200.0, 344.53125f, 13, 29, 1, 8, 6, 1, 4, 9, 26 },
    { 96000.0, 375.0f, 12, 27, 1, 7, 5, 1, 4, 8, 24 },
    { 192000.0, 750.0f, 6, 13, 1, 4, 3, 1, 2, 4, 12 },
};

class DetectorLayout : public ::testing::TestWithParam<Layout> {};

TEST_P (DetectorLayout, BinsFollowTheSampleRate)
{
    const auto& l = GetParam();
    DetectorChain chain;
    chain.prepare (l.sampleRate, false);

    // At 48 kHz binHz is 48000 / 256 = 187.5, so loBin 24 and hiBin 53 are the bins the BandBins
    // test gets from 4500 Hz and from 10000 / 187.5 = 53.3.
    EXPECT_EQ (chain.band.binHz, l.binHz);
    EXPECT_EQ (chain.band.loBin, l.loBin);
    EXPECT_EQ (chain.band.hiBin, l.hiBin);
    EXPECT_EQ (chain.getVoiceLoBin(), l.voiceLo);
    EXPECT_EQ (chain.getVoiceHiBin(), l.voiceHi);
    EXPECT_EQ (chain.getCentroidFromBin(), l.centroidFrom);
    EXPECT_EQ (chain.getTiltLowFromBin(), l.tiltLowFrom);
    EXPECT_EQ (chain.getTiltLowToBin(), l.tiltLowTo);
    EXPECT_EQ (chain.getTiltHighFromBin(), l.tiltHighFrom);
    EXPECT_EQ (chain.getTiltHighToBin(), l.tiltHighTo);
    // One frame per 48-sample hop: 1 ms at 48 kHz and 0.25 ms at 192 kHz.
    EXPECT_DOUBLE_EQ (chain.getFramePeriod(), 48.0 / l.sampleRate);
}

// Names each case by its rate as an integer, such as 44100, because gtest case names may hold only
// letters, digits and underscores, and std::to_string of a double would add a decimal point.
INSTANTIATE_TEST_SUITE_P (Rates, DetectorLayout, ::testing::ValuesIn (layouts),
                          [] (const auto& caseInfo) { return std::to_string ((int) caseInfo.param.sampleRate); });

TEST (BandBins, SetFromHzRoundsAndClamps)
{
    // At 187.5 Hz per bin the rows pin down the rules. loBin is lo rounded and clamped to 1..127,
    // and hiBin is hi rounded and clamped to loBin + 1..128. A NaN on either side lands on the
    // lower limit. For example, 20000 Hz rounds to 107 for both edges, so hiBin is pushed to 108.
    // With 4500 over 1000, hiBin would be 5 and is raised to 25.
    struct Row { float lo, hi; int loBin, hiBin; };
    const Row rows[] = {
        { 4500.0f, 10000.0f, 24, 53 },
        { 1000.0f, 1000.0f, 5, 6 },      // hiBin is always at least loBin + 1
        { 20000.0f, 20000.0f, 107, 108 },
        { 30000.0f, 30000.0f, 127, 128 }, // loBin never above 127, hiBin never above 128
        { 0.0f, 0.0f, 1, 2 },
        { -500.0f, 50000.0f, 1, 128 },
        { 4500.0f, 1000.0f, 24, 25 },
        { 4593.75f, 4781.25f, 25, 26 },   // 24.5 and 25.5 round away from zero
        { 4593.7f, 4781.2f, 24, 25 },
        { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1, 128 },
        { -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1, 2 },
    };

    for (const auto& r : rows)
    {
        BandBins b;
        // Sets binHz directly, without prepare, so that each row can be worked out at the 48 kHz
        // width.
        b.binHz = 187.5f;
        b.setFromHz (r.lo, r.hi);
        EXPECT_EQ (b.loBin, r.loBin) << r.lo << " " << r.hi;
        EXPECT_EQ (b.hiBin, r.hiBin) << r.lo << " " << r.hi;
    }
}

// A rate no host passes must not divide by zero: the chain falls back to 48 kHz.
TEST (DetectorChain, UnusableSampleRateFallsBackTo48k)
{
    // Zero, negative, NaN and infinite rates must all take the fallback.
    for (const double sr : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        auto chain = makeChain (sr);
        EXPECT_EQ (chain->getSampleRate(), 48000.0);
        EXPECT_EQ (chain->band.binHz, 187.5f);
        // At the fallback rate, 4800 samples are 4800 / 48 = 100 hops, so the last frame time is
        // 99 ms.
        feed (*chain, wendrel::test::makeWhiteNoise (4800, 1, 0.5f));
        ASSERT_EQ (chain->trace.size(), 100u);
        EXPECT_TRUE (std::isfinite (chain->lastFrame.loudnessDb));
        EXPECT_DOUBLE_EQ (chain->lastFrame.timeSeconds, 99 * 0.001);
    }
}

// The 48 kHz coefficients published with ITU-R BS.1770, evaluated on the unit circle.
TEST (DetectorChain, KWeightingMatchesTheBs1770FilterAt48k)
{
    // Power response of the shelf and high-pass biquads in cascade. std::norm gives the squared
    // magnitude, which is why the tests below take 10 * log10 of kw to get dB.
    const auto response = [] (double f)
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * f / 48000.0);
        const auto z2 = z1 * z1;
        const auto shelf = (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2)
                           / (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
        const auto highPass = (1.0 - 2.0 * z1 + z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
        return std::norm (shelf * highPass);
    };

    DetectorChain chain;
    chain.prepare (48000.0, false);
    const auto& kw = chain.getKWeight();

    for (const int k : { 0, 1, 2, 5, 11, 24, 53, 80, 128 })
    {
        // Bin 0 is evaluated at 1 Hz instead of at DC, where the high-pass numerator 1 - 2z + z²
        // is exactly zero. The reference detector makes the same substitution.
        const double f = std::max (k * 187.5, 1.0);
        const double expected = response (f);
        // Allows a relative error of 0.02 % of the expected power at each bin.
        EXPECT_NEAR (kw[(size_t) k], expected, 2.0e-4 * expected) << "bin " << k;
    }

    // The shelf lifts the top by about 4 dB; the high-pass removes 1 Hz almost entirely.
    EXPECT_NEAR (10.0 * std::log10 (kw[128]), 4.0, 0.2);
    EXPECT_LT (kw[0], 1.0e-6f);
}

TEST (DetectorChain, KWeightingAtOtherRatesHasTheSameShape)
{
    for (const double sr : sampleRates)
    {
        DetectorChain chain;
        chain.prepare (sr, false);
        const auto& kw = chain.getKWeight();
        // Rounds a frequency to its bin at this rate. For example, 10000 Hz at 44.1 kHz is 10000 /
        // 172.27 = 58.05, which is bin 58.
        const auto binAt = [&] (double hz) { return (size_t) std::lround (hz / (sr / 256.0)); };
        EXPECT_NEAR (10.0 * std::log10 (kw[binAt (10000.0)]), 4.0, 0.3) << sr;
        EXPECT_NEAR (10.0 * std::log10 (kw[binAt (500.0)]), 0.0, 0.5) << sr;
        EXPECT_LT (kw[0], 1.0e-5f) << sr;
    }
}

TEST (DetectorChain, DigitalSilenceGivesTheFloor)
{
    auto chain = makeChain (48000.0);
    feed (*chain, std::vector<float> (48000, 0.0f));

    // 48000 samples give 1000 hops of 48.
    ASSERT_EQ (chain->trace.size(), 1000u);
    for (const auto& r : chain->trace)
    {
        EXPECT_EQ (r.bandRawDb, -120.0f);
        EXPECT_EQ (r.bandDb, -120.0f);
        EXPECT_EQ (r.voiceDb, -120.0f);
        EXPECT_EQ (r.loudnessDb, -120.0f);
        // Tilt is a difference of two levels, so with both sides at the floor it is 0 dB rather
        // than -120.
        EXPECT_EQ (r.tiltDb, 0.0f);
        EXPECT_EQ (r.likelihood, 0.0f);
        EXPECT_EQ (r.reductionDb, 0.0f);
        EXPECT_EQ (r.centroidHz, 0.0f);
    }
    EXPECT_FALSE (chain->tracker.active);
    EXPECT_FALSE (chain->tracker.pendingValid);
}

TEST (DetectorChain, ReductionDecaysToZeroInSilence)
{
    auto chain = makeChain (48000.0);
    // Speech comes first so that there is a reduction to decay; requiring a peak above 1 dB keeps
    // the test from passing on a chain that never reduced at all.
    feed (*chain, wendrel::test::makeSyntheticSpeech (48000.0, 5).samples);
    float peak = 0.0f;
    for (const auto& r : chain->trace)
        peak = std::max (peak, r.reductionDb);
    ASSERT_GT (peak, 1.0f);

    // 35 ms per neper: 1 s of silence takes it down by about 124 dB.
    feed (*chain, std::vector<float> (48000, 0.0f));
    // In the reference the reduction release multiplies by exp(-1/35) per 1 ms frame once its
    // target is zero. Over 1000 silent frames that is exp(-28.6), about 4e-13, far below the 1e-6
    // bound.
    EXPECT_LT (chain->lastFrame.reductionDb, peak * 1.0e-6f);
    EXPECT_EQ (chain->lastFrame.likelihood, 0.0f);
    // Confidence releases with a 30 ms constant in the reference, so it falls by exp(-1000/30)
    // over the second.
    EXPECT_LT (chain->lastFrame.confidence, 1.0e-6f);
}

TEST (DetectorChain, AbsoluteThresholdIgnoresLoudness)
{
    // The two levels are 54 dB apart and must still give the same threshold.
    for (const float level : { 0.001f, 0.5f })
    {
        auto chain = makeChain (48000.0);
        chain->settings.absoluteThreshold = true;
        chain->settings.absThreshold = -30.0f;
        chain->settings.thresholdOffset = 3.0f;
        auto signal = wendrel::test::makeWhiteNoise (24000, 2, level);
        feed (*chain, signal);
        for (const auto& r : chain->trace)
        {
            // -30 dB absolute plus the 3 dB offset.
            ASSERT_EQ (r.thresholdDb, -27.0f);
            ASSERT_FLOAT_EQ (r.overThresholdDb, r.bandDb + 27.0f);
        }
    }
}

TEST (DetectorChain, RelativeThresholdFollowsLoudnessTiltAndCalibration)
{
    struct Row { float refCal, offset; };
    for (const Row row : { Row { 0.0f, 0.0f }, Row { 2.5f, -1.5f }, Row { -6.0f, 12.0f } })
    {
        auto chain = makeChain (48000.0);
        chain->settings.refCalDb = row.refCal;
        chain->settings.thresholdOffset = row.offset;
        feed (*chain, wendrel::test::makeSyntheticSpeech (48000.0, 3).samples);

        bool sawLowTilt = false, sawHighTilt = false;
        for (const auto& r : chain->trace)
        {
            // Example: loudness -30 dB, tilt 10 dB, refCal 2.5 and offset -1.5 give -30 - 20 + 2.5
            // - 0.9 * 4 - 1.5 = -52.6 dB. Once the tilt is more than 14 dB away from 6, it no
            // longer moves the threshold.
            const float expected = r.loudnessDb - 20.0f + row.refCal - 0.9f * std::clamp (r.tiltDb - 6.0f, -14.0f, 14.0f) + row.offset;
            ASSERT_NEAR (r.thresholdDb, expected, 1.0e-4f);
            ASSERT_NEAR (r.overThresholdDb, r.bandDb - r.thresholdDb, 1.0e-4f);
            sawLowTilt |= r.tiltDb < 6.0f;
            sawHighTilt |= r.tiltDb > 6.0f;
        }
        // Both signs of the tilt term must occur, or the check would not cover it.
        EXPECT_TRUE (sawLowTilt && sawHighTilt);
    }
}

// The likelihood recomputed from each record's own fields: the position term gates
// it to 0 at 3 kHz and below and is 1 from 4.8 kHz up.
TEST (DetectorChain, LikelihoodFollowsCentroidContrastFlatnessAndLevel)
{
    // Smoothstep: 0 at or below 0, 1 at or above 1, and 3y² - 2y³ in between.
    const auto ss = [] (double x) { const double y = std::clamp (x, 0.0, 1.0); return y * y * (3.0 - 2.0 * y); };

    for (const float sensitivity : { 0.0f, 50.0f, 100.0f })
    {
        auto chain = makeChain (48000.0);
        chain->settings.sensitivity = sensitivity;
        feed (*chain, wendrel::test::makeSyntheticSpeech (48000.0, 8).samples);

        int gated = 0, full = 0, between = 0;
        for (const auto& r : chain->trace)
        {
            // Sensitivity 0, 50 and 100 give exponents 1.7, 1.15 and 0.6. A product in [0, 1]
            // raised to a smaller power grows, so higher sensitivity gives a higher likelihood.
            const double exponent = 1.7 - 1.1 * sensitivity / 100.0;
            const double rest = ss ((r.bandDb - r.voiceDb + 8.0) / 10.0) * ss ((r.flatness - 0.1) / 0.18);
            // The level gate multiplies after the power, so the exponent does not apply to it.
            const double gate = ss ((r.bandDb - r.loudnessDb + 55.0) / 10.0);

            if (r.centroidHz <= 3000.0f)
            {
                ASSERT_EQ (r.likelihood, 0.0f) << r.timeSeconds;
                ++gated;
            }
            else if (r.centroidHz >= 4800.0f)
            {
                ASSERT_NEAR (r.likelihood, std::pow (rest, exponent) * gate, 2.0e-5) << r.timeSeconds;
                ++full;
            }
            else
            {
                const double position = ss ((r.centroidHz - 3000.0) / 1800.0);
                ASSERT_NEAR (r.likelihood, std::pow (position * rest, exponent) * gate, 2.0e-5) << r.timeSeconds;
                ++between;
            }
        }
        // The minimum counts make sure each centroid branch was actually exercised.
        EXPECT_GT (gated, 100);
        EXPECT_GT (full, 100);
        EXPECT_GT (between, 5);
    }
}

TEST (DetectorChain, SensitivityIsClampedBeforeUse)
{
    const auto signal = wendrel::test::makeSyntheticSpeech (48000.0, 4).samples;
    const auto traceFor = [&signal] (float sensitivity)
    {
        auto chain = makeChain (48000.0);
        chain->settings.sensitivity = sensitivity;
        feed (*chain, signal);
        return chain->trace;
    };

    // Values outside 0..100 must behave exactly like the nearest limit.
    EXPECT_TRUE (sameRecords (traceFor (-40.0f), traceFor (0.0f)));
    EXPECT_TRUE (sameRecords (traceFor (250.0f), traceFor (100.0f)));
    // Shows that sensitivity changes the trace at all, so the two equalities above are not
    // trivially true.
    EXPECT_FALSE (sameRecords (traceFor (0.0f), traceFor (100.0f)));
}

TEST (DetectorChain, TraceHasOneRecordPerHop)
{
    auto chain = makeChain (48000.0, true);
    // Capacity reserved by prepare, so appending records need not allocate.
    EXPECT_GE (chain->trace.capacity(), 65536u);
    feed (*chain, wendrel::test::makeWhiteNoise (262144, 1, 0.1f), 1024);
    // 262144 / 48 = 5461.33, so there are 5461 whole hops; the last 16 samples do not complete a
    // hop.
    ASSERT_EQ (chain->trace.size(), 5461u);
    for (size_t i = 0; i < chain->trace.size(); ++i)
        ASSERT_DOUBLE_EQ (chain->trace[i].timeSeconds, (double) i * 48.0 / 48000.0);

    // Odd block sizes change nothing.
    auto other = makeChain (48000.0, true);
    // 317 shares no factor with 48, so hops straddle block boundaries all the way through.
    feed (*other, wendrel::test::makeWhiteNoise (262144, 1, 0.1f), 317);
    EXPECT_TRUE (sameRecords (chain->trace, other->trace));

    auto noTrace = makeChain (48000.0, false);
    feed (*noTrace, wendrel::test::makeWhiteNoise (4800, 1, 0.1f));
    EXPECT_TRUE (noTrace->trace.empty());
    // Frames are still counted when no trace is kept.
    EXPECT_EQ (noTrace->getFrameCount(), 100);
}

TEST (DetectorChain, PrepareKeepsSettingsAndRestartsTheClock)
{
    auto chain = makeChain (48000.0, true);
    chain->settings.amount = 70.0f;
    chain->settings.range = 9.0f;
    feed (*chain, wendrel::test::makeWhiteNoise (4800, 1, 0.1f));
    ASSERT_EQ (chain->getFrameCount(), 100);

    // Switches rate through prepare: 4500 Hz at 375 Hz per bin gives loBin 12.
    chain->prepare (96000.0, true);
    EXPECT_EQ (chain->settings.amount, 70.0f);
    EXPECT_EQ (chain->settings.range, 9.0f);
    EXPECT_EQ (chain->getFrameCount(), 0);
    EXPECT_TRUE (chain->trace.empty());
    EXPECT_EQ (chain->lastFrame.bandDb, -120.0f);
    EXPECT_EQ (chain->band.loBin, 12);
    EXPECT_EQ (chain->tracker.storedCount, 0);
}

// A chain that has run and is then reset behaves exactly like a fresh one.
TEST (DetectorChain, ResetStateReturnsToTheStart)
{
    const auto speech = wendrel::test::makeSyntheticSpeech (48000.0, 6).samples;
    auto fresh = makeChain (48000.0, true);
    feed (*fresh, speech);

    auto used = makeChain (48000.0, true);
    feed (*used, wendrel::test::makeSyntheticSpeech (48000.0, 7).samples);
    // Uses the same prepare-then-resetState order as makeChain, so the used chain should start
    // exactly as a fresh one.
    used->prepare (48000.0, true);
    used->resetState();
    feed (*used, speech);

    EXPECT_TRUE (sameRecords (fresh->trace, used->trace));
    EXPECT_EQ (fresh->tracker.storedCount, used->tracker.storedCount);
}

TEST (DetectorChain, ProcessAllocatesNothingWithoutTrace)
{
    auto chain = makeChain (48000.0, false);
    const auto speech = wendrel::test::makeSyntheticSpeech (48000.0, 2).samples;

    // Counts allocations made while the counter is alive, so resetState and the 1024-sample block
    // count as well.
    wendrel::test::ScopedAllocationCounter counter;
    // Feeds only whole 48-sample hops, one per call.
    for (size_t pos = 0; pos + 48 <= speech.size(); pos += 48)
        chain->process (speech.data() + pos, 48);
    const auto found = chain->tracker.storedCount;
    chain->resetState();
    chain->process (speech.data(), 1024);
    EXPECT_EQ (counter.count(), 0);
    // More than three stored events shows that the event-storing path ran while allocations were
    // being counted.
    EXPECT_GT (found, 3);
}

TEST (DetectorChain, TraceStaysWithinItsReservation)
{
    auto chain = makeChain (44100.0, true);
    const auto noise = wendrel::test::makeWhiteNoise (262144, 3, 0.2f);

    wendrel::test::ScopedAllocationCounter counter;
    feed (*chain, noise, 1024);
    EXPECT_EQ (counter.count(), 0);
    // Integer division gives 262144 / 48 = 5461 records, all of which fit within the capacity
    // reserved at prepare.
    EXPECT_EQ (chain->trace.size(), 262144u / 48u);
}
} // namespace
