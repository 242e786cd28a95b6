/*
 * Carries each event the tracker stores from the audio thread to reader threads, along with the
 * input and masked-output spectrum of its deepest frame. update() runs once per frame after the
 * tracker. It follows the open event's peak spectrum, publishes a newly stored event into one of
 * 64 slots, and hands the peak over to the tracker's pending event. Each slot and the {epoch,
 * count} header sit behind a sequence counter that is odd while being written, so readers copy
 * word by word and give up when the counter moved.
 */
#include "engine/EventFeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wendrel::engine
{
namespace
{
float levelToDb (float amplitude) noexcept
{
    if (amplitude <= 0.0f)
        return -120.0f;

    return std::max (20.0f * std::log10 (amplitude), -120.0f);
}
} // namespace

void EventSpectrum::clear() noexcept
{
    eventIndex = -1;
    binHz = 0.0f;
    kind = Kind::None;
    valid = false;
    std::fill (std::begin (inputDb), std::end (inputDb), 0.0f);
    std::fill (std::begin (outputDb), std::end (outputDb), 0.0f);
}

EventFeed::EventFeed() noexcept
{
    peak.clear();
    held.clear();
}

//==============================================================================
void EventFeed::restartEpoch() noexcept
{
    // With count back at 0 the indices repeat, so only the new epoch number tells readers a new
    // index from an old one.
    epoch += 1;
    count = 0;
    peak.clear();
    held.clear();
    // -1 matches no event start, so the next open event begins a fresh peak.
    peakStart = heldStart = heldEnd = -1.0;
    peakLevel = heldLevel = -1.0f;
    publishHeader();
}

void EventFeed::update (const EventTracker& tracker, const float* power, const float* mask,
                        float commandedReductionDb, float binHz, bool measured, bool unlinked) noexcept
{
    // 1. Keep the spectrum of the open event's deepest frame.
    if (tracker.active)
    {
        // A different start time means a new event opened since the last frame, so its peak begins
        // from scratch.
        if (peakStart != tracker.current.start)
        {
            peak.clear();
            peakLevel = -1.0f;
            peakStart = tracker.current.start;
        }

        // peakLevel starts at -1, so an event's first frame is taken even with no reduction; later
        // frames replace it only when strictly deeper.
        if (commandedReductionDb > peakLevel)
        {
            peakLevel = commandedReductionDb;
            peak.binHz = binHz;

            if (measured && ! unlinked)
            {
                peak.valid = true;
                peak.kind = EventSpectrum::Kind::Measured;

                for (int k = 0; k < EventSpectrum::numBins; ++k)
                {
                    // Power is floored at 1e-24, giving an amplitude of at least 1e-12, which
                    // levelToDb turns into the -120 dB floor; the output is that amplitude scaled
                    // by the bin's mask gain.
                    const auto a = std::sqrt (std::max (power[k], 1.0e-24f));
                    peak.inputDb[k] = levelToDb (a);
                    peak.outputDb[k] = levelToDb (a * mask[k]);
                }
            }
            else
            {
                peak.valid = false;
                // Without a linked, measured mask only the kind is kept, telling the view why
                // there is no spectrum.
                peak.kind = measured ? EventSpectrum::Kind::Unlinked : EventSpectrum::Kind::LiveMode;
            }
        }
    }

    // 2. Publish the event the tracker stored since the last call (one per frame at most).
    if ((std::uint64_t) tracker.storedCount != count)
    {
        // The newest stored event sits one ring position behind writeIndex, wrapped modulo
        // numSlots.
        const auto& stored = tracker.ring[(size_t) ((tracker.writeIndex + numSlots - 1) % numSlots)];
        const auto index = (std::uint64_t) tracker.storedCount - 1;

        PublishedEvent published;
        published.epoch = epoch;
        published.index = index;
        published.event = stored;
        // held still belongs to the pending event the tracker has just stored, because step 3 has
        // not yet moved the new peak into it; this is why publishing comes before step 3.
        published.spectrum = held;
        published.spectrum.eventIndex = (std::int64_t) index;

        // If held was taken for a different event, the spectrum is still sent but flagged invalid.
        if (heldStart != stored.start)
            published.spectrum.valid = false;

        writeSlot (published);
        count = (std::uint64_t) tracker.storedCount;
        publishHeader();
    }

    // 3. The pending event takes over the peak of the event that just ended,
    //    or the deeper of the two when events merged into it.
    if (tracker.pendingValid)
    {
        const auto start = tracker.pending.start;
        const auto end = tracker.pending.end;

        // A new pending start means the tracker moved the just-closed event into pending; peak
        // still holds that event's deepest frame because step 4 clears it only afterwards.
        if (start != heldStart)
        {
            held = peak;
            heldLevel = peakLevel;
        }
        else if (end != heldEnd && peakLevel > heldLevel)
        {
            // Same start with a new end means a later event merged into pending, so the deeper of
            // the two spectra is kept.
            held = peak;
            heldLevel = peakLevel;
        }

        heldStart = start;
        heldEnd = end;
    }

    // 4. No open event: nothing to keep a peak for.
    if (! tracker.active)
    {
        peak.clear();
        peakLevel = -1.0f;
        peakStart = -1.0;
    }
}

//==============================================================================
void EventFeed::publishHeader() noexcept
{
    std::uint32_t words[4];
    const std::uint64_t values[2] { epoch, count };
    std::memcpy (words, values, sizeof (words));

    // The first increment makes the counter odd so readers reject a half-written header; the
    // second makes it even again and different from before.
    headerSeq.fetch_add (1);

    for (size_t i = 0; i < header.size(); ++i)
        header[i].store (words[i]);

    headerSeq.fetch_add (1);
}

void EventFeed::writeSlot (const PublishedEvent& event) noexcept
{
    std::uint32_t words[payloadWords];
    // The event is split into 32-bit words so each can be stored atomically; the static_assert on
    // PublishedEvent guarantees a whole number of words.
    std::memcpy (words, &event, sizeof (words));

    // Event index k goes to slot k mod 64, so event 70 overwrites event 6.
    auto& slot = slots[(size_t) (event.index % numSlots)];
    slot.seq.fetch_add (1);

    for (int i = 0; i < payloadWords; ++i)
        slot.payload[(size_t) i].store (words[i]);

    slot.seq.fetch_add (1);
}

bool EventFeed::tryReadHeader (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept
{
    const auto before = headerSeq.load();

    // Zero means nothing was ever published; an odd value means the writer is in the middle of an
    // update.
    if (before == 0 || (before & 1u) != 0)
        return false;

    std::uint32_t words[4];

    for (size_t i = 0; i < header.size(); ++i)
        words[i] = header[i].load();

    // A changed counter means the writer touched the header during the copy, so the words may mix
    // two versions.
    if (headerSeq.load() != before)
        return false;

    std::uint64_t values[2];
    std::memcpy (values, words, sizeof (values));
    epochOut = values[0];
    countOut = values[1];
    return true;
}

bool EventFeed::tryReadSlot (int slotIndex, PublishedEvent& out) const noexcept
{
    const auto& slot = slots[(size_t) slotIndex];
    const auto before = slot.seq.load();

    if (before == 0 || (before & 1u) != 0)
        return false;

    std::uint32_t words[payloadWords];

    for (int i = 0; i < payloadWords; ++i)
        words[i] = slot.payload[(size_t) i].load();

    if (slot.seq.load() != before)
        return false;

    std::memcpy (&out, words, sizeof (words));
    return true;
}

bool EventFeed::readHeaderWithRetries (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept
{
    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
        if (tryReadHeader (epochOut, countOut))
            return true;

    return false;
}

bool EventFeed::readHeader (std::uint64_t& epochOut, std::uint64_t& countOut) const noexcept
{
    return readHeaderWithRetries (epochOut, countOut);
}

bool EventFeed::readEvent (std::uint64_t wantedEpoch, std::uint64_t wantedIndex, PublishedEvent& out) const noexcept
{
    // Only the newest 64 events of the current epoch still own their slot.
    const auto inWindow = [wantedEpoch, wantedIndex] (std::uint64_t headerEpoch, std::uint64_t headerCount)
    {
        // Example: with count 100, index 36 is in the window (100 - 36 = 64) but index 35 is not,
        // because its slot now holds event 99.
        return headerEpoch == wantedEpoch
            && wantedIndex < headerCount
            && headerCount - wantedIndex <= (std::uint64_t) numSlots;
    };

    std::uint64_t headerEpoch = 0, headerCount = 0;

    if (! readHeaderWithRetries (headerEpoch, headerCount) || ! inWindow (headerEpoch, headerCount))
        return false;

    PublishedEvent copy;
    bool gotSlot = false;

    for (int attempt = 0; attempt < maxReadAttempts && ! gotSlot; ++attempt)
        gotSlot = tryReadSlot ((int) (wantedIndex % numSlots), copy);

    // The slot may hold another event that shares its position, so its own epoch and index must
    // match the ones asked for.
    if (! gotSlot || copy.epoch != wantedEpoch || copy.index != wantedIndex)
        return false;

    // The slot may have been reused while it was copied: check the window again.
    if (! readHeaderWithRetries (headerEpoch, headerCount) || ! inWindow (headerEpoch, headerCount))
        return false;

    out = copy;
    return true;
}
} // namespace wendrel::engine
