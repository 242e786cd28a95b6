#include "AllocationCounter.h"
#include "EngineTestHarness.h"
#include "EngineTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace wendrel::engine;
using namespace wendrel::engine::test;

constexpr double rate = 48000.0;
constexpr int latency = 191;
constexpr int fadeSamples = 240; // 5 ms at 48 kHz

double smoothstep (double x)
{
    const auto y = std::clamp (x, 0.0, 1.0);
    return y * y * (3.0 - 2.0 * y);
}

float maxJump (const std::vector<float>& x, int from, int to)
{
    float worst = 0.0f;

    for (int i = std::max (from, 1); i < to; ++i)
        worst = std::max (worst, std::abs (x[(size_t) i] - x[(size_t) i - 1]));

    return worst;
}

//==============================================================================
TEST (WendrelEnginePaths, LatencyModeChangeFadesOutAndInOverFiveMillisecondsEach)
{
    EngineHarness h;
    h.settings.style = 0;
    h.settings.amount = 0.0f; // nothing commanded: both paths pass the DC level
    h.prepare();

    const int switchAt = 4800, n = 9600;
    std::vector<float> x ((size_t) n, 0.5f);
    h.run (x, nullptr, 0, switchAt);
    h.settings.live = true;
    h.run (x, nullptr, switchAt, n - switchAt);

    ASSERT_NEAR (x[(size_t) switchAt - 1], 0.5f, 1.0e-5f);

    // The ramp steps by 1/240 in single precision, so silence comes after 240 or 241
    // samples; the rest of that 48-sample piece is the old path's and stays silent.
    int firstSilent = -1;

    for (int i = switchAt; i < switchAt + 300 && firstSilent < 0; ++i)
        if (std::abs (x[(size_t) i]) < 1.0e-6f)
            firstSilent = i;

    ASSERT_GE (firstSilent - switchAt + 1, fadeSamples);
    ASSERT_LE (firstSilent - switchAt + 1, fadeSamples + 1);
    // The switch itself is the first sample at exactly zero gain.
    int switchSample = firstSilent;
    while (x[(size_t) switchSample] != 0.0f)
        ++switchSample;
    const int lastSilent = (switchSample / 48) * 48 + 47;

    for (int i = firstSilent; i <= lastSilent; ++i)
        ASSERT_LT (std::abs (x[(size_t) i]), 1.0e-6f) << i;

    // Out: the old path times the smoothstep of a falling ramp.
    for (int i = 0; i < fadeSamples - 1; ++i)
        ASSERT_NEAR (x[(size_t) (switchAt + i)], 0.5 * smoothstep (1.0 - (i + 1) / (double) fadeSamples), 2.0e-4) << i;

    // In: the Live shelf (transparent here) times the rising smoothstep, from the
    // first sample the new path gives.
    for (int i = 0; i < fadeSamples - 1; ++i)
        ASSERT_NEAR (x[(size_t) (lastSilent + 1 + i)], 0.5 * smoothstep ((i + 1) / (double) fadeSamples), 2.0e-4) << i;

    for (int i = lastSilent + fadeSamples + 1; i < n; ++i)
        ASSERT_NEAR (x[(size_t) i], 0.5f, 1.0e-5f) << i;

    EXPECT_TRUE (h.engine->live);
    EXPECT_EQ (h.engine->crossfadeState, 0);
}

