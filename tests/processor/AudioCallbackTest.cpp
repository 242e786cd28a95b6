#include "AudioTestSupport.h"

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
// The dry delay follows the path the engine uses, from the block after it
// switched; while Live runs the delay lines keep what they held and hand it out
// first when Precise returns. Bypassed, the output is that delayed dry signal.
TEST (AudioCallback, DryDelayFollowsTheEnginesPathAcrossModeSwitches)
{
    constexpr int block = 480;
    Runner r;
    setReal (r.processor, "amount", 0.0f);
    setReal (r.processor, "style", 0.0f);
    setReal (r.processor, "bypass", 1.0f);
    r.prepare (48000.0, block);

    const auto in = noise (22 * block, 41);
    std::vector<float> out;
    const auto runBlocks = [&] (int first, int count)
    {
        const std::vector<float> part (in.begin() + first * block, in.begin() + (first + count) * block);
        const auto o = r.run ({ part, part }, block);
        out.insert (out.end(), o[0].begin(), o[0].end());
    };

    runBlocks (0, 6);                        // Precise: the engine's path is Precise from the first block
    setReal (r.processor, "latencyMode", 1.0f);
    runBlocks (6, 1);                        // the engine fades to Live inside this block; the delay still runs
    ASSERT_TRUE (r.processor.engine.live);
    runBlocks (7, 9);                        // Live: no delay
    setReal (r.processor, "latencyMode", 0.0f);
    runBlocks (16, 1);                       // fading back; still no delay
    ASSERT_FALSE (r.processor.engine.live);
    runBlocks (17, 5);                       // Precise again

    const auto expectNear = [&] (size_t at, float expected)
    {
        // The level match may have moved a little during the engine's fades.
        ASSERT_NEAR (out[at], expected, 0.03f * std::abs (expected) + 1.0e-4f) << "sample " << at;
    };
    for (size_t i = 191; i < 7 * block; ++i)
        expectNear (i, in[i - 191]);
    for (size_t i = 7 * block; i < 17 * block; ++i) // from the block after the switch: no delay
        expectNear (i, in[i]);
    // Back in Precise: first the 191 samples the lines kept from block 6, then the delayed input.
    for (size_t k = 0; k < 191; ++k)
        expectNear (17 * block + k, in[7 * block - 191 + k]);
    for (size_t i = 17 * block + 191; i < 22 * block; ++i)
        expectNear (i, in[i - 191]);
}
} // namespace
