/*
 * Drives the engine through an EngineHarness, or directly, with test signals, then checks its
 * audio against the input and also reads its internal state: the commanded and smoothed reduction,
 * the Precise mask and the derived band bins. Precise output is compared with the input delayed by
 * the fixed latency, and Live output with the input itself. Each test builds its own harness or
 * engine and prepares it before running audio. Together the tests cover mask shapes, transparency
 * at zero Amount, reduction depth for each style and mode, the stereo modes, channel linking,
 * attack and release direction, and re-deriving state after a settings change.
 */
#include "EngineTestHarness.h"
#include "EngineTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace wendrel::engine;
using namespace wendrel::engine::test;

constexpr double rate = 48000.0;
// Samples by which Precise output trails its input; references for Precise paths are built with
// delayed (in, latency) so both line up sample for sample.
constexpr int latency = 191;

double dbToGain (double db)
{
    // Amplitude gain for a level in dB; for example -6 dB gives 10^-0.3 ≈ 0.501 and -3 dB gives ≈
    // 0.708, the two mask values the Split test expects.
    return std::pow (10.0, db / 20.0);
}

// Cut of a flat spectrum between loHz and hiHz by the Live band split at a depth of
// reductionDb. Its fourth-order Linkwitz-Riley parts are all in phase, so the
// magnitude is g * b + (1 - b) with b the band part's magnitude (bilinear-warped).
double liveSplitCutDb (double loHz, double hiHz, double bandLo, double bandHi, double reductionDb)
{
    const auto g = dbToGain (-reductionDb);
    // Ratio of the pre-warped frequency to the pre-warped corner, as the bilinear transform maps
    // them; it equals 1 at f = fc, so the fourth power below is 1 there.
    const auto warped = [] (double f, double fc) { return std::tan (3.141592653589793 * f / rate) / std::tan (3.141592653589793 * fc / rate); };
    double sum = 0.0;
    int count = 0;

    // Averages power over a 5 Hz grid, which stands for a flat spectrum; loHz must not exceed hiHz
    // or count stays zero.
    for (double f = loHz; f <= hiHz; f += 5.0, ++count)
    {
        // lo / (1 + lo) is the fourth-order high-pass magnitude at bandLo and 1 / (1 + hi) the
        // low-pass at bandHi, so b is near 1 mid-band and near 0 outside. At f = bandLo, lo = 1
        // and b is just under 0.5; with 6 dB, m ≈ 0.501 * 0.48 + 0.52 ≈ 0.76.
        const auto lo = std::pow (warped (f, bandLo), 4.0);
        const auto hi = std::pow (warped (f, bandHi), 4.0);
        const auto b = lo / (1.0 + lo) / (1.0 + hi);
        const auto m = g * b + (1.0 - b);
        sum += m * m;
    }

    // Returned as a positive cut, matching how the tests sign hissCut.
    return -10.0 * std::log10 (sum / count);
}

bool allFinite (const std::vector<float>& x)
{
    // Nonzero subnormals count as failures too; exact zeros pass.
    for (auto v : x)
        if (! std::isfinite (v) || (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL))
            return false;

    return true;
}

//==============================================================================
TEST (WendrelEngine, PreciseSplitMaskSettlesAtASteadySixDbCommand)
{
    EngineHarness h;
    h.settings = essSettings (1, false, 6.0f);
    h.prepare();
    auto x = voiceWithHiss (48000);
    h.runAll (x);

    // The one-second hiss must drive the command all the way to the 6 dB range before the mask is
    // read.
    ASSERT_FLOAT_EQ (h.engine->commandedReductionDb, 6.0f);
    const auto& mask = h.engine->smoothedMask;

    for (int k = 0; k < 129; ++k)
    {
        // Bins inside the band sit at the full -6 dB (0.501), each edge bin at half the depth in
        // dB (0.708), and every other bin at unity.
        const auto expected = (k >= 24 && k <= 53) ? 0.501 : (k == 23 || k == 54) ? 0.708 : 1.0;
        EXPECT_NEAR (mask[k], expected, 0.0006) << "bin " << k;
    }
}

