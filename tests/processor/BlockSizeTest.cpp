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

struct Mode
{
    int style, latency, stereo;
};

void PrintTo (const Mode& m, std::ostream* os)
{
    *os << "style " << m.style << ", latency mode " << m.latency << ", stereo mode " << m.stereo;
}

std::string modeName (const testing::TestParamInfo<Mode>& info)
{
    const char* styles[] = { "Smooth", "Split", "Surgical" };
    const char* latencies[] = { "Precise", "Live" };
    const char* stereos[] = { "Stereo", "MidFocus", "Sides" };
    const auto& m = info.param;
    return std::string (latencies[m.latency]) + styles[m.style] + stereos[m.stereo];
}

std::vector<Mode> allModes()
{
    std::vector<Mode> modes;
    for (int latency = 0; latency < 2; ++latency)
        for (int style = 0; style < 3; ++style)
            for (int stereo = 0; stereo < 3; ++stereo)
                modes.push_back ({ style, latency, stereo });
    return modes;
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

struct Render
{
    std::vector<std::vector<float>> out;
    float deepestCommandDb = 0.0f;
};

Render render (const Mode& m, const std::vector<int>& blockSizes)
{
    Runner r;
    setReal (r.processor, "style", static_cast<float> (m.style));
    setReal (r.processor, "latencyMode", static_cast<float> (m.latency));
    setReal (r.processor, "stereoMode", static_cast<float> (m.stereo));
    setReal (r.processor, "amount", 120.0f);
    setReal (r.processor, "range", 12.0f);
    setReal (r.processor, "channelLink", 60.0f); // unlinked channels in Precise Split and Surgical
    r.prepare (rate, *std::max_element (blockSizes.begin(), blockSizes.end()));

    // Different speech on each side, so that mid and side both carry esses.
    const auto& left = makeSyntheticSpeech (rate, 21).samples;
    const auto& right = makeSyntheticSpeech (rate, 22).samples;
    const std::vector<std::vector<float>> in { { left.begin(), left.begin() + length },
                                               { right.begin(), right.begin() + length } };
    Render result;
    result.out = r.run (in, blockSizes, [&]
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

    // JUCE's IIRFilter sets its state to zero where it falls below 1e-8 at the end
    // of every call, so where a block ends inside a cell moves the Live shelf's
    // output by far less than this (-120 dBFS). Every other path matches exactly.
    const auto tolerance = mode.latency == 1 && mode.style == 0 ? 1.0e-6f : 0.0f;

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
            float worst = 0.0f;
            size_t worstAt = 0;
            for (size_t i = 0; i < out[ch].size(); ++i)
            {
                const auto d = std::abs (out[ch][i] - reference.out[ch][i]);
                if (! (d <= worst))
                {
                    worst = d;
                    worstAt = i;
                }
            }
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
        setReal (r.processor, "style", static_cast<float> (mode.style));
        setReal (r.processor, "latencyMode", static_cast<float> (mode.latency));
        setReal (r.processor, "stereoMode", static_cast<float> (mode.stereo));
        setReal (r.processor, "amount", 120.0f);
        setReal (r.processor, "range", 12.0f);
        r.prepare (rate, referenceBlock);

        const auto& left = makeSyntheticSpeech (rate, 21).samples;
        const auto& right = makeSyntheticSpeech (rate, 22).samples;
        const auto part = [&] (int from, int to)
        {
            return std::vector<std::vector<float>> { { left.begin() + from, left.begin() + to },
                                                     { right.begin() + from, right.begin() + to } };
        };
        auto out = r.run (part (0, moveAt), referenceBlock);
        setReal (r.processor, "bandLo", 3000.0f);
        setReal (r.processor, "bandHi", 7000.0f);
        const auto rest = r.run (part (moveAt, length), referenceBlock);
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());
        return out;
    };

    constexpr int cellStart = 48 * 417; // inside the vowel before the second ess
    const auto early = renderMovingAt (cellStart + 5), late = renderMovingAt (cellStart + 40);
    const auto beforeMove = renderMovingAt (length - 1);
    const auto tolerance = mode.latency == 1 && mode.style == 0 ? 1.0e-6f : 0.0f;

    for (size_t ch = 0; ch < early.size(); ++ch)
    {
        float worst = 0.0f, moved = 0.0f;
        for (size_t i = 0; i < early[ch].size(); ++i)
        {
            worst = std::max (worst, std::abs (early[ch][i] - late[ch][i]));
            moved = std::max (moved, std::abs (early[ch][i] - beforeMove[ch][i]));
        }
        EXPECT_LE (worst, tolerance) << "channel " << ch;
        EXPECT_GT (moved, 1.0e-3f) << "the band moved audibly, channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryMode, BlockSizes, testing::ValuesIn (allModes()), modeName);
} // namespace