// A call that spans a frame boundary runs as two pieces; the path gains it reports
// cover the whole call, so a caller fading its own dry path with them follows the
// engine sample for sample through a path switch.
TEST (WendrelEnginePaths, PathGainsCoverACallThatSpansAFrameBoundary)
{
    // Calls of 48 that start `lead` samples into a cell, so that every one spans a
    // boundary; over every lead the switch and both ends of the fade fall into
    // either piece of a call.
    for (int lead = 1; lead < 48; ++lead)
    {
        SCOPED_TRACE (testing::Message() << "calls start " << lead << " samples into a cell");
        WendrelEngine engine;
        engine.prepare (44100.0, 512);
        EngineSettings s;
        s.style = 0;
        s.amount = 0.0f; // nothing commanded: both paths pass the DC level
        engine.setSettings (s, defaultAttackMs, defaultReleaseMs);

        const int n = 6000, switchAt = lead + 48 * 60;
        std::vector<float> x ((size_t) n, 0.5f), gains ((size_t) n, 1.0f);
        int switchSample = -1;

        for (int start = 0, size = lead; start < n; start += size, size = std::min (48, n - start))
        {
            if (start == switchAt)
            {
                s.live = true;
                engine.setSettings (s, defaultAttackMs, defaultReleaseMs);
            }

            float* channels[] { x.data() };
            engine.process (channels, 1, start, size, nullptr);

            if (engine.pieceFaded)
            {
                std::copy (engine.pathGain, engine.pathGain + size, gains.begin() + start);
                if (engine.pieceSwitchAt >= 0)
                    switchSample = start + engine.pieceSwitchAt;
            }
        }

        ASSERT_TRUE (engine.live);
        ASSERT_GT (switchSample, switchAt + 200);
        EXPECT_EQ (gains[(size_t) switchSample], 0.0f);
        EXPECT_EQ (x[(size_t) switchSample], 0.0f);
        EXPECT_NE (x[(size_t) switchSample - 1], 0.0f);

        for (int i = 1000; i < n; ++i)
            ASSERT_NEAR (x[(size_t) i], 0.5f * gains[(size_t) i], 1.0e-5f) << i;
    }
}

// Entering Precise restarts the spectral path, which gives silence for its latency:
// the fade-in starts on its first real sample, so the voice rises from silence.
TEST (WendrelEnginePaths, SwitchToPreciseFadesInFromThePathsFirstRealSample)
{
    EngineHarness h;
    h.settings.style = 1;
    h.settings.live = true;
    h.settings.amount = 0.0f;
    h.prepare();

    const int switchAt = 4800, n = 9600;
    std::vector<float> x ((size_t) n, 0.5f);
    h.run (x, nullptr, 0, switchAt);
    h.settings.live = false;
    h.run (x, nullptr, switchAt, n - switchAt);

    int firstSilent = -1;

    for (int i = switchAt; i < switchAt + 300 && firstSilent < 0; ++i)
        if (std::abs (x[(size_t) i]) < 1.0e-6f)
            firstSilent = i;

    ASSERT_GE (firstSilent, switchAt + fadeSamples - 1);
    int switchSample = firstSilent;
    while (x[(size_t) switchSample] != 0.0f)
        ++switchSample;
    const int newPathStart = (switchSample / 48) * 48 + 48;

    for (int i = firstSilent; i < newPathStart + latency; ++i)
        ASSERT_LT (std::abs (x[(size_t) i]), 1.0e-6f) << i;

    for (int i = 0; i < fadeSamples - 1; ++i)
        ASSERT_NEAR (x[(size_t) (newPathStart + latency + i)], 0.5 * smoothstep ((i + 1) / (double) fadeSamples), 2.0e-4)
            << i;

    for (int i = newPathStart + latency + fadeSamples; i < n; ++i)
        ASSERT_NEAR (x[(size_t) i], 0.5f, 1.0e-5f) << i;
}

struct PathState
{
    bool live;
    int style;
    int stereoMode;
};

struct SwitchCase
{
    std::string name;
    PathState from, to;
};

// A fade is due when the latency mode, the stereo mode or, in Live, the filter set
// (shelf or band split) changes.
bool switchFades (const PathState& a, const PathState& b)
{
    const auto shelfChange = a.live && b.live && a.style != b.style && (a.style == 0 || b.style == 0);
    return a.live != b.live || shelfChange || a.stereoMode != b.stereoMode;
}

std::vector<SwitchCase> allSwitches()
{
    const char* styleNames[] { "Smooth", "Split", "Surgical" };
    const char* stereoNames[] { "Stereo", "Mid", "Sides" };
    const auto name = [&] (const PathState& p)
    {
        return std::string (p.live ? "Live" : "Precise") + styleNames[p.style] + stereoNames[p.stereoMode];
    };

    std::vector<PathState> states;
    for (const bool live : { false, true })
        for (int style = 0; style < 3; ++style)
            states.push_back ({ live, style, 0 });

    std::vector<SwitchCase> cases;
    for (const auto& a : states)
        for (const auto& b : states)
            if (a.live != b.live || a.style != b.style)
                cases.push_back ({ name (a) + "To" + name (b), a, b });

    for (const bool live : { false, true })
        for (int from = 0; from < 3; ++from)
            for (int to = 0; to < 3; ++to)
                if (from != to)
                    cases.push_back ({ name ({ live, 1, from }) + "To" + name ({ live, 1, to }),
                                       { live, 1, from }, { live, 1, to } });

    for (const int stereoMode : { 1, 2 })
        for (const bool live : { false, true })
            cases.push_back ({ name ({ live, 0, stereoMode }) + "To" + name ({ ! live, 0, stereoMode }),
                               { live, 0, stereoMode }, { ! live, 0, stereoMode } });
    return cases;
}

