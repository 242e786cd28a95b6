// The removed-energy shading of a removal that begins and ends inside the plot:
// the shaded region is closed where the removal ends, and nothing outside the
// run is shaded.
#include "tests/editor/support/AnalyzerTestSupport.h"
#include "tests/toolkit/RecordingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using analysertest::Rig;
using drovel3::glass::test::RecordingContext;

constexpr double rate = 48000.0; // the analyser's rate for an unprepared processor
constexpr int fftSize = 4096;

// One analysis frame of bin-centred sines from 100 Hz to 18 kHz, each of the
// same amplitude with a fixed pseudo-random phase; sines between lowCut and
// highCut are scaled by `cut`.
std::vector<float> combFrame (double lowCut, double highCut, float cut)
{
    std::vector<float> v (fftSize, 0.0f);
    std::uint32_t seed = 12345u;
    const auto firstBin = (int) std::ceil (100.0 * fftSize / rate);
    const auto lastBin = (int) (18000.0 * fftSize / rate);
    for (int bin = firstBin; bin <= lastBin; ++bin)
    {
        seed = seed * 1664525u + 1013904223u;
        const auto phase = 2.0 * 3.141592653589793 * (seed >> 8) / 16777216.0;
        const auto hz = bin * rate / fftSize;
        const auto amplitude = 0.01f * (hz >= lowCut && hz <= highCut ? cut : 1.0f);
        for (int n = 0; n < fftSize; ++n)
            v[(size_t) n] += amplitude * (float) std::sin (2.0 * 3.141592653589793 * bin * n / fftSize + phase);
    }
    return v;
}

// Runs of bands whose input lies more than 0.75 dB above the output and above -81 dB.
std::vector<std::pair<int, int>> removalRuns (const Rig& r)
{
    const auto& in = r.analyser->getInputLevels();
    const auto& out = r.analyser->getOutputLevels();
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < (int) in.size(); ++i)
    {
        const bool removing = in[(size_t) i] > out[(size_t) i] + 0.75f && in[(size_t) i] > -81.0f;
        if (! removing)
            continue;
        if (! runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.push_back ({ i, i });
    }
    return runs;
}

// Pixels that differ visibly between two pictures within device columns [x0, x1);
// the shading changes a channel by far more than the rounding of two transforms.
int differingPixels (const juce::Image& a, const juce::Image& b, int x0, int x1)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = std::max (0, x0); x < std::min (x1, a.getWidth()); ++x)
            n += analysertest::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 12 ? 1 : 0;
    return n;
}

float bandX (const Rig& r, int band)
{
    return r.xOf (24.0 * std::pow (20000.0 / 24.0, band / 239.0));
}

// The common case: the de-esser takes energy out of a stretch inside the
// detection band, and the input and output agree on both sides of it.
TEST (RemovedEnergyRun, ClosesWhereTheRemovalEndsInsideTheBand)
{
    const auto input = combFrame (0.0, 0.0, 1.0f);

    Rig cut;       // 5.5 to 8 kHz taken down by about 30 dB
    Rig untouched; // the same input on both sides: nothing removed
    for (auto* r : { &cut, &untouched })
        r->setBand (4500, 10000);
    analysertest::push (cut.processor.inputFifo, input);
    analysertest::push (cut.processor.outputFifo, combFrame (5500.0, 8000.0, 1.0f / 30.0f));
    analysertest::push (untouched.processor.inputFifo, input);
    analysertest::push (untouched.processor.outputFifo, input);
    cut.analyser->updateFromProcessor();
    untouched.analyser->updateFromProcessor();

    const auto runs = removalRuns (cut);
    ASSERT_EQ (runs.size(), 1u);
    const auto [first, last] = runs.front();
    EXPECT_GT (24.0 * std::pow (20000.0 / 24.0, first / 239.0), 4500.0) << "the run lies inside the band";
    EXPECT_LT (24.0 * std::pow (20000.0 / 24.0, last / 239.0), 10000.0);
    EXPECT_TRUE (removalRuns (untouched).empty());
    const auto& cutOut = cut.analyser->getOutputLevels();

    // The region walks back along the output curve to the band before the run
    // and closes there: it spans exactly the run and that one band.
    juce::Image scratch (juce::Image::ARGB, cut.analyser->getWidth(), cut.analyser->getHeight(), true);
    RecordingContext context (scratch);
    {
        juce::Graphics g (context);
        cut.analyser->paint (g);
    }
    int regions = 0;
    for (const auto& op : context.fills())
    {
        if (op.fill.colour.getARGB() != 0x617ed4e6u)
            continue;
        ++regions;
        const auto bounds = op.path.getBounds();
        EXPECT_NEAR (bounds.getX(), bandX (cut, first - 1), 0.01f);
        EXPECT_NEAR (bounds.getRight(), bandX (cut, last), 0.01f);
        EXPECT_NEAR (bounds.getBottom(), cut.analyser->dbToY (*std::min_element (cutOut.begin() + first, cutOut.begin() + last + 1)), 0.01f);
    }
    EXPECT_EQ (regions, 1);

    // Outside the run the picture is that of an analyser removing nothing; inside
    // it the shading shows. The output line into the bands next to the run may
    // dip by up to 0.75 dB, so the comparison leaves one more band on each side.
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto shaded = analysertest::snapshot (*cut.analyser, scale);
        const auto plain = analysertest::snapshot (*untouched.analyser, scale);
        const auto left = (int) std::floor ((bandX (cut, first - 2) - 3.0f) * scale);
        const auto right = (int) std::ceil ((bandX (cut, last + 2) + 3.0f) * scale);
        EXPECT_EQ (differingPixels (shaded, plain, 0, left), 0);
        EXPECT_EQ (differingPixels (shaded, plain, right, shaded.getWidth()), 0);
        const auto middle = (int) ((bandX (cut, first) + bandX (cut, last)) / 2.0f * scale);
        EXPECT_GT (differingPixels (shaded, plain, middle, middle + 1), (int) (20 * scale));
    }
}
} // namespace
