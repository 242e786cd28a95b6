// The factory table applied to a real processor, as the host sees it.
#include "editor/FactoryPresets.h"
#include "processor/WendrelAudioProcessor.h"
#include "tests/toolkit/HostRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using wendrel::ui::factoryPresets;

// The fourteen parameter IDs in the order a factory preset writes them: the ten stored in each
// row, then the four it resets (thresholdMode, thresholdOffset, attackTrim, releaseTrim); the host
// recorder's summary must list them in exactly this order.
const char* const setOrder[] { "amount", "range", "bandLo", "bandHi", "style", "speed", "sensitivity",
                               "latencyMode", "stereoMode", "channelLink", "thresholdMode",
                               "thresholdOffset", "attackTrim", "releaseTrim" };

// Builds the summary a host should see after `times` preset applications, with one begin/set/end
// triple per ID; for example, times = 1 gives fourteen triples starting "b:amount s:amount
// e:amount b:range ...", and times = 2 repeats that run, giving 28 triples.
std::string expectedSummary (int times)
{
    std::string out;
    for (int t = 0; t < times; ++t)
        for (auto* id : setOrder)
            out += std::string (out.empty() ? "" : " ") + "b:" + id + " s:" + id + " e:" + id;
    return out;
}

// Reads the parameter's plain value; the pointer from getParameter is dereferenced directly, so
// the ID must name a parameter in the processor's layout.
float plain (wendrel::WendrelAudioProcessor& p, const char* id)
{
    return feeltest::plainOf (*p.apvts.getParameter (id));
}

// Moves every parameter away from its default, so resets and untouched values show.
void disturb (wendrel::WendrelAudioProcessor& p)
{
    // Moves every parameter off its default so the results can be told apart: the four reset
    // parameters must come back to 0, the four a preset never touches must keep -30, 3.5, 2 and 1,
    // and the row values must overwrite style, latency, stereo and link.
    const std::pair<const char*, float> values[] {
        { "thresholdMode", 1.0f }, { "thresholdOffset", 4.0f }, { "attackTrim", 30.0f },
        { "releaseTrim", -30.0f }, { "absThreshold", -30.0f }, { "output", 3.5f },
        { "listen", 2.0f }, { "bypass", 1.0f }, { "stereoMode", 1.0f }, { "channelLink", 40.0f },
        { "latencyMode", 1.0f }, { "style", 1.0f },
    };
    // This runs before any HostRecorder is attached, so these writes never show up in a recorded
    // summary.
    for (auto& [id, v] : values)
        feeltest::setPlain (*p.apvts.getParameter (id), v);
}

// Mirrors the product's row fields; style, latencyMode and stereoMode are choice indices, held as
// int and cast to float when compared with plain values.
struct Row
{
    const char* name;
    const char* category;
    float amount, range, bandLo, bandHi;
    int style;
    float speed, sensitivity;
    int latencyMode, stereoMode;
    float channelLink;
};

