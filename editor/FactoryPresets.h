#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

namespace wendrel::ui
{
// One built-in starting point. Choice columns hold the choice index.
struct FactoryPreset
{
    const char* name;        // menu item and chip text
    const char* category;    // menu section header
    const char* description; // the source it was tuned on; not shown
    float amount;            // percent
    float range;             // dB
    float bandLo;            // Hz
    float bandHi;            // Hz
    std::int32_t style;      // 0 Smooth, 1 Split, 2 Surgical
    float speed;             // percent
    float sensitivity;       // percent
    std::int32_t latencyMode; // 0 Precise, 1 Live
    std::int32_t stereoMode;  // 0 Stereo, 1 Mid Focus, 2 Sides
    float channelLink;       // percent
};

inline constexpr int numFactoryPresets = 24;

// In menu order; a preset's menu item ID is its index + 1.
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

// Sets the ten values of row index and resets the threshold mode and offset and
// both trims, each as its own host gesture. Listen, output, bypass and the
// absolute threshold stay as they are. An index outside the table does nothing.
void applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, int index);
} // namespace wendrel::ui