TEST (WendrelEngine, PreciseSmoothMaskRampsFromTheLowEdgeToFullDepthAnOctaveUp)
{
    EngineHarness h;
    h.settings = essSettings (0, false, 6.0f);
    h.prepare();
    auto x = voiceWithHiss (48000);
    h.runAll (x);

    ASSERT_FLOAT_EQ (h.engine->commandedReductionDb, 6.0f);
    const auto& mask = h.engine->smoothedMask;

    // Below and at bin 24 the Smooth mask leaves the signal alone; from bin 48, twice that bin, it
    // holds the full -6 dB.
    for (int k = 0; k <= 24; ++k)
        EXPECT_FLOAT_EQ (mask[k], 1.0f) << "bin " << k;

    for (int k = 48; k < 129; ++k)
        EXPECT_NEAR (mask[k], dbToGain (-6.0), 1.0e-4) << "bin " << k;

    // Bin 34 is about 24 * √2, half an octave up, so a ramp linear in log frequency gives half the
    // depth there, about 3 dB.
    EXPECT_NEAR (-20.0 * std::log10 (mask[34]), 3.0, 0.15);
}

//==============================================================================
struct PathCase
{
    const char* name;
    int style;
    bool live;
};

std::string pathCaseName (const testing::TestParamInfo<PathCase>& param)
{
    // Supplies the readable case name as the suffix of the generated test name.
    return param.param.name;
}

class TransparentPath : public testing::TestWithParam<PathCase> {};

// With Amount 0 nothing is commanded: Precise is a pure delay, the Live shelf is
// transparent and the Live band split is an all-pass.
TEST_P (TransparentPath, NoCommandLeavesTheSignalIntact)
{
    const auto param = GetParam();
    EngineHarness h;
    h.settings.style = param.style;
    h.settings.live = param.live;
    h.settings.amount = 0.0f;
    h.prepare();

    const int n = 8192;
    auto in = voiceWithHiss (n, 0.1f);
    // An impulse on top of the voice makes any delay or phase change stand out in the sample
    // comparison.
    in[100] += 0.5f;
    auto out = in;
    h.runAll (out);

    // Amount 0 must keep every block's command at exactly zero, not merely small.
    for (auto c : h.commandPerBlock)
        ASSERT_EQ (c, 0.0f);

    if (! param.live)
    {
        const auto expected = delayed (in, latency);

        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (out[(size_t) i], expected[(size_t) i], 2.0e-5) << i;
    }
    else if (param.style == 0)
    {
        // Live Smooth with no command must pass samples through unchanged, with no delay at all.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (out[(size_t) i], in[(size_t) i], 2.0e-5) << i;
    }
    else
    {
        // Impulse response of the split: its magnitude is flat within 0.1 dB.
        EngineHarness impulse;
        // A second harness with the same settings measures the split's impulse response, free of
        // the voice signal.
        impulse.settings = h.settings;
        impulse.prepare();
        std::vector<float> ir (8192, 0.0f);
        ir[0] = 1.0f;
        impulse.runAll (ir);

        // Evaluates the response's spectrum directly at frequencies 15 % apart from 50 Hz to 23
        // kHz, summing the DFT term by term rather than on an FFT grid.
        for (double f = 50.0; f < 23000.0; f *= 1.15)
        {
            std::complex<double> sum;

            for (size_t i = 0; i < ir.size(); ++i)
                sum += (double) ir[i] * std::polar (1.0, -twoPi * f * (double) i / rate);

            EXPECT_NEAR (20.0 * std::log10 (std::abs (sum)), 0.0, 0.1) << f << " Hz";
        }

        // And it really is a filter, not a copy.
        double diff = 0.0;

        for (int i = 0; i < n; ++i)
            diff = std::max (diff, (double) std::abs (out[(size_t) i] - in[(size_t) i]));

        // A flat magnitude alone could also be a plain copy; a sample difference above 1e-3 shows
        // the phase was changed.
        EXPECT_GT (diff, 1.0e-3);
    }
}

INSTANTIATE_TEST_SUITE_P (WendrelEngine, TransparentPath,
                          testing::Values (PathCase { "PreciseSmooth", 0, false }, PathCase { "PreciseSplit", 1, false },
                                           PathCase { "PreciseSurgical", 2, false }, PathCase { "LiveSmooth", 0, true },
                                           PathCase { "LiveSplit", 1, true }, PathCase { "LiveSurgical", 2, true }),
                          pathCaseName);

//==============================================================================
class EssReduction : public testing::TestWithParam<PathCase> {};