// Written out again here, independently of the table in the product.
const Row expected[] {
    { "Close Pop Lead", "Female Vocal", 100, 7, 5200, 11500, 2, 0, 50, 0, 0, 100 },
    { "Bright Condenser", "Female Vocal", 110, 9, 4800, 12500, 2, 10, 55, 0, 0, 100 },
    { "Airy Ballad", "Female Vocal", 85, 5, 5500, 11000, 2, -10, 45, 0, 0, 100 },
    { "Soprano Belt", "Female Vocal", 105, 8, 6000, 13000, 2, 5, 55, 0, 0, 100 },
    { "Whisper Track", "Female Vocal", 70, 4, 5000, 12000, 0, -15, 40, 0, 0, 100 },
    { "Dark Male VO", "Male Vocal", 100, 7, 3200, 7500, 2, 0, 55, 0, 0, 100 },
    { "Baritone Crooner", "Male Vocal", 90, 6, 3000, 7000, 2, -10, 50, 0, 0, 100 },
    { "Rock Lead", "Male Vocal", 105, 8, 3800, 9000, 2, 10, 55, 0, 0, 100 },
    { "Tenor Pop", "Male Vocal", 100, 7, 4200, 9500, 2, 0, 50, 0, 0, 100 },
    { "Fast Rap", "Spoken & Rap", 105, 8, 4500, 10500, 2, 20, 55, 0, 0, 100 },
    { "Podcast Spoken", "Spoken & Rap", 95, 6, 4000, 9000, 2, 0, 50, 0, 0, 100 },
    { "Broadcast VO", "Spoken & Rap", 100, 7, 3600, 8500, 2, 5, 55, 0, 0, 100 },
    { "Audiobook Soft", "Spoken & Rap", 85, 5, 4200, 9500, 2, -10, 45, 0, 0, 100 },
    { "BV Blend", "Stacks", 100, 8, 5000, 12000, 0, 0, 50, 0, 0, 100 },
    { "Wide Stack Sides", "Stacks", 100, 8, 5500, 12500, 0, 0, 50, 0, 2, 60 },
    { "Duet Unlinked", "Stacks", 100, 7, 4500, 10500, 2, 0, 50, 0, 0, 20 },
    { "Hi-Hat Tamer", "Cymbals & Strings", 100, 9, 6500, 14000, 2, 25, 60, 0, 0, 100 },
    { "Cymbal Wash", "Cymbals & Strings", 90, 6, 7000, 16000, 0, 10, 45, 0, 0, 100 },
    { "Acoustic Sparkle", "Cymbals & Strings", 85, 5, 5500, 12000, 0, 0, 45, 0, 0, 100 },
    { "Vocal Bus Glue", "Bus & Live", 90, 5, 4500, 11000, 0, -5, 45, 0, 0, 100 },
    { "Full Mix De-Harsh", "Bus & Live", 80, 4, 5000, 9500, 0, -10, 40, 0, 0, 100 },
    { "Streaming Sheen", "Bus & Live", 85, 4, 6000, 12000, 0, 0, 45, 0, 0, 100 },
    { "Live Stage Vocal", "Bus & Live", 100, 8, 4200, 9500, 1, 10, 55, 1, 0, 100 },
    { "Tracking Monitor", "Bus & Live", 90, 6, 4500, 10000, 0, 0, 50, 1, 0, 100 },
};

TEST (FactoryPresets, TableMatchesRowForRow)
{
    // The size check is an ASSERT so that a short table stops the test before the loop indexes
    // past either array.
    ASSERT_EQ (std::size (expected), factoryPresets.size());
    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& row = factoryPresets[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (e.name, row.name);
        EXPECT_STREQ (e.category, row.category);
        // Descriptions are only required to exist, except the one for row 22 checked below.
        EXPECT_NE (nullptr, row.description);
        EXPECT_EQ (e.amount, row.amount);
        EXPECT_EQ (e.range, row.range);
        EXPECT_EQ (e.bandLo, row.bandLo);
        EXPECT_EQ (e.bandHi, row.bandHi);
        EXPECT_EQ (e.style, row.style);
        EXPECT_EQ (e.speed, row.speed);
        EXPECT_EQ (e.sensitivity, row.sensitivity);
        EXPECT_EQ (e.latencyMode, row.latencyMode);
        EXPECT_EQ (e.stereoMode, row.stereoMode);
        EXPECT_EQ (e.channelLink, row.channelLink);
    }
    // Row 22, "Live Stage Vocal", is the only row in the table with style 1, and it also uses
    // latencyMode 1.
    EXPECT_STREQ ("zero latency; Split runs honest", factoryPresets[22].description);
}

