#include "AudioTestSupport.h"
#include "processor/StateBlob.h"

#include <gtest/gtest.h>

namespace
{
using namespace wendrel::test;

constexpr int latency = 191;

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

TEST (AudioCallback, PreciseWithAmountZeroIsTheInputDelayedAndTrimmed)
{
    for (const int blockSize : { 1, 47, 48, 512, 4096 })
    {
        Runner r;
        setReal (r.processor, "amount", 0.0f);
        setReal (r.processor, "output", -6.0f);
        r.prepare (48000.0, blockSize);
        const auto left = noise (20000, 1), right = noise (20000, 2);
        const auto out = r.run ({ left, right }, blockSize);

        const float trim = dbToGain (-6.0f);
        float worst = 0.0f;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& in = ch == 0 ? left : right;
            for (size_t i = 0; i < out[ch].size(); ++i)
            {
                const float expected = i < latency ? 0.0f : trim * in[i - latency];
                worst = std::max (worst, std::abs (out[ch][i] - expected));
            }
        }
        EXPECT_LT (worst, 1.0e-5f) << "block " << blockSize;
        EXPECT_EQ (r.processor.getLatencySamples(), latency);
    }
}

TEST (AudioCallback, AnImpulseComesOutAtOnceInLive)
{
    for (const int style : { 0, 1, 2 })
    {
        Runner r;
        setReal (r.processor, "latencyMode", 1.0f);
        setReal (r.processor, "amount", 0.0f);
        setReal (r.processor, "style", static_cast<float> (style));
        r.prepare (48000.0, 256);
        std::vector<float> impulse (4096, 0.0f);
        impulse[1000] = 1.0f;
        const auto out = r.run ({ impulse, impulse }, 256);

        // The response starts at the impulse and carries most of its energy in the first few samples.
        double before = 0.0, early = 0.0, total = 0.0;
        for (size_t i = 0; i < out[0].size(); ++i)
        {
            const double e = static_cast<double> (out[0][i]) * out[0][i];
            total += e;
            if (i < 1000) before += e;
            else if (i < 1016) early += e;
        }
        EXPECT_EQ (before, 0.0) << style;
        EXPECT_GT (early / total, 0.5) << style;
        if (style == 0) // a shelf at unity gain is transparent
        {
            EXPECT_NEAR (out[0][1000], 1.0f, 1.0e-5f);
        }
        EXPECT_EQ (r.processor.getLatencySamples(), 0);
    }
}

TEST (AudioCallback, MonoInStereoOutCopiesTheInput)
{
    Runner r;
    setReal (r.processor, "amount", 0.0f);
    r.prepare (44100.0, 300, 1, 2);
    const auto in = noise (5000, 3);
    const auto out = r.run ({ in, std::vector<float> (5000, 0.9f) }, 300);
    for (size_t i = latency; i < in.size(); ++i)
    {
        ASSERT_NEAR (out[0][i], in[i - latency], 1.0e-5f) << i;
        ASSERT_NEAR (out[1][i], in[i - latency], 1.0e-5f) << i;
    }
}

TEST (AudioCallback, MonoInMonoOutFeedsTheCaptureRingWithTheDelayedInput)
{
    Runner r;
    setReal (r.processor, "amount", 0.0f);
    r.prepare (48000.0, 512, 1, 1);
    const auto in = noise (10000, 4);
    const auto out = r.run ({ in }, 512);

    wendrel::engine::CaptureSnapshot s;
    ASSERT_TRUE (r.processor.captureRing.snapshot (s));
    EXPECT_EQ (s.count, 10000u);
    EXPECT_EQ (s.sampleRate, 48000.0);
    const auto n = s.samples.size();
    for (size_t j = 0; j < 10000; ++j)
    {
        const float expected = j < latency ? 0.0f : in[j - latency];
        ASSERT_EQ (s.samples[n - 10000 + j], expected) << j;
        ASSERT_NEAR (out[0][j], expected, 1.0e-5f) << j;
    }

    // The analyser FIFOs got the same dry signal and the engine's output.
    std::vector<float> dry (20000), wet (20000);
    ASSERT_EQ (r.processor.inputFifo.pop (dry.data(), 20000), 10000);
    ASSERT_EQ (r.processor.outputFifo.pop (wet.data(), 20000), 10000);
    for (size_t j = 0; j < 10000; ++j)
    {
        ASSERT_EQ (dry[j], s.samples[n - 10000 + j]);
        ASSERT_NEAR (wet[j], out[0][j], 1.0e-6f);
    }
}

