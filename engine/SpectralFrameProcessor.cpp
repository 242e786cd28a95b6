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
        // Square-root Hann analysis and synthesis at a quarter hop sum to 2; the
        // inverse transform is unscaled. Both factors are powers of two: exact.
        synthesisWindow[i] = window[i] * (0.5f / static_cast<float> (fftSize));
    }
}

void SpectralFrameProcessor::reset() noexcept
{
    input.fill (0.0f);
    frame.fill (0.0f);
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

void SpectralFrameProcessor::analyse (const float* in, int numSamples) noexcept
{
    for (int n = 0; n < numSamples;)
    {
        const int run = std::min (numSamples - n, windowSize - inputCount);
        std::copy (in + n, in + n + run, input.begin() + inputCount);
        inputCount += run;
        n += run;

        if (inputCount == windowSize)
        {
            analyseFrame();
            std::copy (input.begin() + hopSize, input.end(), input.begin());
            inputCount = windowSize - hopSize;
        }
    }
}

void SpectralFrameProcessor::analyseFrame() noexcept
{
    for (size_t i = 0; i < static_cast<size_t> (windowSize); ++i)
        frame[i] = input[i] * window[i];

    // The zero padding at the end of the frame never changes.
    fft.forward (frame.data(), spectrum.data());

    if (frameCallback)
        frameCallback (spectrum.data());
}

void SpectralFrameProcessor::runFrame() noexcept
{
    constexpr int ringSize = 2 * hopSize;

    analyseFrame();
    fft.inverseUnscaled (spectrum.data(), frame.data());

    for (size_t i = 0; i < static_cast<size_t> (windowSize); ++i)
        overlap[i] += frame[i] * synthesisWindow[i];

    // The inverse wrote all 256 samples; the padding must be zero for the next forward.
    std::fill (frame.begin() + windowSize, frame.end(), 0.0f);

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
