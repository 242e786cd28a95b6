#include "EngineTestHarness.h"
#include "SyntheticSpeech.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wendrel::engine;
using namespace wendrel::engine::test;

constexpr double rate = 48000.0;

struct SpeechCase
{
    int style;
    bool live;
    int stereoMode;
};

std::string speechCaseName (const testing::TestParamInfo<SpeechCase>& info)
{
    const char* styles[] { "Smooth", "Split", "Surgical" };
    const char* modes[] { "Stereo", "MidFocus", "Sides" };
    return std::string (styles[info.param.style]) + (info.param.live ? "Live" : "Precise") + modes[info.param.stereoMode];
}

double energy (const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;

    for (auto i = (size_t) (from * rate); i < (size_t) (to * rate) && i < x.size(); ++i)
        sum += (double) x[i] * x[i];

    return sum;
}

class SpeechDeEssing : public testing::TestWithParam<SpeechCase> {};

// Generated speech through every style, latency mode and stereo mode with the
// default settings: each ess loses level, the vowels keep theirs, and the feed
// publishes the esses in order with the spectrum kind the path allows.
TEST_P (SpeechDeEssing, ReducesTheEssesAndPublishesThem)
{
    const auto param = GetParam();
    const auto& speech = wendrel::test::makeSyntheticSpeech (rate, 11);
    ASSERT_GE (speech.esses.size(), 4u);

    // The speech sits where the stereo mode listens: in both channels, or in the side.
    auto left = speech.samples;
    std::vector<float> right (left.size());

    for (size_t i = 0; i < left.size(); ++i)
        right[i] = (param.stereoMode == 2 ? -0.8f : 0.8f) * left[i];

    const auto inLeft = left;
    EngineHarness h;
    h.settings.style = param.style;
    h.settings.live = param.live;
    h.settings.stereoMode = param.stereoMode;
    h.prepare();
    h.runAll (left, &right);

    const auto delay = param.live ? 0.0 : 191.0 / rate;
    double essIn = 0.0, essOut = 0.0;

    for (const auto& ess : speech.esses)
    {
        essIn += energy (inLeft, ess.start, ess.end);
        essOut += energy (left, ess.start + delay, ess.end + delay);
    }

    double vowelIn = 0.0, vowelOut = 0.0;

    for (const auto& vowel : speech.vowels)
    {
        // Leave out the vowel's edges, where an ess or its release may reach in.
        vowelIn += energy (inLeft, vowel.start + 0.04, vowel.end - 0.04);
        vowelOut += energy (left, vowel.start + 0.04 + delay, vowel.end - 0.04 + delay);
    }

    EXPECT_LT (10.0 * std::log10 (essOut / essIn), -1.0);
    // In Live Mid Focus and Sides the band split's phase meets the untouched other
    // part unfiltered, which colours the vowel by about 0.2 dB here.
    EXPECT_NEAR (10.0 * std::log10 (vowelOut / vowelIn), 0.0, 0.3);

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));

    std::uint64_t epoch = 0, count = 0;
    ASSERT_TRUE (h.engine->feed.readHeader (epoch, count));
    EXPECT_GE (count + 2, speech.esses.size()); // the last ess waits as the pending event
    EXPECT_LE (count, speech.esses.size());

    const auto expectedKind = param.live ? EventSpectrum::Kind::LiveMode : EventSpectrum::Kind::Measured;

    for (std::uint64_t index = 0; index < count; ++index)
    {
        PublishedEvent event;
        ASSERT_TRUE (h.engine->feed.readEvent (epoch, index, event));
        EXPECT_EQ (event.spectrum.kind, expectedKind);

        bool insideAnEss = false;

        for (const auto& ess : speech.esses)
            insideAnEss |= event.event.start >= ess.start - 0.01 && event.event.start <= ess.end;

        EXPECT_TRUE (insideAnEss) << "event " << index << " at " << event.event.start << " s";
    }
}

std::vector<SpeechCase> allSpeechCases()
{
    std::vector<SpeechCase> cases;

    for (int style = 0; style < 3; ++style)
        for (const bool live : { false, true })
            for (int stereoMode = 0; stereoMode < 3; ++stereoMode)
                cases.push_back ({ style, live, stereoMode });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (WendrelEngine, SpeechDeEssing, testing::ValuesIn (allSpeechCases()), speechCaseName);
} // namespace