TEST (AudioCallback, BypassFadesLinearlyToTheLevelMatchedDrySignal)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Runner r;
        setReal (r.processor, "amount", 0.0f);
        setReal (r.processor, "output", -6.0f); // processed signal at half level: the match clamps to 0.7
        r.prepare (rate, 512);
        const auto settleLength = static_cast<int> (rate * 3.0);
        r.run ({ std::vector<float> (static_cast<size_t> (settleLength), 0.5f), std::vector<float> (static_cast<size_t> (settleLength), 0.5f) }, 512);

        setReal (r.processor, "bypass", 1.0f);
        const int fade = static_cast<int> (std::floor (0.01 * rate));
        const auto out = r.run ({ std::vector<float> (4096, 0.5f), std::vector<float> (4096, 0.5f) }, 4096);

        const float trim = dbToGain (-6.0f);
        for (int i = 0; i < 4096; ++i)
        {
            const float mix = std::max (0.0f, 1.0f - static_cast<float> (i + 1) / static_cast<float> (fade));
            const float expected = 0.5f * (0.7f * (1.0f - mix) + trim * mix);
            ASSERT_NEAR (out[0][static_cast<size_t> (i)], expected, 2.0e-4f) << rate << " sample " << i;
        }
        // The fade ends on exactly its last sample.
        EXPECT_GT (std::abs (out[0][static_cast<size_t> (fade - 2)] - 0.35f), 1.0e-4f);

        // And back, over the same length.
        setReal (r.processor, "bypass", 0.0f);
        const auto back = r.run ({ std::vector<float> (4096, 0.5f), std::vector<float> (4096, 0.5f) }, 4096);
        EXPECT_NEAR (back[1][static_cast<size_t> (fade - 1)], 0.5f * trim, 2.0e-4f);
        EXPECT_GT (std::abs (back[1][static_cast<size_t> (fade - 2)] - 0.5f * trim), 1.0e-5f);
    }
}

TEST (AudioCallback, RemovedIsDryMinusProcessedAndCarriesTheTrim)
{
    const auto material = speechWithEsses (48000, 48000.0);
    const auto render = [&] (int listen, float latencyMode)
    {
        Runner r;
        setReal (r.processor, "listen", static_cast<float> (listen));
        setReal (r.processor, "output", 3.0f);
        setReal (r.processor, "latencyMode", latencyMode);
        r.prepare (48000.0, 512);
        return r.run ({ material, material }, 512);
    };

    // Precise: Off + Removed = trim x delayed dry.
    const auto off = render (0, 0.0f), removed = render (3, 0.0f);
    const float trim = dbToGain (3.0f);
    double removedEnergy = 0.0;
    for (size_t i = latency; i < material.size(); ++i)
    {
        ASSERT_NEAR (off[0][i] + removed[0][i], trim * material[i - latency], 1.0e-5f) << i;
        removedEnergy += static_cast<double> (removed[0][i]) * removed[0][i];
    }
    EXPECT_GT (removedEnergy, 1.0e-3); // the esses were reduced, so something was removed

    // Live Split with nothing to reduce: the band split's own reconstruction error
    // is part of the engine's output, so nothing is heard as removed.
    Runner r;
    setReal (r.processor, "listen", 3.0f);
    setReal (r.processor, "latencyMode", 1.0f);
    setReal (r.processor, "style", 1.0f);
    setReal (r.processor, "amount", 0.0f);
    r.prepare (48000.0, 512);
    const auto liveRemoved = r.run ({ material, material }, 512);
    for (const auto x : liveRemoved[0])
        ASSERT_NEAR (x, 0.0f, 1.0e-5f);
}