// A sustained hiss over a vowel: the hiss band loses about the commanded depth and
// never more than the range; the vowel's band keeps its level.
TEST_P (EssReduction, CutsTheHissByTheCommandAndLeavesTheVowel)
{
    const auto param = GetParam();
    const auto range = 6.0f;
    EngineHarness h;
    h.settings = essSettings (param.style, param.live, range);
    h.prepare();

    const int n = 48000;
    const auto in = voiceWithHiss (n);
    auto out = in;
    h.runAll (out);

    // The mean command over the last 40 blocks must be well engaged (above 4 dB) yet within the 6
    // dB range before the cuts are judged.
    const auto command = h.meanCommandOverLastBlocks (40);
    ASSERT_GT (command, 4.0f);
    ASSERT_LE (command, range);

    const auto reference = param.live ? in : delayed (in, latency);
    // Measures only the last 16384 samples, after the detector and smoothing have settled.
    const int start = n - 16384, length = 16384;

    // Cuts are positive when the output is quieter; hissCut covers 5000–8500 Hz, topCut 9500–11000
    // Hz and vowelChange 100–2000 Hz.
    const auto hissCut = -powerRatioDb (bandPower (out, start, length, rate, 5000.0, 8500.0),
                                        bandPower (reference, start, length, rate, 5000.0, 8500.0));
    const auto topCut = -powerRatioDb (bandPower (out, start, length, rate, 9500.0, 11000.0),
                                       bandPower (reference, start, length, rate, 9500.0, 11000.0));
    const auto vowelChange = powerRatioDb (bandPower (out, start, length, rate, 100.0, 2000.0),
                                           bandPower (reference, start, length, rate, 100.0, 2000.0));

    // No band may lose more than the range, with 0.3 dB allowed for measurement.
    EXPECT_LE (hissCut, range + 0.3);
    EXPECT_LE (topCut, range + 0.3);

    if (param.style == 0)
    {
        // Smooth: full depth from one octave above 4500 Hz up.
        EXPECT_NEAR (topCut, command, 0.6);
        // Part of the hiss band lies on Smooth's ramp below full depth, so only 30 % of the
        // command is required there.
        EXPECT_GT (hissCut, 0.3 * command);
    }
    else if (param.live)
    {
        // The crossovers overlap the band: expect the split's own analytic response.
        EXPECT_NEAR (hissCut, liveSplitCutDb (5000.0, 8500.0, 4500.0, 10000.0, command), 0.3);
        EXPECT_NEAR (vowelChange, 0.0, 0.1);
    }
    else if (param.style == 1)
    {
        // Precise Split applies the full command across the hiss band.
        EXPECT_NEAR (hissCut, command, 0.6);
        EXPECT_NEAR (vowelChange, 0.0, 0.1);
    }
    else
    {
        // Surgical: between a third of the command and all of it.
        EXPECT_GT (hissCut, command / 3.0 - 0.3);
        EXPECT_NEAR (vowelChange, 0.0, 0.1);
    }

    EXPECT_TRUE (allFinite (out));
}

INSTANTIATE_TEST_SUITE_P (WendrelEngine, EssReduction,
                          testing::Values (PathCase { "PreciseSmooth", 0, false }, PathCase { "PreciseSplit", 1, false },
                                           PathCase { "PreciseSurgical", 2, false }, PathCase { "LiveSmooth", 0, true },
                                           PathCase { "LiveSplit", 1, true }, PathCase { "LiveSurgical", 2, true }),
                          pathCaseName);

//==============================================================================
TEST (WendrelEngine, MidFocusKeepsIdenticalChannelsIdentical)
{
    for (const bool live : { false, true })
    {
        EngineHarness h;
        h.settings = essSettings (2, live);
        h.settings.stereoMode = 1;
        h.prepare();

        auto left = voiceWithHiss (24000);
        auto right = left;
        const auto in = left;
        h.runAll (left, &right);

        // The mean command above 1 dB shows Mid Focus actually engaged; the equality below then
        // proves both channels got the same processing.
        EXPECT_GT (h.meanCommandOverLastBlocks (20), 1.0f);
        EXPECT_EQ (left, right);
        EXPECT_NE (left, live ? in : delayed (in, latency)); // and it did reduce
    }
}

