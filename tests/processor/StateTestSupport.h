/*
 * Helpers that reach a processor through its parameter tree and its state calls. setReal and
 * getReal work in real parameter units and convert to the host's 0-to-1 range where needed, save
 * and load wrap getStateInformation and setStateInformation, and frame builds a binary-XML blob
 * from plain text. tweakedValues and applyTweaks give one fixed set of non-default values that the
 * state tests write and then look for after loading.
 */
#pragma once

#include "processor/WendrelAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>

namespace wendrel::test
{
// The path comes from the WENDREL_STATE_FIXTURE_DIR macro, which must be defined when this header
// is compiled.
inline juce::File fixtureDir() { return juce::File (WENDREL_STATE_FIXTURE_DIR); }

inline void setReal (WendrelAudioProcessor& p, const char* id, float value)
{
    // The id must name an existing parameter, since the pointer is used without a check. The real
    // value is normalised first because setValueNotifyingHost takes 0 to 1.
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline float getReal (WendrelAudioProcessor& p, const char* id)
{
    // Returns the stored value in real units, not the normalised one.
    return p.apvts.getRawParameterValue (id)->load();
}

inline std::map<std::string, float> allValues (WendrelAudioProcessor& p)
{
    std::map<std::string, float> values;
    // Only ranged parameters carry a paramID; any others are skipped.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID.toStdString()] = getReal (p, ranged->paramID.toRawUTF8());
    return values;
}

inline juce::MemoryBlock save (WendrelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (WendrelAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Frames XML text the way JUCE's binary XML does: magic, length, text, a zero byte.
inline juce::MemoryBlock frame (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto bytes = xmlText.toStdString();
    // The length excludes the trailing zero, so the block is 8 + n + 1 bytes long. Readers skip 8
    // bytes and take size − 9 for this reason.
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    // Flushes so the block holds exactly the written bytes before it is returned.
    out.flush();
    return block;
}

// The tweaked live values of the "b-live" fixture, far from every default.
inline const std::map<std::string, float>& tweakedValues()
{
    // Built once on first call; every caller shares the same map.
    static const std::map<std::string, float> values {
        { "amount", 72.5f }, { "range", 9.5f }, { "bandLo", 3200.0f }, { "bandHi", 12500.0f },
        { "style", 1.0f }, { "speed", -20.0f }, { "listen", 2.0f }, { "output", -3.5f },
        { "bypass", 1.0f }, { "thresholdMode", 1.0f }, { "thresholdOffset", 2.5f },
        { "absThreshold", -42.0f }, { "latencyMode", 1.0f }, { "stereoMode", 2.0f },
        { "channelLink", 60.0f }, { "attackTrim", 10.0f }, { "releaseTrim", -15.0f },
        { "sensitivity", 70.0f }
    };
    return values;
}

inline void applyTweaks (WendrelAudioProcessor& p)
{
    // The map is iterated in key order, so parameters are set alphabetically by id.
    for (const auto& [id, value] : tweakedValues())
        setReal (p, id.c_str(), value);
}
} // namespace wendrel::test
