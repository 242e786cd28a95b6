// libFuzzer target: hands setStateInformation arbitrary bytes. Beyond not
// crashing, hanging or leaking, every load must leave a state that saves, loads
// and saves again to the same bytes, with every parameter finite and in range.
#include "processor/WendrelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    wendrel::WendrelAudioProcessor processor;
};

Harness& harness()
{
    static auto* h = new Harness(); // never destroyed: the fuzzer exits without unwinding
    return *h;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = harness().processor;
    p.setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, 1u << 24)));

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto raw = p.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        check (std::isfinite (raw) && raw >= range.start && raw <= range.end);
    }
    check (std::isfinite (p.refCalDb.load()));

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    p.getStateInformation (second);
    check (first == second);

    // Both slots must survive a switch and come back.
    p.selectLiveSlot (! p.liveSlotIsA.load());
    p.selectLiveSlot (! p.liveSlotIsA.load());
    return 0;
}
