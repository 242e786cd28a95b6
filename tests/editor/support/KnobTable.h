#pragma once

// The ten knobs of the product and how each one is configured, written out here
// independently of the code that builds them.
#include "toolkit/FeelSpec.h"

#include <array>

namespace widgettest
{
struct KnobConfig
{
    const char* label;
    const char* id;
    double step, fineStep, snapInterval, detentTolerance;
    double doubleClickValue;
    bool compact;
    const char* unit;
};

inline const std::array<KnobConfig, 10> knobTable { {
    { "AMOUNT", "amount", 5, 1, 0, 0, 100, false, "%" },
    { "RANGE", "range", 0.5, 0.1, 1, 0.35, 6, false, "dB" },
    { "SPEED", "speed", 5, 1, 0, 0, 0, false, "%" },
    { "OUTPUT", "output", 0.5, 0.1, 1, 0.35, 0, false, "dB" },
    { "OFFSET", "thresholdOffset", 0.5, 0.1, 1, 0.35, 0, true, "dB" },
    { "ABS THR", "absThreshold", 1, 0.1, 1, 0.35, -30, true, "dBFS" },
    { "LINK", "channelLink", 5, 1, 0, 0, 100, true, "%" },
    { "ATTACK", "attackTrim", 5, 1, 0, 0, 0, true, "%" },
    { "RELEASE", "releaseTrim", 5, 1, 0, 0, 0, true, "%" },
    { "SENSE", "sensitivity", 5, 1, 0, 0, 50, true, "%" },
} };

// The Grid feel every knob uses; the double-click value is left at the feel's
// default so the knob has to put its own in.
inline drovel3::ui::FeelSpec feelOf (const KnobConfig& k)
{
    drovel3::ui::FeelSpec f;
    f.mode = drovel3::ui::FeelSpec::Grid;
    f.step = k.step;
    f.fineStep = k.fineStep;
    f.origin = 0.0;
    f.dragFine = 0.1;
    f.snapInterval = k.snapInterval;
    f.snapTolerance = 0.15;
    f.detent = 0.0;
    f.detentTolerance = k.detentTolerance;
    f.doubleClickResets = true;
    return f;
}

inline const KnobConfig& knobConfig (const char* label)
{
    for (const auto& k : knobTable)
        if (juce::String (k.label) == label)
            return k;
    return knobTable[0];
}
} // namespace widgettest
