#pragma once

#include "engine/WendrelEngine.h"

#include <algorithm>
#include <memory>
#include <vector>

// Runs a WendrelEngine over whole signals the way the audio callback does: settings
// once per block, then pieces of at most 48 samples.
namespace wendrel::engine::test
{
inline constexpr float defaultAttackMs = 0.8f;
inline constexpr float defaultReleaseMs = 10.0f;

struct EngineHarness
{
    std::unique_ptr<WendrelEngine> engine = std::make_unique<WendrelEngine>();
    EngineSettings settings;
    double sampleRate = 48000.0;
    int blockSize = 480;
    int pieceSize = 48;
    float attackMs = defaultAttackMs;
    float releaseMs = defaultReleaseMs;

    // Commanded reduction after every block, for averaging.
    std::vector<float> commandPerBlock;

    void prepare (double rate = 48000.0, int maxBlock = 480)
    {
        sampleRate = rate;
        engine->prepare (rate, maxBlock);
    }

    // Processes [start, start + length) of the channels in place; removed, when
    // given, receives the correction signal of the same samples.
    void run (std::vector<float>& left, std::vector<float>* right, int start, int length,
              std::vector<float>* removedLeft = nullptr, std::vector<float>* removedRight = nullptr)
    {
        for (int block = start; block < start + length; block += blockSize)
        {
            const auto blockEnd = std::min (block + blockSize, start + length);
            engine->setSettings (settings, attackMs, releaseMs);

            for (int piece = block; piece < blockEnd; piece += pieceSize)
            {
                const auto n = std::min (pieceSize, blockEnd - piece);
                float* channels[2] { left.data(), right != nullptr ? right->data() : nullptr };
                float* removed[2] { removedLeft != nullptr ? removedLeft->data() : nullptr,
                                    removedRight != nullptr ? removedRight->data() : nullptr };
                engine->process (channels, right != nullptr ? 2 : 1, piece, n,
                                 removedLeft != nullptr ? removed : nullptr);
            }

            commandPerBlock.push_back (engine->commandedReductionDb);
        }
    }

    void runAll (std::vector<float>& left, std::vector<float>* right = nullptr,
                 std::vector<float>* removedLeft = nullptr, std::vector<float>* removedRight = nullptr)
    {
        run (left, right, 0, (int) left.size(), removedLeft, removedRight);
    }

    float meanCommandOverLastBlocks (int numBlocks) const
    {
        const auto n = std::min<int> (numBlocks, (int) commandPerBlock.size());
        double sum = 0.0;

        for (int i = (int) commandPerBlock.size() - n; i < (int) commandPerBlock.size(); ++i)
            sum += commandPerBlock[(size_t) i];

        return n > 0 ? (float) (sum / n) : 0.0f;
    }
};

// Settings under which a loud hiss is always fully over the threshold, so that
// the command is the depth the detector wants, capped at the range.
inline EngineSettings essSettings (int style, bool live, float range = 6.0f)
{
    EngineSettings s;
    s.style = style;
    s.live = live;
    s.range = range;
    s.absoluteThreshold = true;
    s.absThreshold = -60.0f;
    return s;
}

// x delayed by d samples (zeros first).
inline std::vector<float> delayed (const std::vector<float>& x, int d)
{
    std::vector<float> out (x.size(), 0.0f);

    for (size_t i = (size_t) d; i < x.size(); ++i)
        out[i] = x[i - (size_t) d];

    return out;
}
} // namespace wendrel::engine::test
