// The analyser's per-frame update allocates nothing once its histories and
// transform scratch have their size. Its own executable: it replaces the global
// allocation functions.
#include "editor/EssAnalyzer.h"
#include "processor/WendrelAudioProcessor.h"
#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> frameOfAudio (int frame, float amplitude)
{
    // 600 samples: one display frame at 48 kHz.
    std::vector<float> v (600);
    for (size_t n = 0; n < v.size(); ++n)
        v[n] = amplitude * static_cast<float> (std::sin (0.05 * static_cast<double> (frame * 600 + static_cast<int> (n))));
    return v;
}

TEST (EssAnalyzerNoAllocation, FrameUpdateAllocatesNothingOnceWarmed)
{
    wendrel::WendrelAudioProcessor processor;
    wendrel::ui::EssAnalyzer analyser (processor);
    analyser.setSize (1100, 424);
    analyser.setVisible (true);

    // Warm up: fill both histories.
    for (int frame = 0; frame < 10; ++frame)
    {
        processor.inputFifo.push (frameOfAudio (frame, 0.5f).data(), 600);
        processor.outputFifo.push (frameOfAudio (frame, 0.2f).data(), 600);
        analyser.updateFromProcessor();
    }

    const auto input = frameOfAudio (11, 0.5f);
    const auto output = frameOfAudio (11, 0.2f);
    int repaints = 0;
    wendrel::test::ScopedAllocationCounter counter;

    for (int frame = 0; frame < 50; ++frame)
    {
        // Audio arriving, then silence (the decay path), then a large burst.
        if (frame < 20)
        {
            processor.inputFifo.push (input.data(), 600);
            processor.outputFifo.push (output.data(), 600);
        }
        else if (frame == 40)
        {
            for (int i = 0; i < 10; ++i)
                processor.inputFifo.push (input.data(), 600);
        }
        processor.liveThresholdDb.store (frame % 2 == 0 ? -20.0f : -40.0f);
        repaints += analyser.updateFromProcessor() ? 1 : 0;
    }

    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (repaints, 40) << "the frames did real work";
}
} // namespace