class PathSwitch : public testing::TestWithParam<SwitchCase> {};

// Voiced material through every path switch, at three rates and at several offsets
// from the engine's hop grid: a switch either fades through silence or keeps the
// path, and no output sample steps further than twice the input's steepest step.
// A click (a path entering at a gain it did not fade to) steps far further.
TEST_P (PathSwitch, FadesOnlyWhenThePathChangesAndNeverClicks)
{
    const auto param = GetParam();
    const auto fades = switchFades (param.from, param.to);

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const int warmUp = (int) (sampleRate * 0.1), tail = (int) (sampleRate * 0.04);

        for (const bool voiced : { false, true })
        {
            for (const int offset : { 0, 13, 29, 47 })
            {
                const int switchAt = warmUp + offset, n = switchAt + tail;
                std::vector<float> left ((size_t) n), right ((size_t) n);

                if (voiced)
                {
                    left = vowel (n, sampleRate, 150.0, 2000.0, 0.5f);
                    right = vowel (n, sampleRate, 110.0, 1500.0, 0.35f);
                }
                else
                {
                    for (int i = 0; i < n; ++i)
                    {
                        left[(size_t) i] = 0.5f * (float) std::sin (twoPi * 150.0 * i / sampleRate);
                        right[(size_t) i] = 0.3f * (float) std::sin (twoPi * 95.0 * i / sampleRate + 1.0);
                    }
                }

                const auto inputStep = std::max (maxJump (left, 0, n), maxJump (right, 0, n));

                EngineHarness h;
                h.blockSize = (int) (sampleRate * 0.01);
                h.settings.live = param.from.live;
                h.settings.style = param.from.style;
                h.settings.stereoMode = param.from.stereoMode;
                h.prepare (sampleRate, h.blockSize);
                h.run (left, &right, 0, switchAt);

                h.settings.live = param.to.live;
                h.settings.style = param.to.style;
                h.settings.stereoMode = param.to.stereoMode;
                h.engine->setSettings (h.settings, defaultAttackMs, defaultReleaseMs);
                ASSERT_EQ (h.engine->crossfadeState != 0, fades);
                h.run (left, &right, switchAt, n - switchAt);

                const auto where = testing::Message() << sampleRate << " Hz, " << (voiced ? "vowels" : "sines")
                                                      << ", offset " << offset;
                ASSERT_EQ (h.engine->live, param.to.live) << where;
                ASSERT_EQ (h.engine->stereoMode, param.to.stereoMode) << where;
                ASSERT_EQ (h.engine->crossfadeState, 0) << where;

                if (param.to.live)
                {
                    ASSERT_EQ (h.engine->liveStyle, param.to.style) << where;
                }

                const auto from = switchAt - h.blockSize;
                const auto outputStep = std::max (maxJump (left, from, n), maxJump (right, from, n));
                ASSERT_LE (outputStep, 2.0f * inputStep) << where;

                if (fades)
                {
                    float quietest = 1.0f;

                    for (int i = switchAt; i < n; ++i)
                        quietest = std::min (quietest, std::abs (left[(size_t) i]) + std::abs (right[(size_t) i]));

                    ASSERT_LT (quietest, 1.0e-6f) << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (WendrelEngine, PathSwitch, testing::ValuesIn (allSwitches()),
    [] (const testing::TestParamInfo<SwitchCase>& param) { return param.param.name; });

TEST (WendrelEnginePaths, FirstBlockAfterPrepareTakesThePathWithoutAFade)
{
    WendrelEngine engine;
    engine.prepare (rate, 512);
    auto s = essSettings (0, true);
    engine.setSettings (s, defaultAttackMs, defaultReleaseMs);
    EXPECT_TRUE (engine.live);
    EXPECT_EQ (engine.liveStyle, 0);
    EXPECT_EQ (engine.crossfadeState, 0);

    // prepare ends a running fade and forgets that a block ran.
    std::vector<float> x (48, 0.1f);
    float* channels[] { x.data() };
    engine.process (channels, 1, 0, 48, nullptr);
    s.live = false;
    engine.setSettings (s, defaultAttackMs, defaultReleaseMs);
    EXPECT_EQ (engine.crossfadeState, 1);

    engine.prepare (rate, 512);
    EXPECT_EQ (engine.crossfadeState, 0);
    EXPECT_FALSE (engine.started);
    engine.setSettings (s, defaultAttackMs, defaultReleaseMs);
    EXPECT_FALSE (engine.live);
    EXPECT_EQ (engine.crossfadeState, 0);
}

// Asking for the old path again while the fade is still going lands on it.
TEST (WendrelEnginePaths, ToggleBackDuringAFadeEndsOnTheRequestedPath)
{
    EngineHarness h;
    h.blockSize = 96;
    h.settings = essSettings (1, false);
    h.prepare();

    auto x = voiceWithHiss (9600);
    h.run (x, nullptr, 0, 4800);
    h.settings.live = true;
    h.run (x, nullptr, 4800, 96); // the fade starts
    ASSERT_EQ (h.engine->crossfadeState, 1);
    h.settings.live = false;
    h.run (x, nullptr, 4896, 96 + 96); // silence is reached in the second of these blocks

    EXPECT_FALSE (h.engine->live);
    h.run (x, nullptr, 5088, 9600 - 5088);
    EXPECT_FALSE (h.engine->live);
    EXPECT_EQ (h.engine->crossfadeState, 0);
}

// Mid Focus in Precise delays the untouched side; after a round trip through Live
// that delay must not replay the side from before the first switch.
TEST (WendrelEnginePaths, ReturnToPreciseNeverReplaysTheOldSide)
{
    const int n = 48000, toLiveAt = 14400, sideEndsAt = toLiveAt + 480, backAt = 28800;
    const auto mid = vowel (n, rate);
    std::vector<float> left (n), right (n);

    for (int i = 0; i < n; ++i)
    {
        const auto side = i < sideEndsAt ? 0.3f * (float) std::sin (twoPi * 440.0 * i / rate) : 0.0f;
        left[(size_t) i] = mid[(size_t) i] + side;
        right[(size_t) i] = mid[(size_t) i] - side;
    }

    EngineHarness h;
    h.settings = essSettings (1, false);
    h.settings.stereoMode = 1;
    h.prepare();
    h.run (left, &right, 0, toLiveAt);
    h.settings.live = true;
    h.run (left, &right, toLiveAt, backAt - toLiveAt);
    h.settings.live = false;
    h.run (left, &right, backAt, n - backAt);

    ASSERT_FALSE (h.engine->live);
    float worstSide = 0.0f;

    for (int i = backAt; i < n; ++i)
        worstSide = std::max (worstSide, std::abs (left[(size_t) i] - right[(size_t) i]));

    EXPECT_LT (worstSide, 1.0e-6f);
}

//==============================================================================
TEST (WendrelEnginePaths, CorrectionOutputIsZeroExceptOnTheLiveBandSplit)
{
    struct Row
    {
        int style;
        bool live;
    };

    for (const auto row : { Row { 1, false }, Row { 2, false }, Row { 0, false }, Row { 0, true } })
    {
        EngineHarness h;
        h.settings = essSettings (row.style, row.live);
        h.prepare();

        auto left = voiceWithHiss (9600);
        auto right = left;
        std::vector<float> removedLeft (left.size(), 1.0f), removedRight (left.size(), 1.0f);
        h.runAll (left, &right, &removedLeft, &removedRight);

        EXPECT_GT (h.meanCommandOverLastBlocks (10), 1.0f);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (removedLeft[i], 0.0f) << "style " << row.style << " live " << row.live;
            ASSERT_EQ (removedRight[i], 0.0f);
        }
    }
}

TEST (WendrelEnginePaths, LiveSplitCorrectionIsTheSplitReconstructionMinusItsInput)
{
    // With nothing commanded the split's output is its reconstruction.
    EngineHarness h;
    h.settings = essSettings (1, true);
    h.settings.amount = 0.0f;
    h.prepare();

    const auto in = voiceWithHiss (9600);
    auto out = in;
    std::vector<float> removed (in.size(), 1.0f);
    h.runAll (out, nullptr, &removed);

    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (removed[i], out[i] - in[i], 1.0e-6f) << i;

    // With esses, dry + correction - output is what was taken away: the band only.
    EngineHarness cut;
    cut.settings = essSettings (1, true);
    cut.prepare();
    auto wet = in;
    std::vector<float> correction (in.size(), 0.0f);
    cut.runAll (wet, nullptr, &correction);

    std::vector<float> takenAway (in.size());

    for (size_t i = 0; i < in.size(); ++i)
        takenAway[i] = in[i] + correction[i] - wet[i];

    const auto bandPart = bandPower (takenAway, 4096, 4096, rate, 5000.0, 8500.0);
    const auto vowelPart = bandPower (takenAway, 4096, 4096, rate, 100.0, 1500.0);
    EXPECT_GT (bandPart, 0.0);
    EXPECT_LT (powerRatioDb (vowelPart, bandPart), -40.0);
}

TEST (WendrelEnginePaths, MidAndSideCorrectionsMapBackToLeftAndRight)
{
    for (const int stereoMode : { 1, 2 })
    {
        EngineHarness h;
        h.settings = essSettings (1, true);
        h.settings.stereoMode = stereoMode;
        h.prepare();

        auto left = voiceWithHiss (9600);
        auto right = hiss (9600, rate, 3000.0, 12000.0, 0.05f, 99);
        std::vector<float> removedLeft (left.size(), 0.0f), removedRight (left.size(), 0.0f);
        h.runAll (left, &right, &removedLeft, &removedRight);

        float largest = 0.0f;

        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto expectedRight = stereoMode == 1 ? removedLeft[i] : -removedLeft[i];
            ASSERT_EQ (removedRight[i], expectedRight);
            largest = std::max (largest, std::abs (removedLeft[i]));
        }

        EXPECT_GT (largest, 1.0e-3f);
    }
}

//==============================================================================
// The masks, the Live ride and the Live filters move once per detector frame at the
// frame's boundary of the stream, so the output does not depend on how the caller
// cuts its blocks and pieces, in any path or stereo mode.
TEST (WendrelEnginePaths, OutputDoesNotDependOnPieceOrBlockSizes)
{
    const int n = 24000;
    auto bursts = hiss (n, rate, 4000.0, 11500.0, 0.1f);
    gate (bursts, rate, 0.08, 0.12, 0.05);
    const auto left = add (vowel (n, rate), bursts);
    auto otherBursts = hiss (n, rate, 3000.0, 12000.0, 0.05f, 7);
    gate (otherBursts, rate, 0.06, 0.14, 0.07);
    const auto right = add (vowel (n, rate, 180.0), otherBursts);

    for (const bool live : { false, true })
        for (const int stereoMode : { 0, 1, 2 })
            for (const int style : { 0, 1, 2 })
            {
                const auto run = [&] (int blockSize, int pieceSize)
                {
                    EngineHarness h;
                    h.blockSize = blockSize;
                    h.pieceSize = pieceSize;
                    h.settings = essSettings (style, live);
                    h.settings.channelLink = 40.0f;
                    h.settings.stereoMode = stereoMode;
                    h.prepare();
                    auto l = left;
                    auto r = right;
                    h.runAll (l, &r);
                    std::uint64_t epoch = 0, count = 0;
                    h.engine->feed.readHeader (epoch, count);
                    return std::make_tuple (l, r, count);
                };

                const auto reference = run (480, 48);
                ASSERT_GT (std::get<2> (reference), 0u);

                // JUCE's IIRFilter zeroes state below 1e-8 at the end of each call, so
                // where a call ends moves the Live shelf's output by far less than this.
                const auto tolerance = live && style == 0 ? 1.0e-6f : 0.0f;

                for (const auto& sizes : { std::pair { 480, 1 }, std::pair { 333, 7 }, std::pair { 512, 48 },
                                           std::pair { 960, 100 }, std::pair { 517, 31 } })
                {
                    SCOPED_TRACE (testing::Message() << "live " << live << " stereo mode " << stereoMode << " style "
                                                     << style << " block " << sizes.first << " piece " << sizes.second);
                    const auto out = run (sizes.first, sizes.second);
                    EXPECT_EQ (std::get<2> (out), std::get<2> (reference));

                    for (size_t i = 0; i < (size_t) n; ++i)
                    {
                        ASSERT_LE (std::abs (std::get<0> (out)[i] - std::get<0> (reference)[i]), tolerance) << i;
                        ASSERT_LE (std::abs (std::get<1> (out)[i] - std::get<1> (reference)[i]), tolerance) << i;
                    }
                }
            }
}

//==============================================================================
// NaN and infinity read as silence and huge values are limited, so the output stays
// finite and the engine runs on exactly as if the bad samples had been silent.
TEST (WendrelEnginePaths, NonFiniteInputReadsAsSilence)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const int n = 24000;

    struct Row
    {
        int style;
        bool live;
        int stereoMode;
    };

    for (const auto row : { Row { 1, false, 0 }, Row { 2, false, 1 }, Row { 0, true, 0 }, Row { 1, true, 2 } })
    {
        SCOPED_TRACE (testing::Message() << "style " << row.style << " live " << row.live << " stereo " << row.stereoMode);
        auto bad = voiceWithHiss (n);
        auto badRight = bad;

        for (auto& v : badRight)
            v *= 0.5f;

        auto clean = bad;
        auto cleanRight = badRight;

        for (int i = 6000; i < 6200; ++i)
        {
            bad[(size_t) i] = (i % 3 == 0) ? nan : (i % 3 == 1 ? inf : -inf);
            badRight[(size_t) i] = (i % 3 == 0) ? -inf : nan;
            clean[(size_t) i] = cleanRight[(size_t) i] = 0.0f;
        }

        bad[9000] = 1.0e30f;
        badRight[9000] = -3.0e38f;
        clean[9000] = DetectorChain::maxInputMagnitude;
        cleanRight[9000] = -DetectorChain::maxInputMagnitude;

        const auto run = [&row] (std::vector<float> left, std::vector<float> right)
        {
            EngineHarness h;
            h.settings = essSettings (row.style, row.live);
            h.settings.stereoMode = row.stereoMode;
            h.prepare();
            h.runAll (left, &right);
            return std::make_pair (left, right);
        };

        const auto badOut = run (bad, badRight);
        const auto cleanOut = run (clean, cleanRight);

        for (size_t i = 0; i < badOut.first.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (badOut.first[i]) && std::isfinite (badOut.second[i])) << i;
            ASSERT_EQ (badOut.first[i], cleanOut.first[i]) << i;
            ASSERT_EQ (badOut.second[i], cleanOut.second[i]) << i;
        }
    }
}

