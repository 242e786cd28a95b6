#pragma once

#include "engine/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <functional>

namespace wendrel::engine
{
// Short-time Fourier stage: 192-sample square-root Hann frames every 48 samples,
// zero-filled to a 256-point real FFT (129 usable bins), a per-frame callback that
// may read or change the spectrum, and overlap-add resynthesis. Output sample n is
// the reconstructed input sample n - 191.
//
// Single-threaded; process() allocates nothing and takes no lock of its own.
class SpectralFrameProcessor
{
public:
    static constexpr int fftOrder = 8;
    static constexpr int fftSize = 256;
    static constexpr int windowSize = 192;
    static constexpr int hopSize = 48;
    static constexpr int numBins = 129;
    static constexpr int latencySamples = 191;

    // Receives the transform buffer (juce::dsp::FFT's real-only layout: bin k at
    // indices 2k and 2k + 1); it may read and change bins 0..128.
    using FrameCallback = std::function<void (float*)>;

    // Builds the window and resets, so a new processor is already a pure delay.
    SpectralFrameProcessor();

    // Takes the callback (an empty one is allowed), rebuilds the window and resets.
    void setFrameCallback (FrameCallback callback);

    // Back to the start state; the window and the callback stay.
    void reset() noexcept;

    // Consumes and produces numSamples samples; in and out may be the same buffer.
    void process (const float* in, float* out, int numSamples) noexcept;

    // Consumes numSamples samples and runs the callback on each frame, with no
    // resynthesis: for listeners that never use the output (the detector). A
    // processor fed this way gives no output; mixing the two calls is not meant.
    void analyse (const float* in, int numSamples) noexcept;

    const std::array<float, windowSize>& getWindow() const noexcept { return window; }

    // Input samples still to come before the next frame runs: 1 .. hopSize.
    int samplesToNextFrame() const noexcept { return windowSize - inputCount; }

private:
    void buildWindow() noexcept;
    void analyseFrame() noexcept;
    void runFrame() noexcept;

    RealFft fft { fftOrder };
    std::array<float, windowSize> window {};
    std::array<float, windowSize> synthesisWindow {}; // window x 0.5 / fftSize: overlap-add gain and inverse scale in one
    std::array<float, windowSize> input {};
    alignas (RealFft::alignment) std::array<float, fftSize> frame {};
    alignas (RealFft::alignment) std::array<float, fftSize + 2> spectrum {};
    std::array<float, windowSize> overlap {};
    std::array<float, 2 * hopSize> outputRing {};
    int32_t inputCount = 0;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    int32_t available = 0;
    FrameCallback frameCallback;

    JUCE_DECLARE_NON_COPYABLE (SpectralFrameProcessor)
};
} // namespace wendrel::engine
