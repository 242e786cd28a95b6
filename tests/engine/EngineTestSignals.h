#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

// Deterministic test signals and measurements for the reduction engine tests.
namespace wendrel::engine::test
{
inline constexpr double twoPi = 6.283185307179586;

// A vowel-like tone: harmonics of f0 up to maxHz with falling amplitudes.
inline std::vector<float> vowel (int numSamples, double sampleRate, double f0 = 150.0,
                                 double maxHz = 2000.0, float amplitude = 0.3f)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    int harmonics = 0;

    for (double f = f0; f <= maxHz; f += f0)
        ++harmonics;

    for (int h = 1; h <= harmonics; ++h)
    {
        const auto a = amplitude / (float) (h * harmonics) * 2.0f;

        for (int n = 0; n < numSamples; ++n)
            out[(size_t) n] += a * (float) std::sin (twoPi * f0 * h * n / sampleRate + 0.3 * h);
    }

    return out;
}

// Noise-like sibilance: many sines with random frequencies in loHz..hiHz and random
// phases, so the band's spectrum is dense and flat. Fixed seed.
inline std::vector<float> hiss (int numSamples, double sampleRate, double loHz, double hiHz,
                                float rmsAmplitude, std::uint32_t seed = 1234)
{
    constexpr int numPartials = 240;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> freq (loHz, hiHz), phase (0.0, twoPi);
    std::vector<double> acc ((size_t) numSamples, 0.0);

    for (int p = 0; p < numPartials; ++p)
    {
        const auto f = freq (rng);
        const auto ph = phase (rng);
        const auto w = twoPi * f / sampleRate;

        for (int n = 0; n < numSamples; ++n)
            acc[(size_t) n] += std::sin (w * n + ph);
    }

    // Each partial has power 1/2.
    const auto scale = rmsAmplitude / std::sqrt (numPartials * 0.5);
    std::vector<float> out ((size_t) numSamples);

    for (int n = 0; n < numSamples; ++n)
        out[(size_t) n] = (float) (acc[(size_t) n] * scale);

    return out;
}

// Multiplies a signal by an on/off gate with 2 ms raised-cosine edges.
inline void gate (std::vector<float>& x, double sampleRate, double onSeconds, double offSeconds,
                  double firstOnAt = 0.0)
{
    const auto period = onSeconds + offSeconds;
    const auto edge = 0.002;

    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto t = (double) n / sampleRate - firstOnAt;

        if (t < 0.0)
        {
            x[n] = 0.0f;
            continue;
        }

        const auto p = std::fmod (t, period);
        double g = 0.0;

        if (p < onSeconds)
        {
            g = 1.0;

            if (p < edge)
                g = 0.5 - 0.5 * std::cos (3.141592653589793 * p / edge);
            else if (p > onSeconds - edge)
                g = 0.5 - 0.5 * std::cos (3.141592653589793 * (onSeconds - p) / edge);
        }

        x[n] *= (float) g;
    }
}

inline std::vector<float> add (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out (a.size());

    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] + b[i];

    return out;
}

// Power of x[start .. start + length) between loHz and hiHz, from a Hann-windowed DFT
// evaluated directly at every bin of a length-point transform (slow but exact).
inline double bandPower (const std::vector<float>& x, int start, int length, double sampleRate,
                         double loHz, double hiHz)
{
    const auto binHz = sampleRate / length;
    const auto firstBin = (int) std::ceil (loHz / binHz);
    const auto lastBin = (int) std::floor (hiHz / binHz);
    std::vector<double> windowed ((size_t) length);

    for (int n = 0; n < length; ++n)
        windowed[(size_t) n] = x[(size_t) (start + n)] * (0.5 - 0.5 * std::cos (twoPi * n / length));

    double total = 0.0;

    for (int k = firstBin; k <= lastBin; ++k)
    {
        // Goertzel recurrence for bin k.
        const auto w = twoPi * k / length;
        const auto coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (int n = 0; n < length; ++n)
        {
            const auto s0 = windowed[(size_t) n] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        total += s1 * s1 + s2 * s2 - coeff * s1 * s2;
    }

    return total;
}

inline double powerRatioDb (double a, double b)
{
    return 10.0 * std::log10 (a / b);
}
} // namespace wendrel::engine::test