// Band is the delayed dry signal high-passed at "bandLo" and low-passed at "bandHi"
// (fourth-order Linkwitz-Riley); Voice is the same dry signal low-passed at
// "bandLo" plus high-passed at "bandHi". Neither carries the trim or the bypass.
TEST (AudioCallback, BandAndVoiceFilterTheDelayedDrySignal)
{
    const double rate = 48000.0;
    const auto in = noise (24000, 21);
    const auto render = [&] (int listen, bool live)
    {
        Runner r;
        setReal (r.processor, "listen", static_cast<float> (listen));
        setReal (r.processor, "bandLo", 3000.0f);
        setReal (r.processor, "bandHi", 12000.0f);
        setReal (r.processor, "bypass", 1.0f);
        setReal (r.processor, "output", -12.0f);
        setReal (r.processor, "latencyMode", live ? 1.0f : 0.0f);
        r.prepare (rate, 1024);
        return r.run ({ in, in }, 1000);
    };

    for (const bool live : { false, true })
    {
        using Filter = juce::dsp::LinkwitzRileyFilter<float>;
        Filter hpLo, lpHi, lpLo, hpHi;
        for (auto* f : { &hpLo, &lpHi, &lpLo, &hpHi })
            f->prepare ({ rate, 4096, 1 });
        hpLo.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        hpHi.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        lpLo.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        lpHi.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        hpLo.setCutoffFrequency (3000.0f);
        lpLo.setCutoffFrequency (3000.0f);
        hpHi.setCutoffFrequency (12000.0f);
        lpHi.setCutoffFrequency (12000.0f);

        const auto band = render (1, live), voice = render (2, live);
        const size_t delay = live ? 0 : latency;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float dry = i < delay ? 0.0f : in[i - delay];
            const float expectedBand = lpHi.processSample (0, hpLo.processSample (0, dry));
            const float expectedVoice = hpHi.processSample (0, dry) + lpLo.processSample (0, dry);
            ASSERT_NEAR (band[0][i], expectedBand, 1.0e-5f) << live << " " << i;
            ASSERT_NEAR (band[1][i], expectedBand, 1.0e-5f) << live << " " << i;
            ASSERT_NEAR (voice[0][i], expectedVoice, 1.0e-5f) << live << " " << i;
        }
    }
}

TEST (AudioCallback, BandPassesTheEssRegionAndVoiceTheRest)
{
    const double rate = 48000.0;
    const int n = 24000;
    struct Case { double hz; float bandLo, bandHi; bool inBand; };
    for (const auto c : { Case { 200.0, 1000.0f, 20000.0f, false }, Case { 6000.0, 1000.0f, 20000.0f, true },
                          Case { 19000.0, 1000.0f, 4000.0f, false } })
    {
        const auto in = sine (n, c.hz, rate);
        const auto levelDb = [&] (int listen)
        {
            Runner r;
            setReal (r.processor, "listen", static_cast<float> (listen));
            setReal (r.processor, "bandLo", c.bandLo);
            setReal (r.processor, "bandHi", c.bandHi);
            r.prepare (rate, 512);
            const auto out = r.run ({ in, in }, 512);
            double inPower = 0.0, outPower = 0.0;
            for (int i = n / 2; i < n; ++i)
            {
                inPower += static_cast<double> (in[static_cast<size_t> (i)]) * in[static_cast<size_t> (i)];
                outPower += static_cast<double> (out[0][static_cast<size_t> (i)]) * out[0][static_cast<size_t> (i)];
            }
            return 10.0 * std::log10 (outPower / inPower);
        };
        const auto band = levelDb (1), voice = levelDb (2);
        EXPECT_NEAR (c.inBand ? band : voice, 0.0, 0.2) << c.hz;
        EXPECT_LT (c.inBand ? voice : band, -20.0) << c.hz;
    }
}

