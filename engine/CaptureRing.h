#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace wendrel::engine
{
// A consistent copy of the newest captured samples.
struct CaptureSnapshot
{
    std::vector<float> samples; // CaptureRing::size samples, oldest first, zeros in front; empty after a failure
    double sampleRate = 0.0;    // rate of the window; 0 after a failure
    std::uint64_t count = 0;    // samples captured since the window start (not capped); 0 after a failure
};

// The last 262144 mono input samples for LEARN. Every entry carries the low 32
// bits of its own sample index next to the sample's bits, so a reader can prove
// that a slot was not overwritten while it copied; only the window (start and
// sample rate) sits behind a sequence counter.
class CaptureRing
{
public:
    static constexpr int size = 262144;
    static constexpr int maxSnapshotAttempts = 3;

    // firstSampleIndex lets tests start the counter near the 32-bit stamp wrap.
    explicit CaptureRing (std::uint64_t firstSampleIndex = 0);

    // Audio thread, per sample.
    void push (float sample) noexcept
    {
        const auto index = writeCount;
        const auto stamp = static_cast<std::uint64_t> (static_cast<std::uint32_t> (index)) << 32;
        entries[index % static_cast<std::uint64_t> (size)].store (stamp | std::bit_cast<std::uint32_t> (sample),
                                                                  std::memory_order_relaxed);
        writeCount = index + 1;
    }

    // Audio thread, after each batch of pushes: makes them visible to snapshot.
    void publish() noexcept { publishedCount.store (writeCount, std::memory_order_release); }

    // Preparing thread, while audio is stopped: older samples leave the window.
    void restartWindow (double newSampleRate) noexcept;

    // Message thread: copies the newest samples of the window; false (with an
    // empty snapshot) after three lost races or a NaN/infinite sample.
    bool snapshot (CaptureSnapshot& out) const;

private:
    bool trySnapshot (CaptureSnapshot& out) const;

    // Written by the audio thread (and restartWindow), read by snapshot.
    std::unique_ptr<std::atomic<std::uint64_t>[]> entries;
    // The audio thread's own.
    std::uint64_t writeCount = 0;
    // Written by the audio thread and restartWindow, read by snapshot.
    std::atomic<std::uint64_t> publishedCount { 0 };
    // Written by restartWindow only, read by snapshot under windowSeq.
    std::atomic<std::uint64_t> windowStart { 0 };
    std::atomic<std::uint64_t> windowSeq { 0 };
    std::atomic<double> sampleRate { 48000.0 };

    JUCE_DECLARE_NON_COPYABLE (CaptureRing)
};
} // namespace wendrel::engine
