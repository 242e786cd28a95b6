/*
 * Turns a 4096-point transform into 240 log-spaced band levels and updates those levels from frame
 * to frame. BandBins::prepare maps each band to an inclusive bin range once per sample rate.
 * measureBands reads the loudest bin of each band as dB. applyBallistics, smoothBands and
 * decayBands then change a level array in place.
 */
#include "editor/AnalyzerSpectrum.h"

#include <algorithm>
#include <cmath>

namespace wendrel::ui::spectrum
{
double bandFrequency (int band) noexcept
{
    // Band 0 is 24 Hz and band 239 is 20 kHz. Band 120 is 24 × 833.3^(120/239), about 703 Hz.
    return static_cast<double> (lowestHz) * std::pow (axisSpan, static_cast<double> (band) / (numBands - 1));
}

void fillHannWindow (float* window) noexcept
{
    constexpr double twoPi = 6.283185307179586;

    // The periodic form divides by fftSize, so window[0] is 0 while the last value is not.
    for (int n = 0; n < fftSize; ++n)
        window[n] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * n / fftSize));
}

double effectiveSampleRate (double preparedRate) noexcept
{
    return preparedRate > 1000.0 ? preparedRate : 48000.0;
}

void BandBins::prepare (double rate) noexcept
{
    sampleRate = rate;
    // At 48 kHz there are 4096 / 48000 ≈ 0.085 bins per Hz. Band 0 at 24 Hz lands at 2.05, which
    // truncates to bin 2.
    const auto binsPerHz = fftSize / rate;
    const auto binOf = [binsPerHz] (int band)
    {
        const auto bin = static_cast<long long> (std::trunc (bandFrequency (band) * binsPerHz));
        // The clamp keeps every band within bins 1 to 2047, away from DC and Nyquist.
        return static_cast<int> (std::clamp<long long> (bin, 1, fftSize / 2 - 1));
    };

    for (int i = 0; i < numBands; ++i)
    {
        lo[(size_t) i] = binOf (i);
        // Each band reaches up to the next band's first bin, so neighbours share an edge bin. The
        // last band covers only its own bin.
        hi[(size_t) i] = std::max (lo[(size_t) i], binOf (std::min (i + 1, numBands - 1)));
    }
}

void measureBands (const float* transform, const BandBins& bins, float* levelsOut) noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        float peak = 0.0f;

        for (int k = bins.lo[(size_t) i]; k <= bins.hi[(size_t) i]; ++k)
        {
            const auto re = transform[2 * k];
            const auto im = transform[2 * k + 1];
            peak = std::max (peak, re * re + im * im);
        }

        // The magnitude is scaled by 2 / fftSize. An all-zero band reads floorDb, which avoids
        // log10 of zero.
        const auto amplitude = 2.0f * std::sqrt (peak) / static_cast<float> (fftSize);
        levelsOut[i] = amplitude > 0.0f ? std::max (floorDb, 20.0f * std::log10 (amplitude)) : floorDb;
    }
}

bool applyBallistics (float* levels, const float* measured) noexcept
{
    bool changed = false;

    for (int i = 0; i < numBands; ++i)
    {
        const auto old = levels[i];
        // A level rises at once but falls by 30 % of the gap per frame. For example, at -20 dB
        // with -40 dB measured it moves to -26 dB.
        const auto next = measured[i] > old ? measured[i] : old + 0.3f * (measured[i] - old);
        changed = changed || std::abs (next - old) > 0.1f;
        levels[i] = next;
    }

    return changed;
}

void smoothBands (float* levels) noexcept
{
    auto left = levels[0];

    // left carries the previous band's value from before this pass, since that band has already
    // been overwritten. Bands 0 and 239 are left unchanged.
    for (int i = 1; i < numBands - 1; ++i)
    {
        const auto here = levels[i];
        levels[i] = 0.25f * left + 0.5f * here + 0.25f * levels[i + 1];
        left = here;
    }
}

bool decayBands (float* levels) noexcept
{
    bool fell = false;

    for (int i = 0; i < numBands; ++i)
    {
        // Only bands above -89.5 dB drop, by 1.1 dB each time. A band at -89 dB goes to -90.1 dB
        // and then stays there.
        if (levels[i] > decayStopDb)
        {
            levels[i] -= decayDb;
            fell = true;
        }
    }

    return fell;
}
} // namespace wendrel::ui::spectrum
