// The processor's output for fixed speech through every style, latency mode and
// stereo mode, against a reference rendered by an earlier version. It guards speed
// work: faster code must sound the same, within single-precision rounding.
// Regenerate (only when the sound changes on purpose) with
//   wendrel_processor_tests --gtest_also_run_disabled_tests --gtest_filter='OutputReference.DISABLED_Regenerate'
#include "AudioTestSupport.h"
#include "tests/engine/SyntheticSpeech.h"

#include <gtest/gtest.h>

namespace
{
using namespace wendrel::test;

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr int length = 30870; // 0.7 s: two vowels and two esses
constexpr int channels = 2;

// Left and right of the output, one after the other.
std::vector<float> render (const Mode& c)
{
    Runner runner;
    auto& tree = runner.processor.apvts;
    const auto set = [&tree] (const char* id, float plain)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("style", (float) c.style);
    set ("latencyMode", (float) c.latency);
    set ("stereoMode", (float) c.stereo);
    set ("amount", 120.0f);
    runner.prepare (rate, block);

    const auto& left = makeSyntheticSpeech (rate, 11).samples;
    const auto& right = makeSyntheticSpeech (rate, 12).samples;
    const std::vector<std::vector<float>> in { { left.begin(), left.begin() + length },
                                               { right.begin(), right.begin() + length } };
    const auto out = runner.run (in, block);

    std::vector<float> both;
    for (const auto& ch : out)
        both.insert (both.end(), ch.begin(), ch.end());
    return both;
}

juce::File referenceFile()
{
    return juce::File (WENDREL_OUTPUT_REFERENCE);
}

TEST (OutputReference, EveryModeSoundsAsBefore)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (referenceFile().loadFileAsData (data)) << referenceFile().getFullPathName();
    const auto all = allModes();
    const auto perMode = (size_t) (channels * length);
    ASSERT_EQ (data.getSize(), all.size() * perMode * sizeof (float));
    const auto* reference = static_cast<const float*> (data.getData());

    // Reordered arithmetic (another FFT algorithm) moves a sample by a unit or two in
    // the last place (6e-8 seen); anything audible is orders of magnitude larger.
    constexpr float tolerance = 1.0e-6f;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto out = render (all[i]);
        const auto* expected = reference + i * perMode;
        float worst = 0.0f;
        size_t worstAt = 0;
        for (size_t n = 0; n < out.size(); ++n)
        {
            const auto d = std::abs (out[n] - expected[n]);
            if (! (d <= worst))
            {
                worst = d;
                worstAt = n;
            }
        }
        EXPECT_LE (worst, tolerance) << modeName (all[i]) << " differs most at sample " << worstAt;
    }
}

TEST (OutputReference, DISABLED_Regenerate)
{
    juce::MemoryOutputStream stream;
    for (const auto& c : allModes())
    {
        const auto out = render (c);
        stream.write (out.data(), out.size() * sizeof (float));
    }
    ASSERT_TRUE (referenceFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (referenceFile().replaceWithData (stream.getData(), stream.getDataSize()));
}
} // namespace
