#pragma once

#include <cstdint>

namespace wendrel::engine
{
// Everything the engine needs from the parameters, filled once per block by the
// processor. The first ten fields mirror DetectorSettings, in the same order.
struct EngineSettings
{
    float bandLo = 4500.0f;          // Hz: band bins, Smooth corner, Live shelf, lower split
    float bandHi = 10000.0f;         // Hz: band bins, upper split
    bool absoluteThreshold = false;
    float thresholdOffset = 0.0f;    // dB
    float absThreshold = -30.0f;     // dB
    float refCalDb = 0.0f;           // dB, LEARN calibration
    float amount = 100.0f;           // percent, 0..150
    float range = 6.0f;              // dB; also the per-channel cap when unlinked
    float targetOffsetDb = -2.0f;    // dB
    float sensitivity = 50.0f;       // percent, 0..100

    std::int32_t style = 2;          // 0 Smooth, 1 Split, 2 Surgical
    bool live = false;               // latency mode Live
    std::int32_t stereoMode = 0;     // 0 Stereo, 1 Mid Focus, 2 Sides
    float channelLink = 100.0f;      // percent, 0..100
    float speed = 0.0f;              // percent, -50..50 (the processor's time mapping)
    float attackTrim = 0.0f;         // percent, -50..50 (likewise)
    float releaseTrim = 0.0f;        // percent, -50..50 (likewise)
    float reductionMarginDb = -10.0f; // dB
    bool legacyState = false;        // state from an older version (time mapping)

    bool operator== (const EngineSettings&) const = default;
};

// The band as inclusive bin indices of the masks and the channel link.
struct BinRange
{
    std::int32_t loBin = 24;
    std::int32_t hiBin = 53;
    float binHz = 187.5f;
};
} // namespace wendrel::engine
