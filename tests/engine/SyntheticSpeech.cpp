/*
 * Builds deterministic speech-like test material: a faint noise floor, then a repeating pattern of
 * harmonic vowels, high-band noise esses, single-sample clicks and pauses, with each event's times
 * recorded in seconds. Band noise is Gaussian noise passed through four cascaded biquads and
 * rescaled to the requested RMS. makeSyntheticSpeech memoizes each (rate, seed, floor) result in a
 * mutex-guarded static map and returns a reference into it; std::map never moves its nodes on
 * insert, so earlier references stay valid.
 */
#include "SyntheticSpeech.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <tuple>
#include <random>

namespace wendrel::test
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Audio-EQ-cookbook biquad in direct form I.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad make (bool highPass, double hz, double sampleRate)
    {
        // The alpha term uses Q = 1/sqrt(2), so each stage is a Butterworth second-order section.
        const double w = 2.0 * pi * hz / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * 0.7071067811865476);
        const double a0 = 1.0 + alpha;
        Biquad q;
        if (highPass)
        {
            q.b0 = (1.0 + cw) / 2.0 / a0;
            q.b1 = -(1.0 + cw) / a0;
        }
        else
        {
            q.b0 = (1.0 - cw) / 2.0 / a0;
            q.b1 = (1.0 - cw) / a0;
        }
        // In the cookbook high-pass and low-pass, b2 equals b0 for both shapes.
        q.b2 = q.b0;
        // Every coefficient is divided by a0, so the filter step needs no normalisation.
        q.a1 = -2.0 * cw / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }

    double operator() (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

// Raised-cosine fade in and out over the given number of samples.
double envelope (size_t i, size_t length, size_t fade)
{
    // ramp(0) is 0 and ramp(fade) is 1, so the first and last samples are silent.
    const auto ramp = [fade] (size_t k) { return 0.5 - 0.5 * std::cos (pi * (double) k / (double) fade); };
    if (i < fade)
        return ramp (i);
    // The fade-out mirrors the fade-in by counting from the last sample.
    if (length - 1 - i < fade)
        return ramp (length - 1 - i);
    return 1.0;
}

double formantGain (double f)
{
    // Each row holds a centre in Hz, a width in Hz and a peak gain. The gain is a sum of
    // Lorentzian peaks over a 0.02 floor. At 700 Hz that is 0.02 + 1 + 0.6/13.0 + 0.25/75.6, about
    // 1.07.
    const double formants[3][3] = { { 700.0, 130.0, 1.0 }, { 1220.0, 150.0, 0.6 }, { 2600.0, 220.0, 0.25 } };
    double g = 0.02;
    for (const auto& fm : formants)
    {
        const double d = (f - fm[0]) / fm[1];
        g += fm[2] / (1.0 + d * d);
    }
    return g;
}
} // namespace