TEST (AudioCallback, OneLongBlockIsProcessedLikeManySmallOnes)
{
    // A 100000-sample block after a 512 prepare runs as chunks of 65536 and 34464;
    // with steady parameters the result equals processing in host blocks of 512.
    const auto material = speechWithEsses (100000, 48000.0, 9);
    const auto render = [&] (int blockSize)
    {
        Runner r;
        setReal (r.processor, "style", 1.0f);
        r.prepare (48000.0, 512);
        return r.run ({ material, noise (100000, 5, 0.05f) }, blockSize);
    };
    const auto whole = render (100000), small = render (512);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < material.size(); ++i)
            ASSERT_NEAR (whole[ch][i], small[ch][i], 1.0e-6f) << ch << " " << i;
}

TEST (AudioCallback, LiveValuesAndProcessingTime)
{
    Runner r;
    r.prepare (48000.0, 480);
    EXPECT_EQ (r.processor.playheadSeconds.load(), 0.0);
    EXPECT_EQ (r.processor.preparedSampleRate.load(), 48000.0);
    const auto material = speechWithEsses (48000, 48000.0);
    r.run ({ material, material }, 480);
    EXPECT_DOUBLE_EQ (r.processor.playheadSeconds.load(), 1.0);
    EXPECT_FLOAT_EQ (r.processor.liveReductionDb.load(), r.processor.engine.commandedReductionDb);
    EXPECT_FLOAT_EQ (r.processor.liveConfidence.load(), r.processor.engine.detector.lastFrame.confidence);
    EXPECT_FLOAT_EQ (r.processor.liveThresholdDb.load(), r.processor.engine.detector.lastFrame.thresholdDb);
    EXPECT_GT (r.processor.liveThresholdDb.load(), -120.0f);

    // A block of 0 samples changes nothing.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    r.processor.processBlock (empty, midi);
    EXPECT_DOUBLE_EQ (r.processor.playheadSeconds.load(), 1.0);

    r.prepare (96000.0, 64);
    EXPECT_EQ (r.processor.playheadSeconds.load(), 0.0);
    EXPECT_EQ (r.processor.preparedSampleRate.load(), 96000.0);
    wendrel::engine::CaptureSnapshot s;
    ASSERT_TRUE (r.processor.captureRing.snapshot (s));
    EXPECT_EQ (s.count, 0u);
}

struct TimeCase { bool legacy; float speed, attackTrim, releaseTrim; float attackMs, releaseMs; };

class MaskTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P (MaskTimes, FollowSpeedAndTrimsWithinTheLimits)
{
    const auto c = GetParam();
    Runner r;
    setReal (r.processor, "speed", c.speed);
    setReal (r.processor, "attackTrim", c.attackTrim);
    setReal (r.processor, "releaseTrim", c.releaseTrim);
    r.processor.legacyState = c.legacy;
    r.prepare (48000.0, 64);
    r.run ({ std::vector<float> (64, 0.0f), std::vector<float> (64, 0.0f) }, 64);

    // The engine turns the times into one smoothing step per 48 samples.
    const auto coeff = [] (double ms) { return static_cast<float> (std::exp (-(48.0 / 48000.0) / (ms * 0.001))); };
    EXPECT_NEAR (r.processor.engine.maskAttackCoeff, coeff (c.attackMs), 1.0e-5f);
    EXPECT_NEAR (r.processor.engine.maskReleaseCoeff, coeff (c.releaseMs), 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Table, MaskTimes, ::testing::Values (
    TimeCase { false, 0.0f, 0.0f, 0.0f, 0.8f, 10.0f },
    TimeCase { false, -50.0f, 50.0f, 0.0f, 3.2f, 20.0f },
    TimeCase { true, -50.0f, 50.0f, 0.0f, 2.0f, 20.0f },
    TimeCase { false, 50.0f, 0.0f, -50.0f, 0.4f, 2.5f },
    TimeCase { true, 50.0f, 0.0f, -50.0f, 0.4f, 4.0f },
    TimeCase { false, 50.0f, -50.0f, -50.0f, 0.2f, 2.5f },
    TimeCase { false, -50.0f, 0.0f, 50.0f, 1.6f, 40.0f },
    TimeCase { true, -50.0f, 0.0f, 50.0f, 1.6f, 30.0f }));

TEST (AudioCallback, RandomBlocksAndAutomationStayFinite)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        Runner r;
        r.prepare (rate, 8192);
        std::mt19937 random (static_cast<unsigned> (rate));
        std::uniform_int_distribution<int> blockSizes (0, 8192);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto material = speechWithEsses (static_cast<int> (rate * 3.0), rate, 11);

