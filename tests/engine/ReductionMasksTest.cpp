/*
 * Checks the three mask builders over bins 0..128, where bin k stands at k × 187.5 Hz, by
 * recomputing each expected linear gain from its dB cut with dbToGain. Split cuts the band flat
 * with half the cut in the bin on each side; smooth ramps the cut in over the octave above the
 * band's low edge; surgical scales the cut per bin by how far its power rises over the band
 * median, and falls back to split for bands under three bins. With a 0 dB cut every builder leaves
 * all bins at 1.
 */
#include "engine/ReductionMasks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using namespace wendrel::engine;

constexpr int numBins = 129;

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

// Bins lo and hi are inclusive; the default 24..53 spans 4500 to 9937.5 Hz at 187.5 Hz a bin.
BinRange band48k (int lo = 24, int hi = 53)
{
    return BinRange { lo, hi, 187.5f };
}

TEST (ReductionMasks, SplitCutsTheBandFlatWithHalfDepthNeighbours)
{
    struct Row
    {
        int lo, hi;
        float reductionDb;
    };

    // Rows reaching bins 1 and 128 check that the half-depth neighbours stop at the ends of the
    // mask, and the 0 dB row checks that no cut means unity everywhere.
    const Row rows[] = { { 24, 53, 6.0f }, { 24, 53, 0.0f }, { 1, 128, 12.0f }, { 5, 6, 3.0f }, { 127, 128, 24.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "band " << row.lo << ".." << row.hi << " at " << row.reductionDb << " dB");
        std::array<float, numBins> mask {};
        buildSplitMask (mask.data(), band48k (row.lo, row.hi), row.reductionDb);

        for (int k = 0; k < numBins; ++k)
        {
            double expected = 1.0;

            if (k >= row.lo && k <= row.hi)
                expected = dbToGain (-row.reductionDb);
            else if (k == row.lo - 1 || k == row.hi + 1)
                expected = dbToGain (-row.reductionDb / 2.0);

            EXPECT_NEAR (mask[(size_t) k], expected, 1.0e-5) << "bin " << k;
        }
    }

    // The figures quoted for 6 dB.
    std::array<float, numBins> mask {};
    buildSplitMask (mask.data(), band48k(), 6.0f);
    EXPECT_NEAR (mask[30], 0.501, 0.0005);
    EXPECT_NEAR (mask[23], 0.708, 0.0005);
    EXPECT_NEAR (mask[54], 0.708, 0.0005);
    EXPECT_EQ (mask[22], 1.0f);
    EXPECT_EQ (mask[55], 1.0f);
}

TEST (ReductionMasks, SmoothRampsOverOneOctaveAboveTheLowEdge)
{
    const auto r = 8.0f;
    std::array<float, numBins> mask {};
    buildSmoothMask (mask.data(), band48k(), r);

    for (int k = 0; k < numBins; ++k)
    {
        // Octave position above 4500 Hz and its smoothstep, computed here in double.
        const auto f = k * 187.5;
        // Bin 24 sits exactly on 4500 Hz and gets no cut, and bin 48 is 9000 Hz, one octave up,
        // where the cut is full. Bin 34 is 6375 Hz: o is about 0.50 and shaped about 0.50, so
        // about 4 dB of the 8.
        const auto o = f > 4500.0 ? std::min (std::log2 (f / 4500.0), 1.0) : 0.0;
        const auto shaped = o * o * (3.0 - 2.0 * o);
        EXPECT_NEAR (mask[(size_t) k], dbToGain (-r * shaped), 2.0e-5) << "bin " << k;
    }

    for (int k = 0; k <= 24; ++k)
        EXPECT_EQ (mask[(size_t) k], 1.0f) << "bin " << k;

    for (int k = 48; k < numBins; ++k)
        EXPECT_NEAR (mask[(size_t) k], dbToGain (-r), 1.0e-6) << "bin " << k;

    // Bin 34 is about half an octave up: about half the depth in dB.
    EXPECT_NEAR (-20.0 * std::log10 (mask[34]), r / 2.0, 0.05 * r);

    // bandHi plays no part.
    std::array<float, numBins> other {};
    buildSmoothMask (other.data(), band48k (24, 30), r);
    EXPECT_EQ (mask, other);
}

