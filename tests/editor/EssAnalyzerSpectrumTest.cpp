// The analyser's per-frame update: spectra from the two sample FIFOs, the decay
// while nothing arrives, the sample-rate rule, the ride easing and the flash.
#include "tests/editor/support/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using analysertest::Rig;
using analysertest::binSine;
using analysertest::push;

constexpr double rate = 48000.0;
const float halfScaleDb = static_cast<float> (20.0 * std::log10 (0.5)); // -6.0206

int loudestBand (const std::array<float, 240>& levels)
{
    return static_cast<int> (std::max_element (levels.begin(), levels.end()) - levels.begin());
}

double bandHz (int band)
{
    return 24.0 * std::pow (20000.0 / 24.0, band / 239.0);
}

TEST (EssAnalyzerSpectrum, FullScaleSineOnABinReadsMinusSixDecibels)
{
    Rig r;
    // Bin 10 at 48 kHz (117.19 Hz): low enough that neighbouring bands share the bin,
    // so the smoothing keeps the peak.
    push (r.processor.inputFifo, binSine (10, rate, 4096));
    EXPECT_TRUE (r.analyser->updateFromProcessor());

    const auto& levels = r.analyser->getInputLevels();
    const auto peak = loudestBand (levels);
    EXPECT_NEAR (levels[(size_t) peak], halfScaleDb, 0.01f);
    EXPECT_NEAR (bandHz (peak), 117.19, 117.19 * 0.06) << "the peak sits at the sine's band";
    // Far from the sine the periodic window leaves nothing.
    EXPECT_FLOAT_EQ (levels[200], -90.0f);
    // The output FIFO got nothing: its curve stays at the floor.
    for (const auto v : r.analyser->getOutputLevels())
        EXPECT_FLOAT_EQ (v, -90.0f);
}

TEST (EssAnalyzerSpectrum, CurveStaysAtTheFloorUntil4096Samples)
{
    Rig r;
    push (r.processor.inputFifo, binSine (10, rate, 4095));
    EXPECT_FALSE (r.analyser->updateFromProcessor());
    for (const auto v : r.analyser->getInputLevels())
        ASSERT_FLOAT_EQ (v, -90.0f);

    push (r.processor.inputFifo, std::vector<float> (1, 0.0f));
    EXPECT_TRUE (r.analyser->updateFromProcessor());
    EXPECT_GT (*std::max_element (r.analyser->getInputLevels().begin(), r.analyser->getInputLevels().end()), -20.0f);
}

TEST (EssAnalyzerSpectrum, DrainsEverythingAndAnalysesTheLatest4096Samples)
{
    Rig r;
    // 12000 samples of one sine, then 4096 of another: the spectrum shows only the last.
    auto samples = binSine (40, rate, 12000);
    const auto last = binSine (10, rate, 4096);
    samples.insert (samples.end(), last.begin(), last.end());
    push (r.processor.inputFifo, samples);
    ASSERT_EQ (r.processor.inputFifo.getNumReady(), 16096);

    EXPECT_TRUE (r.analyser->updateFromProcessor());
    EXPECT_EQ (r.processor.inputFifo.getNumReady(), 0);
    const auto& levels = r.analyser->getInputLevels();
    EXPECT_NEAR (levels[(size_t) loudestBand (levels)], halfScaleDb, 0.01f);
    EXPECT_NEAR (bandHz (loudestBand (levels)), 117.19, 117.19 * 0.06);
    // Bin 40 (468.75 Hz) is gone.
    const auto band40 = static_cast<size_t> (std::lround (239.0 * std::log (468.75 / 24.0) / std::log (20000.0 / 24.0)));
    EXPECT_LT (levels[band40], -80.0f);
}

TEST (EssAnalyzerSpectrum, PeakHoldThenRelease)
{
    Rig r;
    push (r.processor.inputFifo, binSine (10, rate, 4096));
    r.analyser->updateFromProcessor();
    const auto before = r.analyser->getInputLevels();
    const auto peak = static_cast<size_t> (loudestBand (before));

    // A quieter frame of the same sine (-26 dB): the level releases by 30 % of the gap,
    // then the smoothing runs on bands whose neighbours moved alike.
    push (r.processor.inputFifo, binSine (10, rate, 4096, 0.05f));
    EXPECT_TRUE (r.analyser->updateFromProcessor());
    const auto measured = halfScaleDb + static_cast<float> (20.0 * std::log10 (0.05));
    // (the neighbours' own releases pull it a little further down through the smoothing)
    EXPECT_NEAR (r.analyser->getInputLevels()[peak], before[peak] + 0.3f * (measured - before[peak]), 0.5f);
    EXPECT_GT (r.analyser->getInputLevels()[peak], measured + 10.0f);

    // Louder again: the level jumps straight up.
    push (r.processor.inputFifo, binSine (10, rate, 4096));
    EXPECT_TRUE (r.analyser->updateFromProcessor());
    EXPECT_NEAR (r.analyser->getInputLevels()[peak], halfScaleDb, 0.01f);

    // A steady signal holds its peak frame after frame.
    for (int frame = 0; frame < 5; ++frame)
    {
        push (r.processor.inputFifo, binSine (10, rate, 4096));
        r.analyser->updateFromProcessor();
        EXPECT_NEAR (r.analyser->getInputLevels()[peak], halfScaleDb, 0.01f);
    }
}

