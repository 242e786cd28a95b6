// Hosts load a session's plug-ins on several threads at once: every instance is
// built and prepared while others are. Run under ThreadSanitizer as well.
#include "AudioTestSupport.h"
#include "engine/RealFft.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace wendrel::test;

// Holds every thread until all of them are ready, so that their work overlaps.
struct StartLine
{
    explicit StartLine (int n) : waiting (n) {}

    void arriveAndWait()
    {
        waiting.fetch_sub (1);
        while (waiting.load() > 0)
            std::this_thread::yield();
    }

    std::atomic<int> waiting;
};

TEST (ConcurrentPrepare, ProcessorsBuiltAndPreparedOnSeveralThreadsAtOnceAllWork)
{
    constexpr int numThreads = 6;
    constexpr int numSamples = 4800;
    const auto material = speechWithEsses (numSamples, 48000.0, 17);
    StartLine start (numThreads);
    std::atomic<int> working { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            start.arriveAndWait();

            // Transforms of sizes nothing else in this process plans, so that each
            // thread's first use meets the others' even after earlier tests.
            wendrel::engine::RealFft fft (9 + t % 3);

            Runner r;
            const bool live = t % 2 == 1;
            setReal (r.processor, "latencyMode", live ? 1.0f : 0.0f);
            setReal (r.processor, "style", 0.0f);
            setReal (r.processor, "amount", 0.0f); // nothing to reduce: the input comes through
            r.prepare (48000.0, 480);
            const auto out = r.run ({ material, material }, 480);

            // Precise delays the input by its latency; Live's shelf at unity passes it at once.
            const size_t delay = live ? 0 : 191;
            float worst = 0.0f;
            for (size_t i = 0; i + delay < out[0].size(); ++i)
                worst = std::max (worst, std::abs (out[0][i + delay] - material[i]));
            if (allFinite (out) && fft.getSize() == 1 << (9 + t % 3) && worst < 1.0e-4f)
                ++working;
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (working.load(), numThreads);
}
} // namespace
