#pragma once

#include <array>

// The analyser's spectrum arithmetic, kept apart from painting and editing:
// which transform bins make each of the 240 log-spaced bands, and how the band
// levels move from frame to frame.
namespace wendrel::ui::spectrum
{
inline constexpr int numBands = 240;
inline constexpr int fftOrder = 12;
inline constexpr int fftSize = 1 << fftOrder;     // 4096 samples of history
inline constexpr int drainChunk = 2048;           // largest piece taken from a FIFO at once
inline constexpr float floorDb = -90.0f;
inline constexpr float topDb = 6.0f;
inline constexpr float lowestHz = 24.0f;
inline constexpr double axisSpan = 20000.0 / 24.0; // 24 Hz .. 20 kHz
inline constexpr float decayDb = 1.1f;            // per frame while nothing arrives
inline constexpr float decayStopDb = -89.5f;      // bands at or below this stop sinking

// Centre frequency of band i: 24 Hz times the span to the power i / 239.
double bandFrequency (int band) noexcept;

// Periodic Hann window of fftSize values (the denominator is the size itself).
void fillHannWindow (float* window) noexcept;

// A prepared rate of 1000 Hz or less counts as 48 kHz.
double effectiveSampleRate (double preparedRate) noexcept;

// Inclusive bin ranges of every band at one sample rate.
struct BandBins
{
    double sampleRate = 0.0;
    std::array<int, numBands> lo {};
    std::array<int, numBands> hi {};

    void prepare (double rate) noexcept;
};

// Levels in dB from an interleaved real-only transform of fftSize points
// (re, im pairs): the loudest bin of each band, scaled so a full-scale sine reads
// its amplitude through the Hann window.
void measureBands (const float* transform, const BandBins& bins, float* levelsOut) noexcept;

// Peak hold then release: a level jumps up and falls by 30 % of the gap per
// frame. True when any band moved by more than 0.1 dB.
bool applyBallistics (float* levels, const float* measured) noexcept;

// 0.25 / 0.5 / 0.25 over bands 1 .. 238, each band using its neighbours' values
// from before the pass.
void smoothBands (float* levels) noexcept;

// Lowers every band above the stop level by the decay step; true when any fell.
bool decayBands (float* levels) noexcept;
} // namespace wendrel::ui::spectrum
