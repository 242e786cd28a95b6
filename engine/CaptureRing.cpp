/*
 * Lets the audio thread capture samples and the message thread copy them without locks. Each entry
 * is stamped with the low 32 bits of its sample index, and a published count marks how far the
 * copy may read. restartWindow moves the window start and rate under a sequence counter that is
 * odd during the change. snapshot retries a copy up to three times and accepts it only when every
 * stamp matches, the count stayed within one ring length and the sequence did not change.
 */
#include "engine/CaptureRing.h"

#include <algorithm>
#include <cmath>

namespace wendrel::engine
{
namespace
{
    constexpr auto ringSize = static_cast<std::uint64_t> (CaptureRing::size);
}

CaptureRing::CaptureRing (std::uint64_t firstSampleIndex)
    : entries (std::make_unique<std::atomic<std::uint64_t>[]> (static_cast<size_t> (size))),
      writeCount (firstSampleIndex),
      publishedCount (firstSampleIndex),
      windowStart (firstSampleIndex)
{
    // A copy covers at most publishedCount minus windowStart samples, so these zeros are never
    // read as samples.
    for (int i = 0; i < size; ++i)
        entries[static_cast<size_t> (i)].store (0, std::memory_order_relaxed);
}

void CaptureRing::restartWindow (double newSampleRate) noexcept
{
    // Odd while the window changes, even after. A reader that saw an odd or a different value
    // throws its copy away. The release fence keeps the odd store ahead of the window stores.
    const auto seq = windowSeq.load (std::memory_order_relaxed);
    windowSeq.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    windowStart.store (writeCount, std::memory_order_relaxed);
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    // The published count becomes the window start, so right after a restart a copy holds zero
    // samples.
    publishedCount.store (writeCount, std::memory_order_relaxed);
    windowSeq.store (seq + 2, std::memory_order_release);
}

bool CaptureRing::snapshot (CaptureSnapshot& out) const
{
    out.samples.resize (static_cast<size_t> (size));

    for (int attempt = 0; attempt < maxSnapshotAttempts; ++attempt)
        if (trySnapshot (out))
            return true;

    out.samples.clear();
    out.count = 0;
    out.sampleRate = 0.0;
    return false;
}

bool CaptureRing::trySnapshot (CaptureSnapshot& out) const
{
    const auto seq = windowSeq.load (std::memory_order_acquire);
    if ((seq & 1) != 0)
        return false;

    const auto start = windowStart.load (std::memory_order_relaxed);
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    const auto c = publishedCount.load (std::memory_order_acquire);
    if (c < start || ! std::isfinite (rate) || rate <= 0.0)
        return false;

    std::fill (out.samples.begin(), out.samples.end(), 0.0f);
    // Example: 300000 samples since the start gives n = 262144, a full ring. 1000 samples gives n
    // = 1000, placed in the last 1000 slots with zeros before them.
    const auto n = std::min (c - start, ringSize);

    for (std::uint64_t j = 0; j < n; ++j)
    {
        const auto i = c - n + j;
        const auto e = entries[static_cast<size_t> (i % ringSize)].load (std::memory_order_relaxed);

        // The slot was overwritten by a newer sample.
        if ((e >> 32) != (i & 0xffffffffu))
            return false;

        const auto x = std::bit_cast<float> (static_cast<std::uint32_t> (e));
        if (! std::isfinite (x))
            return false;

        out.samples[static_cast<size_t> (ringSize - n + j)] = x;
    }

    std::atomic_thread_fence (std::memory_order_acquire);
    const auto now = publishedCount.load (std::memory_order_relaxed);
    // The copy is rejected if the count went back, advanced a whole ring or more while copying, or
    // the window sequence changed.
    if (now < c || now - c >= ringSize || windowSeq.load (std::memory_order_relaxed) != seq)
        return false;

    out.sampleRate = rate;
    out.count = c - start;
    return true;
}
} // namespace wendrel::engine