TEST (EssAnalyzerSpectrum, SilentFifosSinkByOnePointOneDecibelsPerFrameThenStop)
{
    Rig r;
    push (r.processor.inputFifo, binSine (10, rate, 4096));
    push (r.processor.outputFifo, binSine (12, rate, 4096, 0.5f));
    ASSERT_TRUE (r.analyser->updateFromProcessor());

    int frames = 0;
    for (; frames < 200; ++frames)
    {
        const auto in = r.analyser->getInputLevels();
        const auto out = r.analyser->getOutputLevels();
        const auto anyAbove = std::any_of (in.begin(), in.end(), [] (float v) { return v > -89.5f; })
                           || std::any_of (out.begin(), out.end(), [] (float v) { return v > -89.5f; });
        const auto repainted = r.analyser->updateFromProcessor();
        ASSERT_EQ (repainted, anyAbove) << frames;

        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_FLOAT_EQ (r.analyser->getInputLevels()[i], in[i] > -89.5f ? in[i] - 1.1f : in[i]);
            ASSERT_FLOAT_EQ (r.analyser->getOutputLevels()[i], out[i] > -89.5f ? out[i] - 1.1f : out[i]);
        }

        if (! repainted)
            break;
    }
    // The loudest band (-6.02 dB) needs ceil (83.48 / 1.1) = 76 frames to reach -89.5.
    EXPECT_EQ (frames, 76);
    EXPECT_FALSE (r.analyser->updateFromProcessor());
}

TEST (EssAnalyzerSpectrum, SampleRateOf1000HzOrLessComputesFor48k)
{
    // The peak band for a 117.19 Hz sine when the analyser believes the rate is 48 kHz.
    const auto peakFor = [] (double preparedRate)
    {
        Rig r;
        r.processor.preparedSampleRate.store (preparedRate);
        push (r.processor.inputFifo, binSine (10, rate, 4096));
        r.analyser->updateFromProcessor();
        return loudestBand (r.analyser->getInputLevels());
    };
    const auto at48k = peakFor (48000.0);
    for (const auto prepared : { 1000.0, 999.0, 0.0, -5.0 })
        EXPECT_EQ (peakFor (prepared), at48k) << prepared;

    // Bin 10 means twice the frequency at 96 kHz: a band about an octave higher.
    const auto at96k = peakFor (96000.0);
    EXPECT_NEAR (bandHz (at96k) / bandHz (at48k), 2.0, 0.15);
}

TEST (EssAnalyzerSpectrum, RideEasesTowardsTheLiveThreshold)
{
    Rig r;
    EXPECT_FALSE (r.analyser->updateFromProcessor()) << "nothing changed on a fresh processor";
    r.processor.liveThresholdDb.store (-30.0f);

    float ride = -120.0f;
    int frames = 0;
    while (r.analyser->updateFromProcessor())
    {
        ride += 0.35f * (-30.0f - ride);
        ASSERT_FLOAT_EQ (r.analyser->getRideLevelDb(), ride);
        ASSERT_LT (++frames, 100);
    }
    EXPECT_LE (std::abs (r.analyser->getRideLevelDb() + 30.0f), 0.15f);
    EXPECT_EQ (frames, 15); // the gap is 90 dB * 0.65^n; it stops once 0.15 dB or less
}

