#include "engine/ReductionMasks.h"

#include "engine/EngineMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wendrel::engine
{
namespace
{
constexpr int numBins = 129;
constexpr int topBin = numBins - 1;

float powerToDb (float power) noexcept
{
    return toDb (std::sqrt (std::max (power, 1.0e-24f)));
}
} // namespace

void buildSmoothMask (float* mask, const BinRange& range, float reductionDb) noexcept
{
    const auto fLo = (float) range.loBin * range.binHz;
    const auto fullDepth = gain (-reductionDb);

    for (int k = 0; k < numBins; ++k)
    {
        const auto f = (float) k * range.binHz;

        if (! (f > fLo && fLo > 0.0f))
        {
            mask[k] = 1.0f;
            continue;
        }

        // Only the octave ramp needs a logarithm and its own power of ten: from a
        // ratio of 2 up log2 is at least 1, which clamps to full depth.
        const auto ratio = f / fLo;
        const auto o = ratio >= 2.0f ? 1.0f : std::clamp (std::log2 (ratio), 0.0f, 1.0f);

        if (o <= 0.0f)
            mask[k] = 1.0f;
        else if (o >= 1.0f)
            mask[k] = fullDepth;
        else
            mask[k] = gain ((3.0f - 2.0f * o) * (-reductionDb * o * o));
    }
}

void buildSplitMask (float* mask, const BinRange& range, float reductionDb) noexcept
{
    const auto g = gain (-reductionDb);

    for (int k = 0; k < numBins; ++k)
        mask[k] = (k >= range.loBin && k <= range.hiBin) ? g : 1.0f;

    const auto edge = std::sqrt (g);

    if (range.loBin > 0)
        mask[range.loBin - 1] = edge;

    if (range.hiBin < topBin)
        mask[range.hiBin + 1] = edge;
}

void buildSurgicalMask (float* mask, const BinRange& range, const float* power, float reductionDb) noexcept
{
    const auto lo = range.loBin;
    const auto hi = range.hiBin;
    const auto n = hi - lo + 1;

    if (n < 3)
    {
        buildSplitMask (mask, range, reductionDb);
        return;
    }

    // Upper median of the band's power, by selection.
    std::array<float, numBins> sorted {};
    std::copy (power + lo, power + hi + 1, sorted.begin());
    const auto middle = sorted.begin() + n / 2;
    std::nth_element (sorted.begin(), middle, sorted.begin() + n);
    const auto medDb = powerToDb (*middle);

    std::array<float, numBins> weight {};
    const auto medianPower = *middle;

    // A bin at or below the median has weight 0 without a logarithm.
    for (int k = lo; k <= hi; ++k)
        weight[(size_t) k] = power[k] > medianPower ? ss ((powerToDb (power[k]) - medDb) / 12.0f) : 0.0f;

    // Two smoothing passes; neighbours outside the band count as 0.
    for (int pass = 0; pass < 2; ++pass)
    {
        auto left = 0.0f;

        for (int k = lo; k <= hi; ++k)
        {
            const auto here = weight[(size_t) k];
            const auto right = k < hi ? weight[(size_t) k + 1] : 0.0f;
            weight[(size_t) k] = 0.5f * here + 0.25f * left + 0.25f * right;
            left = here;
        }
    }

    for (int k = 0; k < numBins; ++k)
        mask[k] = 1.0f;

    // Bins untouched by any peak share the one-third depth; saturated bins the full depth.
    const auto depthOf = [reductionDb] (float w) { return -reductionDb * std::clamp (0.67f * w + 0.33f, 0.0f, 1.0f); };
    const auto floorGain = gain (depthOf (0.0f));
    const auto fullGain = gain (depthOf (1.0f));

    for (int k = lo; k <= hi; ++k)
    {
        const auto w = weight[(size_t) k];
        mask[k] = w <= 0.0f ? floorGain : (w >= 1.0f ? fullGain : gain (depthOf (w)));
    }

    if (lo > 0)
        mask[lo - 1] = std::sqrt (mask[lo]);

    if (hi < topBin)
        mask[hi + 1] = std::sqrt (mask[hi]);
}
} // namespace wendrel::engine
