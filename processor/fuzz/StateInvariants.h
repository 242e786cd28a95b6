#pragma once

#include "engine/LearnAnalysis.h"
#include "processor/WendrelAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wendrel::fuzz
{
// Loads any bytes as a state and checks what must hold afterwards: every
// parameter finite and in range, a calibration within LEARN's range, and a state that saves,
// loads and saves again to the same bytes. Used by the fuzzer and by the unit
// test that replays the inputs it once failed on.
inline bool loadKeepsStateSound (WendrelAudioProcessor& p, const void* data, int size)
{
    p.setStateInformation (data, size);

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto raw = p.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! (std::isfinite (raw) && raw >= range.start && raw <= range.end))
            return false;
    }
    const auto calibration = p.refCalDb.load();
    if (! (std::isfinite (calibration) && std::abs (calibration) <= engine::learnRefCalLimitDb))
        return false;

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    p.getStateInformation (second);
    if (first != second)
        return false;

    // A switch to the other slot and back returns the same values.
    std::vector<float> before, after;
    for (auto* param : p.getParameters())
        before.push_back (param->getValue());
    p.selectLiveSlot (! p.liveSlotIsA.load());
    p.selectLiveSlot (! p.liveSlotIsA.load());
    for (auto* param : p.getParameters())
        after.push_back (param->getValue());
    return before == after;
}
} // namespace wendrel::fuzz
