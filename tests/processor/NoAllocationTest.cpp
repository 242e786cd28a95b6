// processBlock must never touch the heap: a counting global operator new
// (linked into this test executable) watches every call.
#include "AudioTestSupport.h"
#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace wendrel::test;

// A vector of 100 floats made through make_unique needs at least two allocations, the vector and
// its storage, so a count below two would mean the counting operator new is not in use.
TEST (NoAllocation, TheCounterSeesAllocations)
{
    wendrel::test::ScopedAllocationCounter counter;
    auto block = std::make_unique<std::vector<float>> (100);
    EXPECT_GE (counter.count(), 2);
}

TEST (NoAllocation, ProcessBlockAllocatesNothingInAnyModeOrSwitch)
{
    // Stereo, mono into stereo, and mono layouts.
    for (const auto& [ins, outs] : { std::pair { 2, 2 }, std::pair { 1, 2 }, std::pair { 1, 1 } })
    {
        Runner r;
        r.prepare (48000.0, 512, ins, outs);
        const auto material = speechWithEsses (512, 48000.0);
        juce::AudioBuffer<float> buffer (std::max (ins, outs), 512);
        juce::MidiBuffer midi;
        std::int64_t allocations = 0;
        int blocks = 0;

        const auto block = [&] (int n)
        {
            // Shrinking with avoidReallocating set keeps the buffer's existing storage.
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.copyFrom (ch, 0, material.data(), n);
            // The counter covers processBlock only; the parameter changes and buffer filling
            // around it are not counted.
            wendrel::test::ScopedAllocationCounter counter;
            r.processor.processBlock (buffer, midi);
            allocations += counter.count();
            ++blocks;
        };

        // 2 × 3 × 3 × 4 × 2 = 144 combinations, each followed by blocks of 512, 37 and 0 samples,
        // 432 blocks in all.
        for (int latency = 0; latency < 2; ++latency)
            for (int stereo = 0; stereo < 3; ++stereo)
                for (int style = 0; style < 3; ++style)
                    for (int listen = 0; listen < 4; ++listen)
                        for (int bypass = 0; bypass < 2; ++bypass)
                        {
                            setReal (r.processor, "latencyMode", static_cast<float> (latency));
                            setReal (r.processor, "stereoMode", static_cast<float> (stereo));
                            setReal (r.processor, "style", static_cast<float> (style));
                            setReal (r.processor, "listen", static_cast<float> (listen));
                            setReal (r.processor, "bypass", static_cast<float> (bypass));
                            block (512);
                            block (37);
                            block (0);
                        }

        // A block longer than the prepared chunk runs in several chunks, still without allocating.
        buffer.setSize (buffer.getNumChannels(), 140000, false, true, false);
        buffer.clear();
        {
            wendrel::test::ScopedAllocationCounter counter;
            r.processor.processBlock (buffer, midi);
            allocations += counter.count();
        }

        // blocks counts the switch blocks only, not the long one.
        EXPECT_EQ (allocations, 0) << ins << " in, " << outs << " out, " << blocks << " blocks";
    }
}
} // namespace
