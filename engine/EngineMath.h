#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small numeric helpers shared by the detector and the reduction engine.
namespace wendrel::engine
{
// Level floor of the engine, dB.
inline constexpr float floorDb = -120.0f;

// Samples per analysis hop; every smoothing coefficient steps once per hop.
inline constexpr int hopSamples = 48;

// Amplitude to dB, floored at -120 dB (non-positive amplitudes give the floor).
inline float toDb (float amplitude) noexcept
{
    if (! (amplitude > 0.0f))
        return floorDb;

    return std::max (20.0f * std::log10 (amplitude), floorDb);
}

// dB to amplitude; -100 dB and below count as silence.
inline float gain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

// Smoothstep of x clamped to 0..1.
inline float ss (float x) noexcept
{
    const auto y = std::clamp (x, 0.0f, 1.0f);
    return y * y * (3.0f - 2.0f * y);
}

// Rounds half away from zero. Non-finite or huge quotients are clamped first so
// that the conversion is always defined; callers clamp the result to their range.
inline int nearest (float q) noexcept
{
    if (! (q > -1.0e6f))
        q = q != q ? 0.0f : -1.0e6f;
    else if (q > 1.0e6f)
        q = 1.0e6f;

    return static_cast<int> (std::lround (q));
}

// Non-finite samples become silence and finite ones are limited to +-limit, so
// that no filter, delay or average downstream can be left holding a NaN or an
// infinity. The engine and the processor read their input through this alone.
inline void sanitiseSamples (float* x, int numSamples, float limit) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        x[i] = std::isfinite (x[i]) ? std::clamp (x[i], -limit, limit) : 0.0f;
}

// One-pole coefficient exp(-T / tau) for a hop of T = 48 / sampleRate, computed
// in double precision.
inline float smoothingCoeff (double tauSeconds, double sampleRate) noexcept
{
    const auto hop = static_cast<double> (hopSamples) / sampleRate;
    return static_cast<float> (std::exp (-hop / tauSeconds));
}
} // namespace wendrel::engine