        juce::AudioBuffer<float> buffer (2, 8192);
        juce::MidiBuffer midi;
        size_t pos = 0;
        while (pos < material.size())
        {
            // Move a few random parameters to random values, as automation would.
            for (int k = 0; k < 3; ++k)
            {
                auto* param = r.processor.getParameters()[static_cast<int> (unit (random) * 17.99f)];
                param->setValueNotifyingHost (unit (random));
            }
            const int n = std::min (blockSizes (random), static_cast<int> (material.size() - pos));
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, material[pos + static_cast<size_t> (i)]);
                buffer.setSample (1, i, -material[pos + static_cast<size_t> (i)] * 0.5f);
            }
            r.processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " at " << pos + static_cast<size_t> (i);
            pos += static_cast<size_t> (n);
            if (n == 0)
                ++pos; // empty blocks still count as a turn
        }
    }
}
} // namespace

namespace
{
// At low sample rates a band edge can sit above Nyquist (20 kHz at 32 kHz); the
// listen filters then work just below it instead of blowing up.
TEST (AudioCallback, ListenFiltersStayStableWithABandEdgeAboveNyquist)
{
    for (const int listen : { 1, 2 })
    {
        Runner r;
        setReal (r.processor, "listen", static_cast<float> (listen));
        setReal (r.processor, "bandLo", 16000.0f);
        setReal (r.processor, "bandHi", 20000.0f);
        r.prepare (32000.0, 256);
        const auto in = noise (32000, 31);
        const auto out = r.run ({ in, in }, 256);
        ASSERT_TRUE (allFinite (out)) << listen;
        float peak = 0.0f;
        for (const auto x : out[0])
            peak = std::max (peak, std::abs (x));
        EXPECT_LT (peak, 2.0f) << listen;
    }
}
} // namespace

namespace
{
float largestStep (const std::vector<float>& x, size_t from = 1)
{
    float worst = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));
    return worst;
}

struct HeardDryCase { const char* name; float bypass; int listen; };

// Where the dry path is heard (bypassed, or listening), a latency switch fades it
// through silence together with the engine, and its delay starts again empty at
// the switch: nothing jumps, and nothing held from an earlier Precise stretch is
// played again.
TEST (AudioCallback, DryDelayFollowsTheEnginesPathAcrossModeSwitches)
{
    constexpr int block = 480;
    constexpr double rate = 48000.0;
    for (const auto& c : { HeardDryCase { "bypassed", 1.0f, 0 }, HeardDryCase { "Band", 0.0f, 1 },
                           HeardDryCase { "Voice", 0.0f, 2 }, HeardDryCase { "Removed", 0.0f, 3 } })
    {
        for (const bool silenceAfterLeaving : { false, true })
        {
            Runner r;
            setReal (r.processor, "amount", 0.0f);
            setReal (r.processor, "style", 0.0f);
            setReal (r.processor, "bypass", c.bypass);
            setReal (r.processor, "listen", static_cast<float> (c.listen));
            setReal (r.processor, "bandLo", 2000.0f);
            r.prepare (rate, block);

            // A voiced tone with a strong upper harmonic, so that every listen mode hears it.
            auto in = sine (26 * block, 150.0, rate, 0.4f);
            const auto upper = sine (26 * block, 3000.0, rate, 0.05f);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] += upper[i];
            if (silenceAfterLeaving)
                std::fill (in.begin() + 7 * block, in.end(), 0.0f);

            std::vector<float> out;
            const auto runBlocks = [&] (int first, int count)
            {
                const std::vector<float> part (in.begin() + first * block, in.begin() + (first + count) * block);
                const auto o = r.run ({ part, part }, block);
                out.insert (out.end(), o[0].begin(), o[0].end());
            };

            runBlocks (0, 6);
            setReal (r.processor, "latencyMode", 1.0f);
            runBlocks (6, 10);
            ASSERT_TRUE (r.processor.engine.live);
            setReal (r.processor, "latencyMode", 0.0f);
            runBlocks (16, 10);
            ASSERT_FALSE (r.processor.engine.live);

            if (silenceAfterLeaving)
            {
                // The input fell silent just after Precise was left: once Precise
                // returns, nothing of the earlier tone may come back.
                float loudest = 0.0f;
                for (size_t i = 16 * block; i < out.size(); ++i)
                    loudest = std::max (loudest, std::abs (out[i]));
                EXPECT_LT (loudest, 1.0e-4f) << c.name;
            }
            else
            {
                EXPECT_LE (largestStep (out, 200), 2.0f * largestStep (in)) << c.name;

                // Both switches pass through silence.
                for (const int switchBlock : { 6, 16 })
                {
                    float quietest = 1.0f;
                    for (size_t i = static_cast<size_t> (switchBlock * block); i < static_cast<size_t> ((switchBlock + 2) * block); ++i)
                        quietest = std::min (quietest, std::abs (out[i]));
                    EXPECT_LT (quietest, 1.0e-6f) << c.name << " at block " << switchBlock;
                }
            }
        }
    }
}