//==============================================================================
TEST (WendrelEnginePaths, SetSettingsAndProcessNeverAllocate)
{
    WendrelEngine engine;
    engine.prepare (rate, 512);

    std::vector<float> left = voiceWithHiss (48000), right = hiss (48000, rate, 3000.0, 12000.0, 0.05f, 5);
    std::vector<float> removedLeft (left.size()), removedRight (left.size());
    EngineSettings s = essSettings (2, false);
    s.channelLink = 30.0f;

    wendrel::test::ScopedAllocationCounter counter;
    int block = 0;

    for (int start = 0; start + 480 <= (int) left.size(); start += 480, ++block)
    {
        // Walk through every style, path and stereo mode, with fades between them.
        s.style = (block / 5) % 3;
        s.live = (block / 15) % 2 == 1;
        s.stereoMode = (block / 30) % 3;
        engine.setSettings (s, 1.0f, 12.0f);

        for (int piece = start; piece < start + 480; piece += 48)
        {
            float* channels[] { left.data(), right.data() };
            float* removed[] { removedLeft.data(), removedRight.data() };
            engine.process (channels, block % 7 == 3 ? 1 : 2, piece, 48, block % 2 == 0 ? removed : nullptr);
        }
    }

    EXPECT_EQ (counter.count(), 0);
    std::uint64_t epoch = 0, count = 0;
    ASSERT_TRUE (engine.feed.readHeader (epoch, count));
}

