// With steady parameters the output must not depend on how the host cuts its
// blocks: a bounce at another block size than playback, or a host that splits
// blocks at automation points, must null against the render it replaces.
#include "AudioTestSupport.h"
#include "tests/engine/SyntheticSpeech.h"

#include <gtest/gtest.h>

namespace
{
using namespace wendrel::test;

constexpr double rate = 44100.0;
constexpr int length = 44100; // two esses, a click and the vowels around them
constexpr int referenceBlock = 512;

std::string testName (const testing::TestParamInfo<Mode>& info)
{
    return modeName (info.param);
}

// Block sizes that vary from one block to the next, empty blocks included.
std::vector<int> randomBlockSizes()
{
    std::mt19937 random (2024);
    std::uniform_int_distribution<int> size (0, 700);
    std::vector<int> sizes (257);
    for (auto& s : sizes)
        s = size (random);
    return sizes;
}

// The processor set up for a mode, with esses deep enough to reduce and unlinked
// channels in Precise Split and Surgical.
void prepareFor (Runner& r, const Mode& m, int maxBlock)
{
    setReal (r.processor, "style", static_cast<float> (m.style));
    setReal (r.processor, "latencyMode", static_cast<float> (m.latency));
    setReal (r.processor, "stereoMode", static_cast<float> (m.stereo));
    setReal (r.processor, "amount", 120.0f);
    setReal (r.processor, "range", 12.0f);
    setReal (r.processor, "channelLink", 60.0f);
    r.prepare (rate, maxBlock);
}

// Samples from .. to of different speech on each side, so that mid and side both carry esses.
std::vector<std::vector<float>> speech (int from, int to)
{
    const auto& left = makeSyntheticSpeech (rate, 21).samples;
    const auto& right = makeSyntheticSpeech (rate, 22).samples;
    return { { left.begin() + from, left.begin() + to }, { right.begin() + from, right.begin() + to } };
}

// JUCE's IIRFilter sets its state to zero where it falls below 1e-8 at the end of
// every call, so where a block ends inside a cell moves the Live shelf's output by
// far less than this (-120 dBFS). Every other path matches exactly.
float toleranceFor (const Mode& m)
{
    return m.latency == 1 && m.style == 0 ? 1.0e-6f : 0.0f;
}

// The largest difference between two signals and where it is.
std::pair<float, size_t> largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::pair<float, size_t> worst { 0.0f, 0 };
    for (size_t i = 0; i < a.size(); ++i)
        if (const auto d = std::abs (a[i] - b[i]); ! (d <= worst.first))
            worst = { d, i };
    return worst;
}

struct Render
{
    std::vector<std::vector<float>> out;
    float deepestCommandDb = 0.0f;
};

Render render (const Mode& m, const std::vector<int>& blockSizes)
{
    Runner r;
    prepareFor (r, m, *std::max_element (blockSizes.begin(), blockSizes.end()));
    Render result;
    result.out = r.run (speech (0, length), blockSizes, [&]
    {
        result.deepestCommandDb = std::max (result.deepestCommandDb, r.processor.liveReductionDb.load());
    });
    return result;
}

class BlockSizes : public testing::TestWithParam<Mode> {};

TEST_P (BlockSizes, OutputEqualsTheBlock512Render)
{
    const auto mode = GetParam();
    const auto reference = render (mode, { referenceBlock });
    ASSERT_GT (reference.deepestCommandDb, 3.0f) << "the esses must be reduced for the comparison to mean anything";

    const auto tolerance = toleranceFor (mode);

    struct Pattern
    {
        std::string name;
        std::vector<int> sizes;
    };
    const Pattern patterns[] { { "1", { 1 } }, { "31", { 31 } }, { "48", { 48 } }, { "64", { 64 } },
                               { "517", { 517 } }, { "8192", { 8192 } }, { "random", randomBlockSizes() } };

    for (const auto& pattern : patterns)
    {
        const auto out = render (mode, pattern.sizes).out;
        for (size_t ch = 0; ch < out.size(); ++ch)
        {
            const auto [worst, worstAt] = largestDifference (out[ch], reference.out[ch]);
            EXPECT_LE (worst, tolerance) << "blocks of " << pattern.name << ", channel " << ch << ": "
                                         << juce::Decibels::gainToDecibels (worst, -200.0f)
                                         << " dBFS at sample " << worstAt;
        }
    }
}

// A host that splits its blocks at automation points hands a moved setting over at
// a block start anywhere inside a 48-sample cell. The filters take it up at the
// cell's end, so where inside the cell the block started changes nothing.
TEST_P (BlockSizes, ABandMovedInsideACellTakesEffectAtTheCellsEnd)
{
    const auto mode = GetParam();
    const auto renderMovingAt = [&mode] (int moveAt)
    {
        Runner r;
        prepareFor (r, mode, referenceBlock);
        auto out = r.run (speech (0, moveAt), referenceBlock);
        setReal (r.processor, "bandLo", 3000.0f);
        setReal (r.processor, "bandHi", 7000.0f);
        const auto rest = r.run (speech (moveAt, length), referenceBlock);
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
        return out;
    };

    constexpr int cellStart = 48 * 417; // 0.45 s into the speech
    const auto early = renderMovingAt (cellStart + 5), late = renderMovingAt (cellStart + 40);
    const auto beforeMove = renderMovingAt (length - 1);
    const auto tolerance = toleranceFor (mode);

    for (size_t ch = 0; ch < early.size(); ++ch)
    {
        EXPECT_LE (largestDifference (early[ch], late[ch]).first, tolerance) << "channel " << ch;
        EXPECT_GT (largestDifference (early[ch], beforeMove[ch]).first, 1.0e-3f) << "the band moved audibly, channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryMode, BlockSizes, testing::ValuesIn (allModes()), testName);
} // namespace