// A NaN, an infinity or a huge sample is read as the engine reads it (silence, or
// the largest magnitude the engine takes) by every path of the processor: the
// output is finite, and equal sample for sample to what that reading gives.
TEST (AudioCallback, NonFiniteAndHugeInputIsReadTheSameWayEverywhere)
{
    constexpr double rate = 48000.0;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const int n = 24000;
    const auto clean = speechWithEsses (n, rate, 5);

    struct Burst { int start, length; float value, readAs; };
    const Burst bursts[] { { 3000, 200, nan, 0.0f }, { 9000, 40, inf, 0.0f }, { 9100, 1, -inf, 0.0f },
                           { 14000, 3, 1.0e30f, 1.0e4f }, { 14100, 2, -1.0e30f, -1.0e4f }, { 18000, 1, nan, 0.0f } };
    auto otherChannel = clean;
    for (auto& x : otherChannel)
        x *= -0.5f;
    std::vector<std::vector<float>> damaged { clean, otherChannel }, readAs { clean, otherChannel };
    for (const auto& b : bursts)
        for (int i = b.start; i < b.start + b.length; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
            {
                // The second channel's burst starts a little later.
                const auto at = static_cast<size_t> (i) + 7 * ch;
                damaged[ch][at] = b.value;
                readAs[ch][at] = b.readAs;
            }

    for (int listen = 0; listen <= 3; ++listen)
        for (const float bypass : { 0.0f, 1.0f })
            for (const float latencyMode : { 0.0f, 1.0f })
                for (const int channels : { 1, 2 })
                {
                    const auto render = [&] (const std::vector<std::vector<float>>& in, wendrel::engine::CaptureSnapshot& capture)
                    {
                        Runner r;
                        setReal (r.processor, "listen", static_cast<float> (listen));
                        setReal (r.processor, "bypass", bypass);
                        setReal (r.processor, "latencyMode", latencyMode);
                        r.prepare (rate, 256, channels, channels);
                        auto out = r.run (in, 256);
                        EXPECT_TRUE (r.processor.captureRing.snapshot (capture));
                        return out;
                    };

                    wendrel::engine::CaptureSnapshot damagedCapture, expectedCapture;
                    const auto out = render (damaged, damagedCapture);
                    const auto expected = render (readAs, expectedCapture);
                    const auto where = ::testing::Message() << "listen " << listen << ", bypass " << bypass
                                                            << ", latency mode " << latencyMode << ", " << channels << " ch";
                    ASSERT_TRUE (allFinite (out)) << where;
                    ASSERT_EQ (out, expected) << where;
                    ASSERT_EQ (damagedCapture.samples, expectedCapture.samples) << where;
                }
}

// The level match's upper clamp: a processed signal 12 dB louder than the dry one
// gives a match of 1.4, not the 4 the powers ask for.
TEST (AudioCallback, LevelMatchIsClampedAtOnePointFour)
{
    Runner r;
    setReal (r.processor, "amount", 0.0f);
    setReal (r.processor, "output", 12.0f);
    r.prepare (48000.0, 512);
    const std::vector<float> level (48000 * 3, 0.25f);
    r.run ({ level, level }, 512);

    setReal (r.processor, "bypass", 1.0f);
    const auto out = r.run ({ std::vector<float> (4096, 0.25f), std::vector<float> (4096, 0.25f) }, 4096);
    for (size_t i = 480; i < 4096; ++i)
        ASSERT_NEAR (out[0][i], 0.25f * 1.4f, 1.0e-4f) << i;
}

// prepareToPlay starts every smoothing state afresh (masks, the Live ride, the
// detector, the level match and the fades): a processor prepared again after
// material plays new material exactly as a new one does. Bypassed, the output is
// the dry signal at the level match's gain, which the powers measured before the
// new prepare must not steer. The material before the prepare stops 17 samples into
// a Live cell, so a cell's filter update left pending from before would show.
TEST (AudioCallback, PrepareStartsEverySmoothingStateAfresh)
{
    constexpr double rate = 48000.0;
    const auto before = speechWithEsses (static_cast<int> (rate * 1.4) + 17, rate, 3);
    const auto after = speechWithEsses (static_cast<int> (rate * 1.0), rate, 4);

    for (const float bypass : { 0.0f, 1.0f })
        for (const float latencyMode : { 0.0f, 1.0f })
            for (const float style : { 0.0f, 1.0f, 2.0f })
            {
                Runner used, fresh;
                for (auto* r : { &used, &fresh })
                {
                    setReal (r->processor, "latencyMode", latencyMode);
                    setReal (r->processor, "style", style);
                    setReal (r->processor, "range", 18.0f);
                    setReal (r->processor, "bypass", bypass);
                    r->prepare (rate, 480);
                }
                used.run ({ before, before }, 480);
                ASSERT_GT (used.processor.engine.commandedReductionDb, 0.0f); // it stopped inside an ess
                used.prepare (rate, 480);

                EXPECT_EQ (used.run ({ after, after }, 480), fresh.run ({ after, after }, 480))
                    << "bypass " << bypass << ", latency mode " << latencyMode << ", style " << style;
            }
}
} // namespace