TEST (ReductionMasks, SurgicalWeightsBinsByTheirLevelOverTheBandMedian)
{
    const auto r = 9.0f;
    const auto flat = 1.0e-4f;
    std::array<float, numBins> power {};
    power.fill (flat);

    // Two lone peaks 24 dB (power x 251) over the flat band, far from each other and the edges.
    const int peaks[] = { 30, 45 };

    for (auto k : peaks)
        power[(size_t) k] = flat * 251.19f;

    std::array<float, numBins> mask {};
    // Flat bins fill 28 of the band's 30, so the median is the flat level; a peak 24 dB over it
    // has its weight clamped to 1, while flat bins get 0.
    buildSurgicalMask (mask.data(), band48k(), power.data(), r);

    // A lone weight of 1 after two [0.25 0.5 0.25] passes spreads to
    // 0.0625 0.25 0.375 0.25 0.0625 around the peak.
    const double spread[] = { 0.0625, 0.25, 0.375, 0.25, 0.0625 };
    std::array<double, numBins> weight {};

    // Peaks 15 bins apart and at least 6 bins inside the band keep the two spreads from
    // overlapping or reaching the band edges.
    for (auto k : peaks)
        for (int d = -2; d <= 2; ++d)
            weight[(size_t) (k + d)] += spread[d + 2];

    for (int k = 24; k <= 53; ++k)
        EXPECT_NEAR (mask[(size_t) k], dbToGain (-r * (0.67 * weight[(size_t) k] + 0.33)), 1.0e-5) << "bin " << k;

    // Outside the band: the edge neighbours get the square root of the edge bins, the rest 1.
    EXPECT_NEAR (mask[23], std::sqrt (mask[24]), 1.0e-6);
    // Taking the square root halves the dB cut, matching the half-depth neighbours of the split
    // mask.
    EXPECT_NEAR (mask[54], std::sqrt (mask[53]), 1.0e-6);

    for (int k = 0; k < 23; ++k)
        EXPECT_EQ (mask[(size_t) k], 1.0f);

    for (int k = 55; k < numBins; ++k)
        EXPECT_EQ (mask[(size_t) k], 1.0f);
}

TEST (ReductionMasks, SurgicalMedianIsTheUpperMedianForEvenBands)
{
    // Band 10..13 (four bins): sorted powers {1, 2, 4, 16} x 1e-6; the upper median is 4e-6.
    std::array<float, numBins> power {};
    power.fill (1.0e-6f);
    power[10] = 16.0e-6f;
    power[11] = 1.0e-6f;
    // Sorted, the band reads 1, 2, 4, 16 × 1e-6; the upper median picks the third, 4e-6, so bin 12
    // sits at 0 dB over it.
    power[12] = 4.0e-6f;
    power[13] = 2.0e-6f;

    std::array<float, numBins> mask {};
    const auto r = 6.0f;
    buildSurgicalMask (mask.data(), band48k (10, 13), power.data(), r);

    const auto ssd = [] (double x)
    {
        const auto y = std::clamp (x, 0.0, 1.0);
        return y * y * (3.0 - 2.0 * y);
    };

    const auto medDb = 10.0 * std::log10 (4.0e-6);
    double w[4];

    for (int i = 0; i < 4; ++i)
        w[i] = ssd ((10.0 * std::log10 ((double) power[(size_t) (10 + i)]) - medDb) / 12.0);

    for (int pass = 0; pass < 2; ++pass)
    {
        double next[4];

        for (int i = 0; i < 4; ++i)
            next[i] = 0.5 * w[i] + 0.25 * (i > 0 ? w[i - 1] : 0.0) + 0.25 * (i < 3 ? w[i + 1] : 0.0);

        std::copy (std::begin (next), std::end (next), std::begin (w));
    }

    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (mask[(size_t) (10 + i)], dbToGain (-r * std::clamp (0.67 * w[i] + 0.33, 0.0, 1.0)), 1.0e-5);
}

TEST (ReductionMasks, SurgicalFallsBackToSplitBelowThreeBins)
{
    // 1900..2000 Hz at 48 kHz: bins 10 and 11.
    std::array<float, numBins> power {};
    power.fill (1.0e-6f);
    power[10] = 1.0f;

    std::array<float, numBins> surgical {}, split {};
    // A peak at bin 10 would give a shaped surgical mask, so equality shows the two-bin band took
    // the split path.
    buildSurgicalMask (surgical.data(), band48k (10, 11), power.data(), 6.0f);
    buildSplitMask (split.data(), band48k (10, 11), 6.0f);
    EXPECT_EQ (surgical, split);
}

TEST (ReductionMasks, NoCommandLeavesEveryBinAtUnity)
{
    std::array<float, numBins> power {};
    power.fill (1.0e-3f);
    // The peak gives the surgical builder uneven power, so unity must come from the 0 dB cut
    // rather than from a flat spectrum.
    power[40] = 1.0f;

    std::array<float, numBins> mask {};

    for (int style = 0; style < 3; ++style)
    {
        // Refilled with zeros for each style so a builder that skipped bins cannot pass on a
        // previous style's ones.
        mask.fill (0.0f);

        if (style == 0)
            buildSmoothMask (mask.data(), band48k(), 0.0f);
        else if (style == 1)
            buildSplitMask (mask.data(), band48k(), 0.0f);
        else
            buildSurgicalMask (mask.data(), band48k(), power.data(), 0.0f);

        for (auto m : mask)
            EXPECT_EQ (m, 1.0f) << "style " << style;
    }
}
} // namespace