TEST (WendrelEngine, SidesWithOneChannelReducesNothing)
{
    for (const bool live : { false, true })
    {
        EngineHarness h;
        h.settings = essSettings (1, live);
        h.settings.stereoMode = 2;
        h.prepare();

        auto x = voiceWithHiss (24000);
        const auto in = x;
        h.runAll (x);

        // With one channel the side signal is zero, so Sides must never command any reduction.
        for (auto c : h.commandPerBlock)
            ASSERT_EQ (c, 0.0f);

        const auto expected = live ? in : delayed (in, latency);
        float worst = 0.0f;

        // Live runs the split as an all-pass; compare levels there, samples in Precise.
        if (live)
        {
            double outEnergy = 0.0, inEnergy = 0.0;

            // Compares energies only from sample 8000 onward.
            for (size_t i = 8000; i < x.size(); ++i)
            {
                outEnergy += (double) x[i] * x[i];
                inEnergy += (double) in[i] * in[i];
            }

            EXPECT_NEAR (powerRatioDb (outEnergy, inEnergy), 0.0, 0.1);
        }
        else
        {
            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs (x[i] - expected[i]));

            // Precise must give the delayed input within 2e-5, as an untouched path would.
            EXPECT_LT (worst, 2.0e-5f);
        }
    }
}

TEST (WendrelEngine, SidesProcessesOnlyTheSideSignal)
{
    // Hiss only in the side, vowel only in the mid: the mid comes out delayed and untouched.
    const int n = 24000;
    const auto mid = vowel (n, rate);
    const auto side = hiss (n, rate, 4000.0, 11500.0, 0.1f);
    std::vector<float> left (n), right (n);

    for (int i = 0; i < n; ++i)
    {
        // Left = mid + side and right = mid - side, so (left + right) / 2 recovers the mid
        // exactly.
        left[(size_t) i] = mid[(size_t) i] + side[(size_t) i];
        right[(size_t) i] = mid[(size_t) i] - side[(size_t) i];
    }

    EngineHarness h;
    h.settings = essSettings (1, false);
    h.settings.stereoMode = 2;
    h.prepare();
    h.runAll (left, &right);

    // A command above 4 dB shows the hiss in the side was detected.
    EXPECT_GT (h.meanCommandOverLastBlocks (20), 4.0f);
    const auto expectedMid = delayed (mid, latency);
    float worst = 0.0f;

    // The mid rebuilt from the outputs must match the delayed mid within 2e-5, so the side's
    // reduction leaked nothing into it.
    for (int i = 0; i < n; ++i)
        worst = std::max (worst, std::abs (0.5f * (left[(size_t) i] + right[(size_t) i]) - expectedMid[(size_t) i]));

    EXPECT_LT (worst, 2.0e-5f);
}

//==============================================================================
// Right is the left at half the level: the detector hears their mid (0.75 x left),
// so left is 2.5 dB louder in the band and right 3.5 dB quieter.
TEST (WendrelEngine, ChannelLinkDecidesHowFarEachChannelFollowsItsOwnLevel)
{
    const int n = 48000;
    const auto source = voiceWithHiss (n, 0.1f);
    const int start = n - 16384, length = 16384;

    struct Result
    {
        double leftCut, rightCut, command;
    };

    const auto run = [&] (float link)
    {
        EngineHarness h;
        // A 24 dB range keeps the unlinked channels' extra cut from being clamped, so the offsets
        // can be measured.
        h.settings = essSettings (1, false, 24.0f);
        h.settings.channelLink = link;
        h.prepare();

        auto left = source;
        std::vector<float> right (source.size());

        for (size_t i = 0; i < source.size(); ++i)
            right[i] = 0.5f * source[i];

        // References are delayed to match the Precise path.
        const auto inLeft = delayed (left, latency);
        const auto inRight = delayed (right, latency);
        h.runAll (left, &right);

        return Result { -powerRatioDb (bandPower (left, start, length, rate, 5000.0, 8500.0),
                                       bandPower (inLeft, start, length, rate, 5000.0, 8500.0)),
                        -powerRatioDb (bandPower (right, start, length, rate, 5000.0, 8500.0),
                                       bandPower (inRight, start, length, rate, 5000.0, 8500.0)),
                        h.meanCommandOverLastBlocks (40) };
    };

    const auto linked = run (100.0f);
    const auto unlinked = run (0.0f);
    const auto half = run (50.0f);

    ASSERT_GT (linked.command, 3.0);
    EXPECT_NEAR (linked.leftCut, linked.rightCut, 0.05);
    EXPECT_NEAR (linked.leftCut, linked.command, 0.6);

    // leftOver = 20 log10 (1 / 0.75) ≈ 2.5 dB and rightUnder = 20 log10 (0.5 / 0.75) ≈ -3.5 dB;
    // unlinked, each channel's cut moves by its level relative to the mid, and at 50 % link by
    // half that, about +1.25 and -1.76 dB.
    const auto leftOver = 20.0 * std::log10 (1.0 / 0.75);
    const auto rightUnder = 20.0 * std::log10 (0.5 / 0.75);
    EXPECT_NEAR (unlinked.leftCut, unlinked.command + leftOver, 0.8);
    EXPECT_NEAR (unlinked.rightCut, unlinked.command + rightUnder, 0.8);
    EXPECT_NEAR (half.leftCut, half.command + 0.5 * leftOver, 0.8);
    EXPECT_NEAR (half.rightCut, half.command + 0.5 * rightUnder, 0.8);
}

