/*
 * Checks SampleFifo as a bounded queue of floats holding at most 16383 samples: push takes as many
 * leading samples as fit and returns that count, and pop copies out up to the requested number in
 * order and returns how many it copied. The tests cover an overlong push, wrap-around, a full
 * queue, null and empty calls, and one producer thread against one consumer thread.
 */
#include "engine/SampleFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
using wendrel::engine::SampleFifo;

// Each value equals its index plus first, so any sample out of place or repeated shows up.
std::vector<float> ramp (int n, float first = 0.0f)
{
    std::vector<float> v (static_cast<size_t> (n));
    std::iota (v.begin(), v.end(), first);
    return v;
}

TEST (SampleFifo, KeepsTheFirst16383OfAnOverlongPushAndPopsThemInOrder)
{
    SampleFifo fifo;
    const auto in = ramp (20000);
    // Only 16383 of the 20000 are accepted, and the pop below returns the same count even when
    // asked for more.
    EXPECT_EQ (fifo.push (in.data(), 20000), 16383);
    EXPECT_EQ (fifo.getNumReady(), 16383);

    std::vector<float> out (20000, -1.0f);
    ASSERT_EQ (fifo.pop (out.data(), 20000), 16383);
    for (int i = 0; i < 16383; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], static_cast<float> (i)) << i;
    EXPECT_EQ (out[16383], -1.0f); // nothing written past what was popped
    EXPECT_EQ (fifo.pop (out.data(), 10), 0);
}

TEST (SampleFifo, WrapsAroundTheEndOfItsStorage)
{
    SampleFifo fifo;
    std::vector<float> out (20000);

    // Move both positions to 16000, then push across the end of the storage.
    const auto first = ramp (16000);
    ASSERT_EQ (fifo.push (first.data(), 16000), 16000);
    ASSERT_EQ (fifo.pop (out.data(), 16000), 16000);

    const auto second = ramp (1000, 100000.0f);
    ASSERT_EQ (fifo.push (second.data(), 1000), 1000);

    // A partial pop first, then the rest: both come out in order.
    ASSERT_EQ (fifo.pop (out.data(), 300), 300);
    // Only 700 were left after the first 300, so asking for 5000 returns 700; writing at out + 300
    // puts all 1000 back in one run.
    ASSERT_EQ (fifo.pop (out.data() + 300, 5000), 700);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], 100000.0f + static_cast<float> (i)) << i;
}

TEST (SampleFifo, FullQueueDropsTheNewestSamplesOfEachPush)
{
    SampleFifo fifo;
    const auto a = ramp (16380);
    const auto b = ramp (10, 50000.0f);
    ASSERT_EQ (fifo.push (a.data(), 16380), 16380);
    EXPECT_EQ (fifo.push (b.data(), 10), 3); // 50000, 50001, 50002 fit
    EXPECT_EQ (fifo.push (b.data(), 10), 0);

    std::vector<float> out (16383);
    ASSERT_EQ (fifo.pop (out.data(), 16383), 16383);
    // The earlier push stays intact, and the seven dropped values of b never appear.
    EXPECT_EQ (out[16379], 16379.0f);
    EXPECT_EQ (out[16380], 50000.0f);
    EXPECT_EQ (out[16382], 50002.0f);
}

TEST (SampleFifo, IgnoresEmptyAndNullCalls)
{
    SampleFifo fifo;
    float x = 1.0f;
    EXPECT_EQ (fifo.push (nullptr, 5), 0);
    EXPECT_EQ (fifo.push (&x, 0), 0);
    EXPECT_EQ (fifo.push (&x, -3), 0);
    // Pop on an empty queue returns 0 even with a valid pointer, and x stays 1.
    EXPECT_EQ (fifo.pop (&x, 5), 0);
    EXPECT_EQ (fifo.pop (nullptr, 5), 0);
    EXPECT_EQ (x, 1.0f);
}

// Runs under ThreadSanitizer in the thread-sanitizer build: one producer, one
// consumer, every sample arrives exactly once and in order.
TEST (SampleFifo, ProducerAndConsumerThreadsHandOverEverySampleInOrder)
{
    SampleFifo fifo;
    constexpr int total = 2000000;
    std::atomic<bool> producerDone { false };

    std::thread producer ([&]
    {
        // Block sizes 97 and 1031 differ and share no factor, so push and pop boundaries keep
        // shifting against each other.
        std::vector<float> block (97);
        int next = 0;
        while (next < total)
        {
            const int n = std::min (static_cast<int> (block.size()), total - next);
            for (int i = 0; i < n; ++i)
                block[static_cast<size_t> (i)] = static_cast<float> ((next + i) % 1000000);
            // next advances only by what push accepted.
            next += fifo.push (block.data(), n); // the dropped rest is pushed again
        }
        producerDone = true;
    });

    std::vector<float> out (1031);
    int received = 0;
    bool inOrder = true;
    while (received < total)
    {
        // The flag is read before the pop: if the producer had already finished and the pop still
        // finds nothing, every sample has been drained, whereas reading it after the pop could end
        // the loop while the last pushes were still arriving.
        const bool doneBefore = producerDone.load();
        const int n = fifo.pop (out.data(), static_cast<int> (out.size()));
        for (int i = 0; i < n; ++i)
            inOrder = inOrder && out[static_cast<size_t> (i)] == static_cast<float> ((received + i) % 1000000);
        received += n;
        if (n == 0 && doneBefore)
            break;
    }
    producer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (received, total);
}
} // namespace
