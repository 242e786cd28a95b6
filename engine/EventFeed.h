#pragma once

#include "engine/EventTracker.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace wendrel::engine
{
// Spectra of one ess at its deepest frame: what came in and what the mask left.
struct EventSpectrum
{
    enum class Kind : std::int32_t
    {
        None = 0,
        Measured = 1,
        LiveMode = 2, // the Live path ran: there is no spectral mask to show
        Unlinked = 3  // channels were cut differently: no single spectrum applies
    };

    static constexpr int numBins = 129;

    std::int64_t eventIndex = -1;
    float binHz = 0.0f;
    Kind kind = Kind::None;
    bool valid = false;
    float inputDb[numBins] {};
    float outputDb[numBins] {};

    void clear() noexcept;
};

// One published ess, copied by value to the views.
struct PublishedEvent
{
    std::uint64_t epoch = 0;
    std::uint64_t index = 0;
    EventRecord event {};
    EventSpectrum spectrum {};
};

// Single-writer feed of the esses the tracker stores, from the audio thread to
// any number of readers. Every slot and the header sit behind their own 64-bit
// sequence counter; the writer never waits, a reader gives up after 3 tries.
class EventFeed
{
public:
    static constexpr int numSlots = 64;
    static constexpr int maxReadAttempts = 3;

    EventFeed() noexcept;

    // Writer side, audio thread only.
    void restartEpoch() noexcept;
    void update (const EventTracker& tracker, const float* power, const float* mask,
                 float commandedReductionDb, float binHz, bool measured, bool unlinked) noexcept;

    // Reader side, any thread but the writer's.
    bool readHeader (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept;
    bool readEvent (std::uint64_t wantedEpoch, std::uint64_t wantedIndex, PublishedEvent& out) const noexcept;

    static constexpr int payloadWords = (int) (sizeof (PublishedEvent) / sizeof (std::uint32_t));
    static_assert (sizeof (PublishedEvent) % sizeof (std::uint32_t) == 0);

private:
    struct Slot
    {
        std::atomic<std::uint64_t> seq { 0 };             // written by the audio thread, read by readers
        std::array<std::atomic<std::uint32_t>, payloadWords> payload {}; // likewise
    };

    void publishHeader() noexcept;
    void writeSlot (const PublishedEvent& event) noexcept;
    bool tryReadHeader (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept;
    bool tryReadSlot (int slotIndex, PublishedEvent& out) const noexcept;
    bool readHeaderWithRetries (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept;

    std::array<Slot, numSlots> slots;                   // audio thread writes, readers read
    std::atomic<std::uint64_t> headerSeq { 0 };         // audio thread writes, readers read
    std::array<std::atomic<std::uint32_t>, 4> header {}; // {epoch, count} as words; likewise

    // The writer's own copies: audio thread only.
    std::uint64_t epoch = 0;
    std::uint64_t count = 0;
    EventSpectrum peak;
    EventSpectrum held;
    double peakStart = -1.0;
    double heldStart = -1.0;
    double heldEnd = -1.0;
    float peakLevel = -1.0f;
    float heldLevel = -1.0f;
};
} // namespace wendrel::engine