// From 99.5 % on both channels get the same mask: a channel at exactly half the
// other's level (a power of two, so every step scales exactly) comes out at half.
TEST (WendrelEngine, ChannelLinkFrom99Point5PercentAppliesOneMaskToBoth)
{
    // 99.5 and 100 must share one mask; 99.4, just below the threshold, must not.
    for (const auto link : { 99.5f, 100.0f, 99.4f })
    {
        EngineHarness h;
        h.settings = essSettings (2, false, 12.0f);
        h.settings.channelLink = link;
        h.prepare();

        auto left = voiceWithHiss (24000);
        std::vector<float> right (left.size());

        for (size_t i = 0; i < left.size(); ++i)
            right[i] = 0.5f * left[i];

        h.runAll (left, &right);
        ASSERT_GT (h.meanCommandOverLastBlocks (20), 1.0f);

        bool identicalShape = true;

        for (size_t i = 0; i < left.size(); ++i)
            identicalShape = identicalShape && right[i] == 0.5f * left[i];

        // Exact float equality holds only when both channels get the same mask, since halving is
        // exact at every step.
        EXPECT_EQ (identicalShape, link >= 99.5f) << "link " << link;
    }
}

TEST (WendrelEngine, UnlinkedChannelsNeverExceedTheRange)
{
    EngineHarness h;
    h.settings = essSettings (1, false, 6.0f);
    h.settings.channelLink = 0.0f;
    h.prepare();

    const int n = 48000;
    auto left = voiceWithHiss (n, 0.3f);
    std::vector<float> right (left.size());

    // Right at 0.05 of left makes the mid 0.525 of left, so left is about 5.6 dB above the
    // detector and would ask for about 11.6 dB without the range.
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = 0.05f * left[i];

    const auto inLeft = delayed (left, latency);
    h.runAll (left, &right);

    ASSERT_FLOAT_EQ (h.engine->commandedReductionDb, 6.0f);
    const auto cut = -powerRatioDb (bandPower (left, n - 16384, 16384, rate, 5000.0, 8500.0),
                                    bandPower (inLeft, n - 16384, 16384, rate, 5000.0, 8500.0));
    // Even so, the cut stays at the 6 dB range within 0.3 dB.
    EXPECT_NEAR (cut, 6.0, 0.3);
}
} // namespace

namespace
{
using namespace wendrel::engine;
using namespace wendrel::engine::test;

// Smoothing direction: a reduction that deepens follows the attack time, one that
// eases follows the release time, for the Live ride (in dB) and for every bin of
// the Precise mask (a falling gain is a deepening cut). Checked one detector frame
// at a time against the one-pole step, with clearly different times.
TEST (WendrelEngine, DeeperCutsFollowTheAttackAndEasingCutsTheRelease)
{
    const float attackMs = 0.5f, releaseMs = 30.0f;
    // Per-frame one-pole coefficient for 48-sample frames: 0.5 ms gives exp (-2) ≈ 0.135, and 30
    // ms gives exp (-1/30) ≈ 0.967, so the two directions differ clearly.
    const auto coeff = [] (float ms) { return (float) std::exp (-(48.0 / rate) / (ms * 0.001)); };
    const auto attack = coeff (attackMs), release = coeff (releaseMs);

    auto x = voiceWithHiss (48000, 0.15f);
    gate (x, rate, 0.12, 0.08, 0.0f);

    for (const bool live : { true, false })
    {
        WendrelEngine engine;
        // Each process call below covers 48 samples, the frame length the coefficients assume.
        engine.prepare (rate, 48);
        const auto s = essSettings (1, live, 12.0f);
        int deeper = 0, easing = 0;

        for (int start = 0; start + 48 <= (int) x.size(); start += 48)
        {
            // Settings are applied again before every frame with the same values; state is sampled
            // right after, before processing.
            engine.setSettings (s, attackMs, releaseMs);
            const auto rideBefore = engine.smoothedReductionDb;
            float maskBefore[WendrelEngine::numBins];
            std::copy (std::begin (engine.smoothedMask), std::end (engine.smoothedMask), maskBefore);

            float* channels[] { x.data() };
            engine.process (channels, 1, start, 48, nullptr);

            if (live)
            {
                const auto command = engine.commandedReductionDb;
                // A command above the ride is a deepening cut and must use the attack coefficient.
                const auto c = command > rideBefore ? attack : release;
                ASSERT_NEAR (engine.smoothedReductionDb, (1.0f - c) * command + c * rideBefore, 1.0e-4f) << start;
                // Only moves of more than 0.5 dB count as clear steps in one direction.
                if (std::abs (command - rideBefore) > 0.5f)
                    ++(command > rideBefore ? deeper : easing);
            }
            else
            {
                for (int k = 0; k < WendrelEngine::numBins; ++k)
                {
                    const auto target = engine.targetMask[k];
                    // For the mask a gain falling toward its target is a deepening cut, hence
                    // attack when the old gain is higher.
                    const auto c = maskBefore[k] > target ? attack : release;
                    ASSERT_NEAR (engine.smoothedMask[k], (1.0f - c) * target + c * maskBefore[k], 1.0e-5f) << start << " bin " << k;
                    // Counts clear moves, larger than 0.05 in gain, per bin.
                    if (std::abs (target - maskBefore[k]) > 0.05f)
                        ++(maskBefore[k] > target ? deeper : easing);
                }
            }
        }

        // The gated signal must give more than five clear steps each way, or the direction checks
        // above would have proved little.
        EXPECT_GT (deeper, 5) << live;
        EXPECT_GT (easing, 5) << live;
    }
}
} // namespace

