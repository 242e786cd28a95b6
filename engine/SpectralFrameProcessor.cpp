#include "engine/SpectralFrameProcessor.h"

#include <algorithm>
#include <cmath>

namespace wendrel::engine
{
SpectralFrameProcessor::SpectralFrameProcessor()
{
    // A processor that is only reset (never given a callback) must still pass
    // audio, so the window exists from the start.
    buildWindow();
    reset();
}

void SpectralFrameProcessor::setFrameCallback (FrameCallback callback)
{
    frameCallback = std::move (callback);
    buildWindow();
    reset();
}

void SpectralFrameProcessor::buildWindow() noexcept
{
    for (size_t i = 0; i < window.size(); ++i)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * static_cast<double> (i) / windowSize;
        window[i] = static_cast<float> (std::sqrt (std::max (0.5 - 0.5 * std::cos (phase), 0.0)));
    }
}

void SpectralFrameProcessor::reset() noexcept
{
    input.fill (0.0f);
    overlap.fill (0.0f);
    outputRing.fill (0.0f);
    // 144 leading zeros put the first frame on the 48th sample; the 47 zeros already
    // in the output ring cover the samples before it: 191 samples of latency.
    inputCount = windowSize - hopSize;
    readIndex = 0;
    writeIndex = hopSize - 1;
    available = hopSize - 1;
}

void SpectralFrameProcessor::process (const float* in, float* out, int numSamples) noexcept
{
    constexpr int ringSize = 2 * hopSize;

    // Works in runs that end at the next frame boundary. Within a run the samples
    // that come before the frame read older output than the frame writes, so running
    // the frame before handing out the run's output gives the same samples as doing
    // it sample by sample.
    for (int n = 0; n < numSamples;)
    {
        const int run = std::min (numSamples - n, windowSize - inputCount);

        // Read before write: in and out may alias.
        std::copy (in + n, in + n + run, input.begin() + inputCount);
        inputCount += run;

        if (inputCount == windowSize)
            runFrame();

        const int fromRing = std::min (run, available);
        for (int i = 0; i < fromRing; ++i)
        {
            out[n + i] = outputRing[static_cast<size_t> (readIndex)];
            if (++readIndex == ringSize)
                readIndex = 0;
        }
        available -= fromRing;
        std::fill (out + n + fromRing, out + n + run, 0.0f);

        n += run;
    }
}

void SpectralFrameProcessor::runFrame() noexcept
{
    constexpr int ringSize = 2 * hopSize;
    auto* data = fftBuffer.data();

    for (size_t i = 0; i < static_cast<size_t> (windowSize); ++i)
        data[i] = input[i] * window[i];

    // Only the transform's input needs its zero padding; the rest of the buffer is
    // where the spectrum goes.
    std::fill (fftBuffer.begin() + windowSize, fftBuffer.begin() + fftSize, 0.0f);

    // The callbacks read and write bins 0 to 128 only, and both inverse transforms
    // rebuild the mirrored half from them, so the forward one need not write it.
    fft.performRealOnlyForwardTransform (data, true);

    if (frameCallback)
        frameCallback (data);

    fft.performRealOnlyInverseTransform (data);

    // Square-root Hann analysis and synthesis at a quarter hop sum to 2.
    for (size_t i = 0; i < static_cast<size_t> (windowSize); ++i)
        overlap[i] += data[i] * window[i] * 0.5f;

    for (size_t i = 0; i < static_cast<size_t> (hopSize); ++i)
    {
        outputRing[static_cast<size_t> (writeIndex)] = overlap[i];
        writeIndex = (writeIndex + 1) % ringSize;
        ++available;
    }

    std::copy (overlap.begin() + hopSize, overlap.end(), overlap.begin());
    std::fill (overlap.end() - hopSize, overlap.end(), 0.0f);

    std::copy (input.begin() + hopSize, input.end(), input.begin());
    inputCount = windowSize - hopSize;
}
} // namespace wendrel::engine
