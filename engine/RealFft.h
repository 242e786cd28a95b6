#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace wendrel::engine
{
// A real-input FFT of one power-of-two size, out of place, for the spectral frames.
// With FFTW linked it runs FFTW's plans directly on aligned buffers: JUCE's FFTW
// wrapper plans in place for unaligned data, which costs more than twice as much per
// frame at these sizes. Without FFTW it falls back to juce::dsp::FFT.
//
// The spectrum uses juce::dsp::FFT's real-only layout for bins 0 .. size / 2 (bin k
// at indices 2k and 2k + 1). The inverse is not scaled: it returns size times the
// signal. Both transforms allocate nothing and take no lock; the plans are shared by
// every instance and made once per process.
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    // Buffers handed to the transforms must be aligned to this many bytes.
    static constexpr size_t alignment = 64;

    int getSize() const noexcept { return size; }

    // time: size samples. spectrum: size + 2 floats. time is left unchanged.
    void forward (const float* time, float* spectrum) const noexcept;

    // spectrum: size + 2 floats, overwritten. time: size samples, unscaled.
    void inverseUnscaled (float* spectrum, float* time) const noexcept;

    struct Plans; // FFTW's plans for one size

private:
    int size;
    const Plans* plans = nullptr;           // FFTW's, shared; null without FFTW
    std::unique_ptr<juce::dsp::FFT> fallback;
    mutable juce::HeapBlock<float> work;     // the fallback's in-place buffer

    JUCE_DECLARE_NON_COPYABLE (RealFft)
};
} // namespace wendrel::engine