namespace
{
// The output trim moved while audio plays reaches the output within its 10 ms ramp.
TEST (AudioCallback, AnOutputTrimMovedDuringPlaybackReachesTheOutput)
{
    constexpr double rate = 48000.0;
    const auto first = speechWithEsses (9600, rate, 5), second = speechWithEsses (9600, rate, 6);
    Runner moved, kept;
    for (auto* r : { &moved, &kept })
        r->prepare (rate, 480);
    moved.run ({ first, first }, 480);
    kept.run ({ first, first }, 480);

    setReal (moved.processor, "output", -6.0f);
    const auto out = moved.run ({ second, second }, 480);
    const auto reference = kept.run ({ second, second }, 480);

    const auto trim = dbToGain (-6.0f);
    float worst = 0.0f;
    for (size_t i = 960; i < out[0].size(); ++i) // past the ramp
        worst = std::max (worst, std::abs (out[0][i] - trim * reference[0][i]));
    EXPECT_LT (worst, 1.0e-6f);
}
} // namespace

namespace
{
struct TrimMove { const char* name; float latencyMode, fromDb, toDb; };

// Output moved while a steady level plays: the trim ramps over 10 ms, so no sample
// steps by more than the ramp's own per-sample share of the move (a jump in one
// sample is an audible click on every trim move or automation).
TEST (AudioCallback, AnOutputTrimMoveRampsWithoutAStep)
{
    constexpr double rate = 48000.0;
    constexpr float level = 0.25f;
    constexpr int rampSamples = 480; // 10 ms
    for (const auto& c : { TrimMove { "Precise, down", 0.0f, 0.0f, -12.0f }, TrimMove { "Precise, up", 0.0f, -12.0f, 0.0f },
                           TrimMove { "Live, down", 1.0f, 0.0f, -12.0f }, TrimMove { "Live, up", 1.0f, -12.0f, 0.0f } })
    {
        Runner r;
        setReal (r.processor, "amount", 0.0f); // nothing to reduce: the engine passes the level
        setReal (r.processor, "style", 0.0f);
        setReal (r.processor, "latencyMode", c.latencyMode);
        setReal (r.processor, "output", c.fromDb);
        r.prepare (rate, 512);
        const std::vector<float> steady (24000, level);
        r.run ({ steady, steady }, 512);

        setReal (r.processor, "output", c.toDb);
        const auto out = r.run ({ steady, steady }, 512);

        const auto from = level * dbToGain (c.fromDb), to = level * dbToGain (c.toDb);
        const auto rampStep = std::abs (to - from) / static_cast<float> (rampSamples);
        EXPECT_NEAR (out[0][0], from, rampStep * 1.5f) << c.name;
        EXPECT_LE (largestStep (out[0]), rampStep * 1.05f) << c.name;
        EXPECT_LE (largestStep (out[1]), rampStep * 1.05f) << c.name;
        EXPECT_NEAR (out[0][rampSamples], to, 1.0e-5f) << c.name;
    }
}

struct LegacyCase { const char* name; float speed, attackTrim, releaseTrim; float attackMs, releaseMs, legacyAttackMs, legacyReleaseMs; };

// A session saved by an older version keeps the narrower time limits it was made
// with, also when it is loaded into an instance that is already playing with the
// same Speed and trims, and a current session loaded after it lifts them again.
TEST (AudioCallback, LoadingALegacyStateIntoARunningInstanceNarrowsTheMaskTimes)
{
    const auto coeff = [] (double ms) { return static_cast<float> (std::exp (-(48.0 / 48000.0) / (ms * 0.001))); };
    const auto withVersion = [] (const juce::MemoryBlock& blob, int version)
    {
        auto root = wendrel::state::parseBlob (blob.getData(), static_cast<int> (blob.getSize()));
        root->setAttribute (wendrel::state::stateVersionAttribute, version);
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*root, out);
        return out;
    };
    const std::vector<float> quiet (480, 0.0f);

