#include "engine/LearnAnalysis.h"

#include <algorithm>

namespace wendrel::engine
{
float percentile (std::vector<float>& values, float p)
{
    if (values.empty())
        return 0.0f;

    const auto last = static_cast<float> (values.size() - 1);
    const auto pos = std::clamp (p * last, 0.0f, last);
    const auto i = static_cast<std::ptrdiff_t> (pos);
    std::nth_element (values.begin(), values.begin() + i, values.end());
    return values[static_cast<size_t> (i)];
}

LearnResult learnFromTrace (const std::vector<FrameRecord>& trace)
{
    std::vector<float> centroids, overThreshold, wantedDepth;
    for (const auto& f : trace)
    {
        if (! (f.confidence >= learnMinConfidence))
            continue;

        centroids.push_back (f.centroidHz);
        overThreshold.push_back (f.overThresholdDb);
        // The detector's wanted depth at amount 100.
        wantedDepth.push_back (std::max (f.bandDb - f.voiceEnvelopeDb + 2.0f, 0.0f));
    }

    LearnResult result;
    result.frames = static_cast<std::int32_t> (centroids.size());
    if (result.frames < learnMinFrames)
        return result;

    // Half an octave below the low tenth of the centroids to half an octave above
    // the high tenth, and always at least 1.4 times as wide as the low edge.
    const auto p10 = percentile (centroids, 0.1f);
    const auto p90 = percentile (centroids, 0.9f);
    result.bandLo = std::clamp (0.71f * p10, 1000.0f, 16000.0f);
    const auto a = std::min (1.4f * result.bandLo, 20000.0f);
    const auto b = 1.41f * p90;
    result.bandHi = a > b ? a : std::min (b, 20000.0f);

    result.refCalDb = std::clamp (percentile (overThreshold, 0.5f) - 6.0f, -learnRefCalLimitDb, learnRefCalLimitDb);

    // A median excess of 3 dB gives 100 %, 6 dB gives 50 %.
    const auto x = percentile (wantedDepth, 0.5f);
    result.amount = x <= 0.5f ? 100.0f : std::clamp (300.0f / x, 30.0f, 150.0f);

    result.learned = true;
    return result;
}
} // namespace wendrel::engine
