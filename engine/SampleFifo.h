#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wendrel::engine
{
// Single-producer, single-consumer float queue from the audio thread to the
// analyser. One slot stays free, so it holds at most capacity - 1 samples; when
// the consumer falls behind, the newest samples of a push are dropped.
class SampleFifo
{
public:
    static constexpr int capacity = 16384;

    SampleFifo();

    // Producer thread: appends as many samples as fit, in order; returns how many.
    int push (const float* data, int numSamples) noexcept;

    // Consumer thread: copies out up to maxSamples, oldest first; returns how many.
    int pop (float* destination, int maxSamples) noexcept;

    // Either thread: samples ready to pop (a lower bound for the producer).
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    // Read position written by the consumer, write position by the producer;
    // each is published after the samples it covers.
    juce::AbstractFifo fifo;
    // Slots before the write position: written by the producer, read by the consumer.
    std::vector<float> storage;

    JUCE_DECLARE_NON_COPYABLE (SampleFifo)
};
} // namespace wendrel::engine