std::vector<float> makeWhiteNoise (size_t numSamples, uint32_t seed, float amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v (numSamples);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

std::vector<float> makeBandNoise (size_t numSamples, double sampleRate, double loHz, double hiHz, float rms, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> dist (0.0, 1.0);
    Biquad filters[4] = { Biquad::make (true, loHz, sampleRate), Biquad::make (true, loHz, sampleRate),
                          Biquad::make (false, hiHz, sampleRate), Biquad::make (false, hiHz, sampleRate) };
    std::vector<double> y (numSamples);
    double energy = 0.0;
    for (auto& v : y)
    {
        double x = dist (rng);
        for (auto& f : filters)
            x = f (x);
        v = x;
        energy += x * x;
    }
    // The max calls keep the scale finite for zero samples or zero energy.
    const double scale = (double) rms / std::sqrt (std::max (energy / (double) std::max<size_t> (numSamples, 1), 1e-30));
    std::vector<float> out (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        out[i] = (float) (y[i] * scale);
    return out;
}

static SyntheticSpeech generateSpeech (double sampleRate, uint32_t seed, Floor floor)
{
    SyntheticSpeech s;
    const auto at = [sampleRate] (double seconds) { return (size_t) std::llround (seconds * sampleRate); };
    const double total = 3.4;
    s.samples = floor == Floor::white ? makeWhiteNoise (at (total), seed, 5.5e-4f)
                                      : makeBandNoise (at (total), sampleRate, 20.0, 400.0, 3.2e-4f, seed);

    // Seed + 1 keeps the timing jitter independent of the floor's noise generator.
    std::mt19937 rng (seed + 1);
    std::uniform_real_distribution<double> jitter (0.0, 1.0);
    double t = 0.15;
    int index = 0;

    while (t < total - 0.5)
    {
        // A vowel of 0.2 .. 0.3 s.
        const double vowelLength = 0.2 + 0.1 * jitter (rng);
        // The pitch cycles through 110, 125, 140, 155 and 170 Hz.
        const double f0 = 110.0 + 15.0 * (index % 5);
        const size_t v0 = at (t), vn = at (vowelLength);
        std::vector<double> vowel (vn, 0.0);
        // Harmonics stop below 3400 Hz. At f0 = 110 Hz that is h = 1..30, because 31 * 110 is
        // 3410.
        for (int h = 1; h * f0 < 3400.0; ++h)
        {
            // A rotating phasor per harmonic; far cheaper than a sine per sample.
            const auto step = std::polar (1.0, 2.0 * pi * h * f0 / sampleRate);
            // Each harmonic starts with amplitude formantGain / sqrt(h) and phase 0.7h rad. Its
            // imaginary part is then a sine that the step rotates one sample at a time.
            auto phasor = std::polar (formantGain (h * f0) / std::sqrt ((double) h), 0.7 * h);
            for (auto& v : vowel)
            {
                v += phasor.imag();
                phasor *= step;
            }
        }
        for (size_t i = 0; i < vn; ++i)
            s.samples[v0 + i] += (float) (0.12 * vowel[i] * envelope (i, vn, at (0.02)));
        s.vowels.push_back ({ t, t + vowelLength });

        // Every other vowel carries a click in its middle.
        if (index % 2 == 1)
        {
            const double c = t + 0.5 * vowelLength;
            // The click is a single-sample impulse in the middle of the vowel.
            s.samples[at (c)] += 0.6f;
            s.clicks.push_back (c);
        }
        t += vowelLength;

        // An ess of 90 .. 150 ms, straight after the vowel or after a short pause.
        if (index % 3 == 2)
            t += 0.08;
        const double essLength = 0.09 + 0.06 * jitter (rng);
        const size_t e0 = at (t), en = at (essLength);
        // Each ess uses its own seed, so no two bursts share a noise pattern.
        const auto ess = makeBandNoise (en, sampleRate, 4000.0, 10000.0, 0.05f, seed + 100 + (uint32_t) index);
        for (size_t i = 0; i < en; ++i)
            s.samples[e0 + i] += (float) (ess[i] * envelope (i, en, at (0.012)));
        s.esses.push_back ({ t, t + essLength });
        t += essLength;

        // A pause with a click in it after every third ess.
        if (index % 3 == 0)
        {
            // This click is negative-going and sits 60 ms into the 150 ms pause.
            s.samples[at (t + 0.06)] -= 0.5f;
            s.clicks.push_back (t + 0.06);
            t += 0.15;
        }
        ++index;
    }

    return s;
}

const SyntheticSpeech& makeSyntheticSpeech (double sampleRate, uint32_t seed, Floor floor)
{
    static std::mutex lock;
    // The key is the full argument set, so each combination is generated once per run.
    static std::map<std::tuple<double, uint32_t, Floor>, SyntheticSpeech> cache;

    const std::lock_guard<std::mutex> guard (lock);
    const auto key = std::make_tuple (sampleRate, seed, floor);
    auto it = cache.find (key);
    if (it == cache.end())
        it = cache.emplace (key, generateSpeech (sampleRate, seed, floor)).first;
    return it->second;
}
} // namespace wendrel::test