TEST (EssAnalyzerSpectrum, NewEssFlashesForSixTenthsOfASecond)
{
    Rig r;
    double clock = 1000.0;
    r.analyser->setClock ([&clock] { return clock; });

    // Play speech until the engine has published an ess.
    const auto& speech = wendrel::test::makeSyntheticSpeech (48000.0, 7);
    analysertest::SpeechPlayer player (r.processor, speech);
    std::uint64_t epoch = 0, count = 0;
    double t = 0.0;
    while (count == 0 && t < 8.0)
    {
        t += 0.25;
        player.playTo (t, [] {});
        r.processor.engine.feed.readHeader (epoch, count);
    }
    ASSERT_GT (count, 0u);

    EXPECT_TRUE (r.analyser->updateFromProcessor());
    EXPECT_DOUBLE_EQ (r.analyser->getLastEventTime(), 1000.0);

    // With spectra at rest, only the flash keeps the analyser repainting.
    for (int i = 0; i < 120; ++i)
        r.analyser->updateFromProcessor();
    r.processor.liveThresholdDb.store (r.analyser->getRideLevelDb());
    clock = 1000.59;
    EXPECT_TRUE (r.analyser->updateFromProcessor());
    clock = 1000.61;
    EXPECT_FALSE (r.analyser->updateFromProcessor());

    // A new epoch with count 0 cancels any flash and is itself a change.
    clock = 1000.1;
    player.processor.prepareToPlay (48000.0, 480);
    r.processor.liveThresholdDb.store (r.analyser->getRideLevelDb());
    EXPECT_TRUE (r.analyser->updateFromProcessor());
    EXPECT_DOUBLE_EQ (r.analyser->getLastEventTime(), -10.0);
    EXPECT_FALSE (r.analyser->updateFromProcessor());
}

// The arithmetic helpers against numbers worked out by hand.
TEST (AnalyzerSpectrumMath, WindowBinsBallisticsSmoothingAndDecay)
{
    namespace sp = wendrel::ui::spectrum;
    std::vector<float> window (4096);
    sp::fillHannWindow (window.data());
    EXPECT_FLOAT_EQ (window[0], 0.0f);
    EXPECT_FLOAT_EQ (window[1024], 0.5f);
    EXPECT_FLOAT_EQ (window[2048], 1.0f);
    EXPECT_GT (window[4095], 5.0e-7f) << "periodic: the last value is not zero";
    EXPECT_FLOAT_EQ (window[4095], window[1]);

    sp::BandBins bins;
    bins.prepare (48000.0);
    EXPECT_EQ (bins.lo[0], 2);   // 24 Hz is bin 2.048
    EXPECT_EQ (bins.lo[239], 1706);
    EXPECT_EQ (bins.hi[239], 1706);
    EXPECT_EQ (bins.lo[57], 10);
    EXPECT_EQ (bins.hi[56], 10);
    bins.prepare (8000.0);
    EXPECT_EQ (bins.lo[239], 2047) << "bins stop below the Nyquist bin";
    bins.prepare (192000.0);
    EXPECT_EQ (bins.lo[0], 1) << "bin 0 is never used";
    for (int i = 0; i < 240; ++i)
        ASSERT_GE (bins.hi[(size_t) i], bins.lo[(size_t) i]);

    std::array<float, 240> levels {}, measured {};
    levels.fill (-40.0f);
    measured.fill (-40.0f);
    measured[10] = -20.0f;  // rises: jumps
    measured[20] = -50.0f;  // falls: 30 % of the gap
    measured[30] = -40.3f;  // falls 0.09 dB: not a change on its own
    EXPECT_TRUE (sp::applyBallistics (levels.data(), measured.data()));
    EXPECT_FLOAT_EQ (levels[10], -20.0f);
    EXPECT_FLOAT_EQ (levels[20], -43.0f);
    EXPECT_FLOAT_EQ (levels[30], -40.09f);
    levels.fill (-40.0f);
    measured.fill (-40.0f);
    measured[30] = -40.3f;
    EXPECT_FALSE (sp::applyBallistics (levels.data(), measured.data()));

    // Each band is smoothed with its neighbours' values from before the pass.
    for (size_t i = 0; i < 240; ++i)
        levels[i] = static_cast<float> ((i * 7) % 5) * -3.0f;
    const auto original = levels;
    sp::smoothBands (levels.data());
    EXPECT_FLOAT_EQ (levels[0], original[0]);
    EXPECT_FLOAT_EQ (levels[239], original[239]);
    for (size_t i = 1; i < 239; ++i)
        ASSERT_FLOAT_EQ (levels[i], 0.25f * original[i - 1] + 0.5f * original[i] + 0.25f * original[i + 1]) << i;

    levels.fill (-90.0f);
    levels[3] = -89.4f;
    levels[4] = -89.5f;
    EXPECT_TRUE (sp::decayBands (levels.data()));
    EXPECT_FLOAT_EQ (levels[3], -90.5f) << "no floor";
    EXPECT_FLOAT_EQ (levels[4], -89.5f);
    EXPECT_FALSE (sp::decayBands (levels.data()));
}
} // namespace