//==============================================================================
// Host sample rates and block sizes, with bands reaching up to 20 kHz: every output
// sample is finite and normal, and the level stays in the range of the input's.
TEST (WendrelEnginePaths, EveryRateAndBlockSizeGivesFiniteBoundedOutput)
{
    struct Band
    {
        float lo, hi;
    };

    for (const double sr : { 22050.0, 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        const int n = (int) (sr * 0.25);
        const auto source = add (vowel (n, sr), hiss (n, sr, 3000.0, sr * 0.45, 0.2f));
        float peakIn = 0.0f;

        for (auto v : source)
            peakIn = std::max (peakIn, std::abs (v));

        for (const auto band : { Band { 4500.0f, 10000.0f }, Band { 16000.0f, 20000.0f }, Band { 12000.0f, 2000.0f } })
        {
            for (const auto& path : { std::pair { 2, false }, std::pair { 0, true }, std::pair { 1, true } })
            {
                SCOPED_TRACE (testing::Message() << sr << " Hz, band " << band.lo << ".." << band.hi << ", style "
                                                 << path.first << ", live " << path.second);
                EngineHarness h;
                h.settings = essSettings (path.first, path.second, 12.0f);
                h.settings.bandLo = band.lo;
                h.settings.bandHi = band.hi;
                h.settings.channelLink = 50.0f;
                h.blockSize = sr > 50000.0 ? 512 : 37;
                h.pieceSize = sr > 50000.0 ? 48 : 1 + (int) (sr / 10000.0);
                h.prepare (sr, h.blockSize);

                auto left = source;
                auto right = left;

                for (auto& v : right)
                    v *= -0.7f;

                h.runAll (left, &right);
                float peakOut = 0.0f;

                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
                    ASSERT_FALSE (left[i] != 0.0f && std::fpclassify (left[i]) == FP_SUBNORMAL) << i;
                    peakOut = std::max ({ peakOut, std::abs (left[i]), std::abs (right[i]) });
                }

                EXPECT_LT (peakOut, 2.0f * peakIn);
            }
        }
    }
}