namespace
{
// The engine keeps what it works out from its settings (band bins, mask
// coefficients) until they change. Any change, and any new sample rate, must leave
// it where a fresh engine given the same settings would be.
TEST (WendrelEngine, ChangedSettingsDeriveWhatFreshSettingsWould)
{
    struct Case { const char* name; float bandLo, bandHi, attackMs, releaseMs; double rate; };
    const Case cases[] = {
        { "lower band edge", 3000.0f, 10000.0f, 0.8f, 10.0f, 48000.0 },
        { "upper band edge", 4500.0f, 14000.0f, 0.8f, 10.0f, 48000.0 },
        { "attack time", 4500.0f, 10000.0f, 2.5f, 10.0f, 48000.0 },
        { "release time", 4500.0f, 10000.0f, 0.8f, 30.0f, 48000.0 },
        { "new rate, same settings", 4500.0f, 10000.0f, 0.8f, 10.0f, 96000.0 },
    };

    for (const auto& c : cases)
    {
        // Both engines start from the 4500–10000 Hz band; only the case's changed values differ in
        // after.
        EngineSettings before;
        before.bandLo = 4500.0f;
        before.bandHi = 10000.0f;
        auto after = before;
        after.bandLo = c.bandLo;
        after.bandHi = c.bandHi;

        auto changed = std::make_unique<WendrelEngine>();
        changed->prepare (48000.0, 512);
        changed->setSettings (before, 0.8f, 10.0f);
        std::vector<float> silence (256, 0.0f);
        float* channels[1] = { silence.data() };
        // The changed engine processes a block of silence under the old settings, so it has run
        // before its settings change.
        changed->process (channels, 1, 0, 256, nullptr);
        // Only the new-rate case prepares again, at the new rate, before the same settings are
        // applied.
        if (c.rate != 48000.0)
            changed->prepare (c.rate, 512);
        changed->setSettings (after, c.attackMs, c.releaseMs);

        auto fresh = std::make_unique<WendrelEngine>();
        fresh->prepare (c.rate, 512);
        fresh->setSettings (after, c.attackMs, c.releaseMs);

        // Compared with exact equality: the changed engine must derive exactly the same bins and
        // coefficients as a fresh one.
        EXPECT_EQ (changed->binRange.loBin, fresh->binRange.loBin) << c.name;
        EXPECT_EQ (changed->binRange.hiBin, fresh->binRange.hiBin) << c.name;
        EXPECT_EQ (changed->binRange.binHz, fresh->binRange.binHz) << c.name;
        EXPECT_EQ (changed->detector.band.loBin, fresh->detector.band.loBin) << c.name;
        EXPECT_EQ (changed->detector.band.hiBin, fresh->detector.band.hiBin) << c.name;
        EXPECT_EQ (changed->maskAttackCoeff, fresh->maskAttackCoeff) << c.name;
        EXPECT_EQ (changed->maskReleaseCoeff, fresh->maskReleaseCoeff) << c.name;
    }
}
} // namespace
