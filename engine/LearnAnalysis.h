#pragma once

#include "engine/DetectorRecords.h"

#include <cstdint>
#include <vector>

namespace wendrel::engine
{
// LEARN's proposal: a detection band, a ride calibration and an amount.
struct LearnResult
{
    bool learned = false;   // enough confident frames; only then is the rest a proposal
    float bandLo = 4500.0f; // Hz
    float bandHi = 10000.0f; // Hz
    float refCalDb = 0.0f;  // dB added to the relative threshold
    float amount = 100.0f;  // percent
    std::int32_t frames = 0; // frames that passed the confidence test
};

// Frames below this confidence say nothing about the esses.
inline constexpr float learnMinConfidence = 0.6f;
// Fewer confident frames than this give no proposal.
inline constexpr int learnMinFrames = 40;

// Largest calibration LEARN proposes, either way, in dB. A threshold moved further
// than this no longer follows the material; loaded states are held to it too.
inline constexpr float learnRefCalLimitDb = 60.0f;

// The value at rank floor(p * (n - 1)) (p clamped to 0..1), without interpolation.
// Reorders values; an empty array gives 0.
float percentile (std::vector<float>& values, float p);

// Turns a detector trace into a proposal. Pure; runs on the message thread.
LearnResult learnFromTrace (const std::vector<FrameRecord>& trace);
} // namespace wendrel::engine