//==============================================================================
// Bursts of hiss over a vowel: each burst is published with its times and, in
// Precise, with the spectra of its deepest frame.
TEST (WendrelEnginePaths, EssBurstsArePublishedWithTheirSpectra)
{
    struct Row
    {
        const char* name;
        int style;
        bool live;
        float link;
        EventSpectrum::Kind kind;
    };

    const Row rows[] = { { "precise split", 1, false, 100.0f, EventSpectrum::Kind::Measured },
                         { "precise smooth unlinked", 0, false, 0.0f, EventSpectrum::Kind::Measured },
                         { "precise surgical unlinked", 2, false, 50.0f, EventSpectrum::Kind::Unlinked },
                         { "live split", 1, true, 100.0f, EventSpectrum::Kind::LiveMode } };

    const int n = (int) rate * 2;
    auto bursts = hiss (n, rate, 4000.0, 11500.0, 0.1f);
    gate (bursts, rate, 0.08, 0.12, 0.05); // bursts start at 0.05 s, every 0.2 s
    const auto source = add (vowel (n, rate), bursts);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EngineHarness h;
        h.settings = essSettings (row.style, row.live);
        h.settings.channelLink = row.link;
        h.prepare();
        auto left = source;
        auto right = source;
        h.runAll (left, &right);

        std::uint64_t epoch = 0, count = 0;
        ASSERT_TRUE (h.engine->feed.readHeader (epoch, count));
        EXPECT_EQ (epoch, 1u);
        EXPECT_GE (count, 8u); // ten bursts; the last waits as the pending event

        for (std::uint64_t index = 0; index < count; ++index)
        {
            PublishedEvent event;
            ASSERT_TRUE (h.engine->feed.readEvent (epoch, index, event));
            EXPECT_NEAR (event.event.start, 0.05 + 0.2 * (double) index, 0.02);
            EXPECT_NEAR (event.event.end - event.event.start, 0.08, 0.025);
            EXPECT_GT (event.event.peakReductionDb, 1.0f);
            EXPECT_EQ (event.spectrum.kind, row.kind);
            EXPECT_EQ (event.spectrum.valid, row.kind == EventSpectrum::Kind::Measured);

            if (event.spectrum.valid)
            {
                EXPECT_FLOAT_EQ (event.spectrum.binHz, 187.5f);
                EXPECT_EQ (event.spectrum.outputDb[5], event.spectrum.inputDb[5]); // the vowel's bins are untouched
                EXPECT_LT (event.spectrum.outputDb[60] - event.spectrum.inputDb[60], row.style == 0 ? -1.0f : 1.0f);
                EXPECT_LT (event.spectrum.outputDb[35] - event.spectrum.inputDb[35], -1.0f);
            }
        }
    }
}
} // namespace
