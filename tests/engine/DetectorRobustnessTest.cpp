/*
 * Checks DetectorChain's event output and its behaviour on hostile input. Synthetic speech at five
 * rates must give exactly one event per ess and none for clicks, and single clicks in noise must
 * open events that are then dropped. Eleven stress signals at every rate must leave every frame
 * value finite, normal and in range, and after six seconds of silence must not change where speech
 * events are found. NaN and infinite samples must act exactly like zeros. allEvents reads the
 * tracker's 64-slot ring oldest first and appends the pending event, and allFieldsClean checks
 * each trace record.
 */
#include "engine/DetectorChain.h"

#include "SyntheticSpeech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using wendrel::engine::DetectorChain;
using wendrel::engine::EventRecord;
using wendrel::engine::FrameRecord;

namespace
{
const double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

std::unique_ptr<DetectorChain> makeChain (double sampleRate)
{
    auto chain = std::make_unique<DetectorChain>();
    // Trace is always on, since every test here reads it.
    chain->prepare (sampleRate, true);
    chain->resetState();
    return chain;
}

void feed (DetectorChain& chain, const std::vector<float>& signal, int block = 512)
{
    for (size_t pos = 0; pos < signal.size(); pos += (size_t) block)
        chain.process (signal.data() + pos, (int) std::min<size_t> ((size_t) block, signal.size() - pos));
}

// The stored events followed by the pending one, oldest first.
std::vector<EventRecord> allEvents (const DetectorChain& chain)
{
    const auto& tr = chain.tracker;
    std::vector<EventRecord> events;
    // storedCount counts every event ever stored, but the ring keeps only the last 64. With 70
    // stored, i runs from 6 to 69, reading slots 6..63 and then 0..5.
    const auto count = std::min<int64_t> (tr.storedCount, 64);
    for (int64_t i = tr.storedCount - count; i < tr.storedCount; ++i)
        events.push_back (tr.ring[(size_t) (i % 64)]);
    // The pending event is not in the ring yet, so it comes last.
    if (tr.pendingValid)
        events.push_back (tr.pending);
    return events;
}

// Zero passes; only infinities, NaN and subnormals fail.
bool isClean (float x) { return std::isfinite (x) && std::fpclassify (x) != FP_SUBNORMAL; }

::testing::AssertionResult allFieldsClean (const FrameRecord& r)
{
    const float fields[] = { r.bandDb, r.voiceDb, r.centroidHz, r.flatness, r.voiceEnvelopeDb, r.jumpDb, r.bandRawDb,
                             r.confidence, r.likelihood, r.loudnessDb, r.tiltDb, r.thresholdDb, r.overThresholdDb,
                             r.reductionDb };
    for (size_t i = 0; i < std::size (fields); ++i)
        if (! isClean (fields[i]))
            return ::testing::AssertionFailure() << "field " << i << " = " << fields[i] << " at " << r.timeSeconds;
    // Flatness may pass 1 only by rounding, since a geometric mean never exceeds the arithmetic
    // one.
    if (! (r.likelihood >= 0.0f && r.likelihood <= 1.0f && r.confidence >= 0.0f && r.confidence <= 1.0f
           && r.reductionDb >= 0.0f && r.reductionDb <= 6.0f && r.flatness >= 0.0f && r.flatness <= 1.0001f))
        return ::testing::AssertionFailure() << "out of range at " << r.timeSeconds;
    return ::testing::AssertionSuccess();
}

//==============================================================================
class SpeechAtRate : public ::testing::TestWithParam<double> {};

// Every synthetic ess becomes exactly one event, and no click becomes one.
TEST_P (SpeechAtRate, FindsEveryEssAndRejectsTheClicks)
{
    const double sr = GetParam();
    const auto speech = wendrel::test::makeSyntheticSpeech (sr, 17);
    // The generated material must hold enough esses and clicks for the checks to mean something.
    ASSERT_GE (speech.esses.size(), 6u);
    ASSERT_GE (speech.clicks.size(), 4u);

    auto chain = makeChain (sr);
    feed (*chain, speech.samples);
    const auto events = allEvents (*chain);

    // Frame time t analyses the input up to about t + 1 ms; allow for the smoothing.
    const auto overlaps = [] (const EventRecord& e, double from, double to) { return e.start <= to && e.end >= from; };

    // Counts matches per event, so an event that matches two esses, or none, is reported.
    std::vector<int> hits (events.size(), 0);
    for (const auto& ess : speech.esses)
    {
        int found = 0;
        for (size_t i = 0; i < events.size(); ++i)
            if (overlaps (events[i], ess.start - 0.01, ess.end + 0.01))
            {
                ++found;
                ++hits[i];
                // Each matching event must last more than half as long as its ess.
                EXPECT_GT (events[i].end - events[i].start, 0.5 * (ess.end - ess.start)) << "ess at " << ess.start;
                EXPECT_GT (events[i].centroidMeanHz, 5000.0f);
                EXPECT_LT (events[i].centroidMeanHz, 9000.0f);
                EXPECT_GT (events[i].peakConfidence, 0.8f);
                EXPECT_GT (events[i].peakReductionDb, 1.0f);
                EXPECT_FALSE (events[i].transient);
            }
        EXPECT_EQ (found, 1) << "ess at " << ess.start << " s";
    }

    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ (hits[i], 1) << "event at " << events[i].start << " s matches no ess";

    EXPECT_EQ (events.size(), speech.esses.size());
    // The last ess is still pending at the end, not yet moved into the ring.
    EXPECT_TRUE (chain->tracker.pendingValid);

    for (const auto& r : chain->trace)
        ASSERT_TRUE (allFieldsClean (r));
}

INSTANTIATE_TEST_SUITE_P (Rates, SpeechAtRate, ::testing::ValuesIn (sampleRates),
                          [] (const auto& caseInfo) { return std::to_string ((int) caseInfo.param); });

// Each click alone opens an event that the tracker throws away as a transient.
TEST (DetectorChain, ClicksOpenEventsThatAreDiscarded)
{
    auto chain = makeChain (48000.0);
    // Noise at 3e-4 with five single-sample clicks of 0.6, placed 9600 samples (200 ms) apart.
    std::vector<float> signal = wendrel::test::makeWhiteNoise (48000, 3, 3.0e-4f);
    for (const size_t at : { 4800u, 14400u, 24000u, 33600u, 43200u })
        signal[at] = 0.6f;

    bool opened = false;
    // One hop per call, so tracker.active is sampled after every frame.
    for (size_t pos = 0; pos < signal.size(); pos += 48)
    {
        chain->process (signal.data() + pos, 48);
        opened |= chain->tracker.active;
    }

    EXPECT_TRUE (opened);
    // Nothing is pending or stored, so every opened event was discarded.
    EXPECT_FALSE (chain->tracker.pendingValid);
    EXPECT_EQ (chain->tracker.storedCount, 0);
}

//==============================================================================
struct Stress
{
    const char* name;
    std::function<std::vector<float> (double sampleRate)> make;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

std::vector<float> withBursts (std::vector<float> v, float bad, size_t every, size_t length)
{
    // Starting at every, writes length bad samples every every samples, stopping before a burst
    // would reach the end. 48000 samples with every 5000 and length 30 get nine bursts, at 5000
    // through 45000.
    for (size_t i = every; i + length < v.size(); i += every)
        for (size_t k = 0; k < length; ++k)
            v[i + k] = bad;
    return v;
}

// One second of each signal, except allNan, which is half a second.
const Stress stresses[] = {
    { "fullScaleNoise", [] (double sr) { return wendrel::test::makeWhiteNoise ((size_t) sr, 1, 1.0f); } },
    { "clippedSquare", [] (double sr)
      {
          std::vector<float> v ((size_t) sr);
          for (size_t i = 0; i < v.size(); ++i)
              v[i] = (i / 7) % 2 == 0 ? 1.0f : -1.0f;
          return v;
      } },
    { "dc", [] (double sr) { return std::vector<float> ((size_t) sr, 1.0f); } },
    { "negativeDc", [] (double sr) { return std::vector<float> ((size_t) sr, -1.0f); } },
    { "denormalNoise", [] (double sr) { return wendrel::test::makeWhiteNoise ((size_t) sr, 2, 1.0e-39f); } },
    { "tinyNoise", [] (double sr) { return wendrel::test::makeWhiteNoise ((size_t) sr, 2, 1.0e-20f); } },
    { "hugeValues", [] (double sr) { return withBursts (wendrel::test::makeWhiteNoise ((size_t) sr, 4, 0.1f), 3.0e38f, 5000, 30); } },
    { "nanBursts", [] (double sr) { return withBursts (wendrel::test::makeSyntheticSpeech (sr, 2).samples, nan, 7000, 100); } },
    { "infBursts", [] (double sr) { return withBursts (wendrel::test::makeSyntheticSpeech (sr, 2).samples, inf, 9000, 3); } },
    { "negInfBursts", [] (double sr) { return withBursts (wendrel::test::makeSyntheticSpeech (sr, 2).samples, -inf, 9000, 1); } },
    { "allNan", [] (double sr) { return std::vector<float> ((size_t) sr / 2, nan); } },
};

struct StressCase
{
    double sampleRate;
    const Stress* stress;
};

// 5 rates times 11 signals give 55 cases. The pointers refer to the static stresses array, which
// outlives every case.
std::vector<StressCase> stressCases()
{
    std::vector<StressCase> cases;
    for (const double sr : sampleRates)
        for (const auto& s : stresses)
            cases.push_back ({ sr, &s });
    return cases;
}

class DetectorStress : public ::testing::TestWithParam<StressCase> {};

// Every value stays finite and normal. Two quiet seconds bring the fast smoothers
// back to the floor; after six the slow loudness memory of even a +80 dB stress
// has gone, and the chain finds the esses of speech exactly where a fresh one does.
TEST_P (DetectorStress, ValuesStayFiniteAndRecover)
{
    const auto& c = GetParam();
    const auto speech = wendrel::test::makeSyntheticSpeech (c.sampleRate, 12).samples;
    // Whole hops throughout, so that the speech meets the same frame grid as in a fresh chain.
    const auto hops = [] (size_t n) { return (n + 47) / 48 * 48; };
    auto stress = c.stress->make (c.sampleRate);
    stress.resize (hops (stress.size()), 0.0f);

    auto chain = makeChain (c.sampleRate);
    // 777 is not a multiple of 48, so hops straddle the blocks.
    feed (*chain, stress, 777);
    feed (*chain, std::vector<float> (hops ((size_t) (2.0 * c.sampleRate)), 0.0f), 777);

    EXPECT_EQ (chain->lastFrame.bandDb, -120.0f);
    EXPECT_EQ (chain->lastFrame.likelihood, 0.0f);
    EXPECT_LT (chain->lastFrame.reductionDb, 1.0e-3f);

    feed (*chain, std::vector<float> (hops ((size_t) (4.0 * c.sampleRate)), 0.0f), 777);
    // The chain time at which the speech begins. Because everything before it is whole hops, the
    // speech meets the same frame grid as in a fresh chain.
    const auto offset = (double) chain->getFrameCount() * chain->getFramePeriod();
    feed (*chain, speech, 777);

    for (const auto& r : chain->trace)
        ASSERT_TRUE (allFieldsClean (r));

    auto fresh = makeChain (c.sampleRate);
    feed (*fresh, speech, 777);
    const auto expected = allEvents (*fresh);
    ASSERT_GT (expected.size(), 3u);

    std::vector<EventRecord> found;
    // Events starting before the offset belong to the stress or the silence and are ignored.
    for (const auto& e : allEvents (*chain))
        if (e.start >= offset)
            found.push_back (e);

    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
    {
        // A 1 µs tolerance means the events start and end on the same frames as in the fresh
        // chain.
        EXPECT_NEAR (found[i].start - offset, expected[i].start, 1.0e-6) << i;
        EXPECT_NEAR (found[i].end - offset, expected[i].end, 1.0e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndSignals, DetectorStress, ::testing::ValuesIn (stressCases()),
                          [] (const auto& caseInfo)
                          { return std::string (caseInfo.param.stress->name) + "_" + std::to_string ((int) caseInfo.param.sampleRate); });

// A NaN or infinity reads as silence for that one sample: the chain's results are
// exactly those of the same signal with zeros in place of the bad samples, so
// nothing is poisoned and detection goes on as soon as the input is finite.
TEST (DetectorChain, NonFiniteSamplesReadAsZero)
{
    for (const double sr : sampleRates)
    {
        const auto speech = wendrel::test::makeSyntheticSpeech (sr, 9);
        auto bad = speech.samples;
        auto zeroed = speech.samples;
        // Writes 150-sample bursts every 11000 samples from sample 3000, cycling NaN, +inf and
        // -inf, and puts zeros at the same places in the copy.
        for (size_t i = 3000; i + 200 < bad.size(); i += 11000)
            for (size_t k = 0; k < 150; ++k)
            {
                bad[i + k] = k % 3 == 0 ? nan : (k % 3 == 1 ? inf : -inf);
                zeroed[i + k] = 0.0f;
            }

        auto a = makeChain (sr);
        auto b = makeChain (sr);
        feed (*a, bad);
        feed (*b, zeroed);

        ASSERT_EQ (a->trace.size(), b->trace.size());
        for (size_t i = 0; i < a->trace.size(); ++i)
        {
            ASSERT_TRUE (allFieldsClean (a->trace[i]));
            // Exact equality: a replaced sample must leave no trace in any later value.
            ASSERT_EQ (a->trace[i].bandDb, b->trace[i].bandDb) << sr << " frame " << i;
            ASSERT_EQ (a->trace[i].reductionDb, b->trace[i].reductionDb) << sr << " frame " << i;
            ASSERT_EQ (a->trace[i].likelihood, b->trace[i].likelihood) << sr << " frame " << i;
        }
        EXPECT_EQ (a->tracker.storedCount, b->tracker.storedCount);
        // Allows one fewer than the esses, since the final event can still be pending rather than
        // stored, as in FindsEveryEssAndRejectsTheClicks.
        EXPECT_GE (a->tracker.storedCount, (int64_t) speech.esses.size() - 1) << sr;
    }
}
} // namespace