TEST (FactoryPresets, EveryRowSetsTenValuesResetsFourAsFourteenGestures)
{
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        // A fresh processor for each row keeps an earlier preset's values from hiding a value that
        // failed to apply.
        wendrel::WendrelAudioProcessor processor;
        disturb (processor);
        // The recorder is attached after disturb, so it sees only the preset's own gestures.
        feeltest::HostRecorder host (processor);

        wendrel::ui::applyFactoryPreset (processor.apvts, i);

        // Every one of the fourteen parameters gets a full gesture, even when the preset value
        // equals the current one.
        EXPECT_EQ (expectedSummary (1), host.summary());
        EXPECT_TRUE (host.wellFormed());
        EXPECT_FLOAT_EQ (e.amount, plain (processor, "amount"));
        EXPECT_FLOAT_EQ (e.range, plain (processor, "range"));
        EXPECT_FLOAT_EQ (e.bandLo, plain (processor, "bandLo"));
        EXPECT_FLOAT_EQ (e.bandHi, plain (processor, "bandHi"));
        EXPECT_FLOAT_EQ ((float) e.style, plain (processor, "style"));
        EXPECT_FLOAT_EQ (e.speed, plain (processor, "speed"));
        EXPECT_FLOAT_EQ (e.sensitivity, plain (processor, "sensitivity"));
        EXPECT_FLOAT_EQ ((float) e.latencyMode, plain (processor, "latencyMode"));
        EXPECT_FLOAT_EQ ((float) e.stereoMode, plain (processor, "stereoMode"));
        EXPECT_FLOAT_EQ (e.channelLink, plain (processor, "channelLink"));
        // The four reset parameters read 0 after every preset, even though disturb left them at 1,
        // 4, 30 and -30.
        EXPECT_FLOAT_EQ (0.0f, plain (processor, "thresholdMode"));
        EXPECT_FLOAT_EQ (0.0f, plain (processor, "thresholdOffset"));
        EXPECT_FLOAT_EQ (0.0f, plain (processor, "attackTrim"));
        EXPECT_FLOAT_EQ (0.0f, plain (processor, "releaseTrim"));
        // Never touched by a factory preset.
        EXPECT_FLOAT_EQ (-30.0f, plain (processor, "absThreshold"));
        EXPECT_FLOAT_EQ (3.5f, plain (processor, "output"));
        EXPECT_FLOAT_EQ (2.0f, plain (processor, "listen"));
        EXPECT_FLOAT_EQ (1.0f, plain (processor, "bypass"));
        // Every recorded event's ID must be one of the fourteen, so a preset that wrote any other
        // parameter fails with that ID printed.
        for (const auto& ev : host.events)
            EXPECT_TRUE (std::set<juce::String> (std::begin (setOrder), std::end (setOrder)).count (ev.id) == 1) << ev.id;
    }
}

// Spot-checks two rows by their numbers: row 22 gives style 1, latency 1, speed 10 and sensitivity
// 55; row 14 gives stereoMode 2 and link 60.
TEST (FactoryPresets, LiveStageVocalAndWideStackSides)
{
    wendrel::WendrelAudioProcessor processor;
    disturb (processor);
    wendrel::ui::applyFactoryPreset (processor.apvts, 22);
    EXPECT_EQ (1.0f, plain (processor, "style"));       // Split
    EXPECT_EQ (1.0f, plain (processor, "latencyMode")); // Live
    EXPECT_EQ (10.0f, plain (processor, "speed"));
    EXPECT_EQ (55.0f, plain (processor, "sensitivity"));

    // Row 14 is applied on top of row 22 without a fresh processor, so these values must come from
    // row 14 alone.
    wendrel::ui::applyFactoryPreset (processor.apvts, 14);
    EXPECT_EQ (2.0f, plain (processor, "stereoMode")); // Sides
    EXPECT_EQ (60.0f, plain (processor, "channelLink"));
}

// Row 3 applied twice is not collapsed into one application: the unchanged values are sent again,
// giving 2 × 14 = 28 begins and 28 ends.
TEST (FactoryPresets, SamePresetTwiceIsTwentyEightGestures)
{
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder host (processor);
    wendrel::ui::applyFactoryPreset (processor.apvts, 3);
    wendrel::ui::applyFactoryPreset (processor.apvts, 3);
    EXPECT_EQ (expectedSummary (2), host.summary());
    EXPECT_EQ (28, host.count (feeltest::HostEvent::begin));
    EXPECT_EQ (28, host.count (feeltest::HostEvent::end));
}

// Tries -1, 24 (one past the last of the 24 rows) and 1000; none of them may record any host
// event.
TEST (FactoryPresets, IndexOutsideTheTableDoesNothing)
{
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder host (processor);
    for (int index : { -1, 24, 1000 })
        wendrel::ui::applyFactoryPreset (processor.apvts, index);
    EXPECT_TRUE (host.events.empty());
}
} // namespace
