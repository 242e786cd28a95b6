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
        // A rotating phasor in double precision: sin (w n + ph) without a sin per sample.
        const auto step = std::polar (1.0, twoPi * f / sampleRate);
        auto z = std::polar (1.0, ph);

        for (int n = 0; n < numSamples; ++n)
        {
            acc[(size_t) n] += z.imag();
            z *= step;
        }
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

// A vowel with a 4-11.5 kHz hiss over it, at 48 kHz.
inline std::vector<float> voiceWithHiss (int numSamples, float hissRms = 0.1f, std::uint32_t seed = 1234)
{
    return add (vowel (numSamples, 48000.0), hiss (numSamples, 48000.0, 4000.0, 11500.0, hissRms, seed));
}

// In-place radix-2 FFT in double precision (length a power of two).
inline void fft (std::vector<std::complex<double>>& a)
{
    const auto n = a.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto w = std::polar (1.0, -twoPi / (double) len);

        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> z (1.0, 0.0);

            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * z;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                z *= w;
            }
        }
    }
}

// Power of x[start .. start + length) between loHz and hiHz, from a Hann-windowed
// transform of that stretch (length a power of two).
inline double bandPower (const std::vector<float>& x, int start, int length, double sampleRate,
                         double loHz, double hiHz)
{
    const auto binHz = sampleRate / length;
    const auto firstBin = (int) std::ceil (loHz / binHz);
    const auto lastBin = std::min ((int) std::floor (hiHz / binHz), length / 2);
    std::vector<std::complex<double>> spectrum ((size_t) length);

    for (int n = 0; n < length; ++n)
        spectrum[(size_t) n] = x[(size_t) (start + n)] * (0.5 - 0.5 * std::cos (twoPi * n / length));

    fft (spectrum);
    double total = 0.0;

    for (int k = firstBin; k <= lastBin; ++k)
        total += std::norm (spectrum[(size_t) k]);

    return total;
}

inline double powerRatioDb (double a, double b)
{
    return 10.0 * std::log10 (a / b);
}
} // namespace wendrel::engine::test
