// libFuzzer target: hands setStateInformation arbitrary bytes. Beyond not
// crashing, hanging or leaking, every load must leave a sound state.
#include "processor/fuzz/StateInvariants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    wendrel::WendrelAudioProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* harness = new Harness(); // never destroyed: the fuzzer exits without unwinding
    if (! wendrel::fuzz::loadKeepsStateSound (harness->processor, data, static_cast<int> (std::min<std::size_t> (size, 1u << 24))))
        std::abort();
    return 0;
}
