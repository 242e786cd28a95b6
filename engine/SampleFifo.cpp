/*
 * Moves float samples through a ring buffer indexed by a juce::AbstractFifo. Both push and pop
 * work the same way: they ask the fifo for up to two contiguous regions (the second one starts at
 * index 0 after a wrap-around), copy into or out of storage, and then commit the total. That way
 * the other thread sees the position move only after the data is in place.
 */
#include "engine/SampleFifo.h"

#include <algorithm>
#include <cstring>

namespace wendrel::engine
{
SampleFifo::SampleFifo()
    : fifo (capacity),
      storage (static_cast<size_t> (capacity), 0.0f)
{
}

int SampleFifo::push (const float* data, int numSamples) noexcept
{
    if (data == nullptr || numSamples <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // size1 + size2 can be smaller than numSamples when the ring is nearly full; the part of data
    // that did not fit is never copied.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 > 0)
        std::memcpy (storage.data() + start1, data, static_cast<size_t> (size1) * sizeof (float));
    if (size2 > 0)
        std::memcpy (storage.data() + start2, data + size1, static_cast<size_t> (size2) * sizeof (float));

    fifo.finishedWrite (size1 + size2);
    return size1 + size2;
}

int SampleFifo::pop (float* destination, int maxSamples) noexcept
{
    if (destination == nullptr || maxSamples <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (maxSamples, start1, size1, start2, size2);

    if (size1 > 0)
        std::memcpy (destination, storage.data() + start1, static_cast<size_t> (size1) * sizeof (float));
    if (size2 > 0)
        std::memcpy (destination + size1, storage.data() + start2, static_cast<size_t> (size2) * sizeof (float));

    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}
} // namespace wendrel::engine
