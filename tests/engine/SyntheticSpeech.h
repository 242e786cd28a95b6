#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::test
{
struct TimeSpan
{
    double start, end; // seconds of input
};

// Speech-like test material: vowel-like harmonic tones with formants below 3 kHz,
// band-limited noise bursts in 4..10 kHz as esses, and single clicks as
// transients, over a faint noise floor. Deterministic for a seed.
//
// The default floor is dark (low-passed) room noise at about -70 dBFS. A white
// floor sounds like a faint hiss to the detector and is found as sibilance
// wherever the voice pauses; it suits tests that compare numbers, not events.
struct SyntheticSpeech
{
    std::vector<float> samples;
    std::vector<TimeSpan> esses;
    std::vector<double> clicks;    // seconds
    std::vector<TimeSpan> vowels;
};

enum class Floor { dark, white };

// Generated once per argument set and kept for the rest of the test run.
const SyntheticSpeech& makeSyntheticSpeech (double sampleRate, uint32_t seed, Floor floor = Floor::dark);

// White noise in -amplitude..amplitude.
std::vector<float> makeWhiteNoise (std::size_t numSamples, uint32_t seed, float amplitude);

// A 4th-order band-pass (two high-pass and two low-pass biquads) over white noise.
std::vector<float> makeBandNoise (std::size_t numSamples, double sampleRate, double loHz, double hiHz,
                                  float rms, uint32_t seed);
} // namespace wendrel::test