    for (const auto& c : { LegacyCase { "slow attack", -50.0f, 50.0f, 0.0f, 3.2f, 20.0f, 2.0f, 20.0f },
                           LegacyCase { "fast release", 50.0f, 0.0f, -50.0f, 0.4f, 2.5f, 0.4f, 4.0f },
                           LegacyCase { "slow release", -50.0f, 0.0f, 50.0f, 1.6f, 40.0f, 1.6f, 30.0f } })
    {
        Runner r;
        setReal (r.processor, "speed", c.speed);
        setReal (r.processor, "attackTrim", c.attackTrim);
        setReal (r.processor, "releaseTrim", c.releaseTrim);
        r.prepare (48000.0, 480);
        r.run ({ quiet, quiet }, 480);
        ASSERT_NEAR (r.processor.engine.maskAttackCoeff, coeff (c.attackMs), 1.0e-5f) << c.name;
        ASSERT_NEAR (r.processor.engine.maskReleaseCoeff, coeff (c.releaseMs), 1.0e-5f) << c.name;

        const auto current = save (r.processor);
        load (r.processor, withVersion (current, 1));
        ASSERT_TRUE (r.processor.legacyState.load()) << c.name;
        r.run ({ quiet, quiet }, 480);
        EXPECT_NEAR (r.processor.engine.maskAttackCoeff, coeff (c.legacyAttackMs), 1.0e-5f) << c.name;
        EXPECT_NEAR (r.processor.engine.maskReleaseCoeff, coeff (c.legacyReleaseMs), 1.0e-5f) << c.name;

        load (r.processor, current);
        r.run ({ quiet, quiet }, 480);
        EXPECT_NEAR (r.processor.engine.maskAttackCoeff, coeff (c.attackMs), 1.0e-5f) << c.name;
        EXPECT_NEAR (r.processor.engine.maskReleaseCoeff, coeff (c.releaseMs), 1.0e-5f) << c.name;
    }
}
} // namespace
