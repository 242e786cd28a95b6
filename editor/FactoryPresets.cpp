/*
 * Holds the 24 built-in preset rows and writes one of them into the parameter tree.
 * applyFactoryPreset pairs each of the row's ten columns with its parameter ID and adds four
 * parameters that every preset resets to zero. For each pair it looks the parameter up, snaps the
 * plain value into that parameter's legal range, converts it to the 0..1 form the host sees and
 * sets it inside its own begin and end gesture. Parameters the tree does not have are skipped, so
 * the rest still apply.
 */
#include "editor/FactoryPresets.h"

#include "processor/ParameterIds.h"

#include <utility>

namespace wendrel::ui
{
// clang-format off
const std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Close Pop Lead",    "Female Vocal",      "close condenser, modern pop chain",  100.0f, 7.0f, 5200.0f, 11500.0f, 2,   0.0f, 50.0f, 0, 0, 100.0f },
    { "Bright Condenser",  "Female Vocal",      "airy capsule that spits at 8k",      110.0f, 9.0f, 4800.0f, 12500.0f, 2,  10.0f, 55.0f, 0, 0, 100.0f },
    { "Airy Ballad",       "Female Vocal",      "keeps the air, touches the esses",    85.0f, 5.0f, 5500.0f, 11000.0f, 2, -10.0f, 45.0f, 0, 0, 100.0f },
    { "Soprano Belt",      "Female Vocal",      "high tessitura, hot top octave",     105.0f, 8.0f, 6000.0f, 13000.0f, 2,   5.0f, 55.0f, 0, 0, 100.0f },
    { "Whisper Track",     "Female Vocal",      "whisper is mostly sibilance; easy",   70.0f, 4.0f, 5000.0f, 12000.0f, 0, -15.0f, 40.0f, 0, 0, 100.0f },
    { "Dark Male VO",      "Male Vocal",        "low voice, esses sit low too",       100.0f, 7.0f, 3200.0f,  7500.0f, 2,   0.0f, 55.0f, 0, 0, 100.0f },
    { "Baritone Crooner",  "Male Vocal",        "ribbon-warm, only the edges",         90.0f, 6.0f, 3000.0f,  7000.0f, 2, -10.0f, 50.0f, 0, 0, 100.0f },
    { "Rock Lead",         "Male Vocal",        "driven chain sharpens every S",      105.0f, 8.0f, 3800.0f,  9000.0f, 2,  10.0f, 55.0f, 0, 0, 100.0f },
    { "Tenor Pop",         "Male Vocal",        "bright male lead, pop top end",      100.0f, 7.0f, 4200.0f,  9500.0f, 2,   0.0f, 50.0f, 0, 0, 100.0f },
    { "Fast Rap",          "Spoken & Rap",      "dense flow, quick close events",     105.0f, 8.0f, 4500.0f, 10500.0f, 2,  20.0f, 55.0f, 0, 0, 100.0f },
    { "Podcast Spoken",    "Spoken & Rap",      "conversational mic, mid distance",    95.0f, 6.0f, 4000.0f,  9000.0f, 2,   0.0f, 50.0f, 0, 0, 100.0f },
    { "Broadcast VO",      "Spoken & Rap",      "proximity chain, compressed hard",   100.0f, 7.0f, 3600.0f,  8500.0f, 2,   5.0f, 55.0f, 0, 0, 100.0f },
    { "Audiobook Soft",    "Spoken & Rap",      "intimate level, gentle hand",         85.0f, 5.0f, 4200.0f,  9500.0f, 2, -10.0f, 45.0f, 0, 0, 100.0f },
    { "BV Blend",          "Stacks",            "stacked backers, tilt not surgery",  100.0f, 8.0f, 5000.0f, 12000.0f, 0,   0.0f, 50.0f, 0, 0, 100.0f },
    { "Wide Stack Sides",  "Stacks",            "sizzle lives in the sides only",     100.0f, 8.0f, 5500.0f, 12500.0f, 0,   0.0f, 50.0f, 0, 2,  60.0f },
    { "Duet Unlinked",     "Stacks",            "two voices L/R, each rides alone",   100.0f, 7.0f, 4500.0f, 10500.0f, 2,   0.0f, 50.0f, 0, 0,  20.0f },
    { "Hi-Hat Tamer",      "Cymbals & Strings", "per-hit bite control",               100.0f, 9.0f, 6500.0f, 14000.0f, 2,  25.0f, 60.0f, 0, 0, 100.0f },
    { "Cymbal Wash",       "Cymbals & Strings", "overheads, ease the wash",            90.0f, 6.0f, 7000.0f, 16000.0f, 0,  10.0f, 45.0f, 0, 0, 100.0f },
    { "Acoustic Sparkle",  "Cymbals & Strings", "steel-string zing, kept alive",       85.0f, 5.0f, 5500.0f, 12000.0f, 0,   0.0f, 45.0f, 0, 0, 100.0f },
    { "Vocal Bus Glue",    "Bus & Live",        "gentle catch-all after the blend",    90.0f, 5.0f, 4500.0f, 11000.0f, 0,  -5.0f, 45.0f, 0, 0, 100.0f },
    { "Full Mix De-Harsh", "Bus & Live",        "master-bus harshness, feather it",    80.0f, 4.0f, 5000.0f,  9500.0f, 0, -10.0f, 40.0f, 0, 0, 100.0f },
    { "Streaming Sheen",   "Bus & Live",        "post-limiter top-end sheen",          85.0f, 4.0f, 6000.0f, 12000.0f, 0,   0.0f, 45.0f, 0, 0, 100.0f },
    { "Live Stage Vocal",  "Bus & Live",        "zero latency; Split runs honest",    100.0f, 8.0f, 4200.0f,  9500.0f, 1,  10.0f, 55.0f, 1, 0, 100.0f },
    { "Tracking Monitor",  "Bus & Live",        "cue-mix safety while cutting",        90.0f, 6.0f, 4500.0f, 10000.0f, 0,   0.0f, 50.0f, 1, 0, 100.0f },
} };
// clang-format on

void applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, int index)
{
    // Menu item IDs are index + 1, so a caller converting an ID of 0 would pass -1; that and any
    // index from 24 up return here with nothing changed.
    if (index < 0 || index >= numFactoryPresets)
        return;

    namespace ids = wendrel::params::ids;
    // The cast is safe only because the range check above already rejected negative indices.
    const auto& row = factoryPresets[(size_t) index];
    // Plain values in parameter units; choice columns go in as their index as a float. For
    // example, row 0 sets amount 100, range 7, band 5200 to 11500 Hz, style 2, speed 0,
    // sensitivity 50, latency 0, stereo 0 and link 100.
    const std::pair<const char*, float> values[] {
        { ids::amount, row.amount },
        { ids::range, row.range },
        { ids::bandLo, row.bandLo },
        { ids::bandHi, row.bandHi },
        { ids::style, (float) row.style },
        { ids::speed, row.speed },
        { ids::sensitivity, row.sensitivity },
        { ids::latencyMode, (float) row.latencyMode },
        { ids::stereoMode, (float) row.stereoMode },
        { ids::channelLink, row.channelLink },
        { ids::thresholdMode, 0.0f },
        { ids::thresholdOffset, 0.0f },
        { ids::attackTrim, 0.0f },
        { ids::releaseTrim, 0.0f },
    };

    // One gesture per parameter, so a host's automation lanes each get a clean edit.
    for (const auto& [id, plain] : values)
    {
        // Look-up by ID each time; a missing parameter returns null and only that entry is
        // skipped.
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            continue;

        // snapToLegalValue clamps a value outside the parameter's range to its nearer end before
        // conversion, so a table value past a limit lands on that limit rather than outside 0..1.
        const auto& range = parameter->getNormalisableRange();
        parameter->beginChangeGesture();
        // setValueNotifyingHost takes the normalised value. For a choice with three options the
        // range is 0 to 2, so style 2 becomes 1.0 and style 1 becomes 0.5.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
        parameter->endChangeGesture();
    }
}
} // namespace wendrel::ui
