#include "engine/RealFft.h"

#include <algorithm>
#include <map>
#include <mutex>

#if JUCE_DSP_USE_STATIC_FFTW || JUCE_DSP_USE_SHARED_FFTW
 #include <fftw3.h>
 #define WENDREL_FFT_ON_FFTW 1
#else
 #define WENDREL_FFT_ON_FFTW 0
#endif

namespace wendrel::engine
{
#if WENDREL_FFT_ON_FFTW
struct RealFft::Plans
{
    Plans() = default;
    Plans (const Plans&) = delete;
    Plans& operator= (const Plans&) = delete;

    // Runs when the process or the plug-in module goes away, after every engine.
    ~Plans()
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
    }

    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
    // FFTW's planner is not thread-safe. The plans live until the process (or the
    // plug-in module) goes away; executing them on new arrays is thread-safe.
    const RealFft::Plans* plansFor (int size)
    {
        static std::mutex lock;
        static std::map<int, RealFft::Plans> plans;
        const std::lock_guard<std::mutex> guard (lock);

        auto& p = plans[size];

        if (p.forward == nullptr)
        {
            // Planned on buffers aligned like the ones executed later; FFTW_ESTIMATE
            // picks the same algorithm every time, so results never depend on timing.
            auto* time = static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) size));
            auto* spectrum = static_cast<fftwf_complex*> (fftwf_malloc (sizeof (fftwf_complex) * (size_t) (size / 2 + 1)));
            p.forward = fftwf_plan_dft_r2c_1d (size, time, spectrum, FFTW_ESTIMATE);
            p.inverse = fftwf_plan_dft_c2r_1d (size, spectrum, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
            fftwf_free (time);
            fftwf_free (spectrum);
        }

        return &p;
    }
} // namespace
#else
struct RealFft::Plans {};
#endif

RealFft::RealFft (int order) : size (1 << order)
{
   #if WENDREL_FFT_ON_FFTW
    plans = plansFor (size);
   #else
    fallback = std::make_unique<juce::dsp::FFT> (order);
    work.allocate ((size_t) (2 * size), true);
   #endif
}

RealFft::~RealFft() = default;

void RealFft::forward (const float* time, float* spectrum) const noexcept
{
    jassert (reinterpret_cast<uintptr_t> (time) % alignment == 0 && reinterpret_cast<uintptr_t> (spectrum) % alignment == 0);

   #if WENDREL_FFT_ON_FFTW
    // FFTW takes a non-const input pointer but leaves an out-of-place r2c input alone.
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
   #else
    std::copy (time, time + size, work.get());
    fallback->performRealOnlyForwardTransform (work.get(), true);
    std::copy (work.get(), work.get() + size + 2, spectrum);
   #endif
}

void RealFft::inverseUnscaled (float* spectrum, float* time) const noexcept
{
   #if WENDREL_FFT_ON_FFTW
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), time);
   #else
    std::copy (spectrum, spectrum + size + 2, work.get());
    std::fill (work.get() + size + 2, work.get() + 2 * size, 0.0f);
    fallback->performRealOnlyInverseTransform (work.get());
    // juce::dsp::FFT scales by 1 / size; a power of two, so undoing it is exact.
    for (int i = 0; i < size; ++i)
        time[i] = work[i] * (float) size;
   #endif
}
} // namespace wendrel::engine
