// Real state blobs saved by this code, kept so that every later version must
// still read them. Regenerate (only when the format changes on purpose) with
//   wendrel_processor_tests --gtest_also_run_disabled_tests --gtest_filter='StateFixtures.DISABLED_Regenerate'
#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace wendrel::test;
using wendrel::WendrelAudioProcessor;

// Loads a fixture's bytes from the fixture directory. A missing or unreadable file records a
// non-fatal failure that names its path and returns an empty block, so the test goes on and its
// later checks fail too.
juce::MemoryBlock readFixture (const char* name)
{
    juce::MemoryBlock block;
    const auto file = fixtureDir().getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

// A state from before version 2: no "stateVersion" attribute and no other slot.
const char* preVersionTwoText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WENDREL refCalDb=\"1.5\" abLive=\"A\"><PARAMETERS>"
    "<PARAM id=\"amount\" value=\"80.0\"/><PARAM id=\"range\" value=\"12.0\"/>"
    "<PARAM id=\"speed\" value=\"-50.0\"/><PARAM id=\"attackTrim\" value=\"50.0\"/>"
    "</PARAMETERS></WENDREL>";

// Selects slot B as live before tweaking, so the tweaked values and the calibration land in B
// while A keeps its defaults. The b-live test checks this by switching back to A and finding
// amount 100 and bandLo 4500.
void makeBLive (WendrelAudioProcessor& p)
{
    p.selectLiveSlot (false);
    applyTweaks (p);
    p.refCalDb = -2.75f;
}

TEST (StateFixtures, DISABLED_Regenerate)
{
    ASSERT_TRUE (fixtureDir().createDirectory());
    const auto write = [] (const char* name, const juce::MemoryBlock& block)
    { ASSERT_TRUE (fixtureDir().getChildFile (name).replaceWithData (block.getData(), block.getSize())); };

    WendrelAudioProcessor fresh;
    write ("state-v2-default.bin", save (fresh));

    WendrelAudioProcessor bLive;
    makeBLive (bLive);
    write ("state-v2-b-live.bin", save (bLive));

    // The legacy fixture is what the current code saves after reading the pre-version-2 text, so
    // the file pins how such a state is written back (with stateVersion="1", as the legacy test
    // checks).
    WendrelAudioProcessor legacy;
    load (legacy, frame (preVersionTwoText));
    write ("state-v1-legacy.bin", save (legacy));
}

TEST (StateFixtures, DefaultStateLoadsAndSavesTheSameBytes)
{
    const auto blob = readFixture ("state-v2-default.bin");
    WendrelAudioProcessor p;
    // Both slots are moved off the defaults before loading, so the checks below pass only if the
    // load overwrites every value rather than leaving it untouched.
    applyTweaks (p);
    p.copyLiveSlotToOther();
    load (p, blob);
    EXPECT_FLOAT_EQ (getReal (p, "amount"), 100.0f);
    EXPECT_FLOAT_EQ (getReal (p, "bandHi"), 10000.0f);
    EXPECT_FLOAT_EQ (getReal (p, "style"), 2.0f);
    EXPECT_TRUE (p.liveSlotIsA.load());
    EXPECT_FALSE (p.legacyState.load());
    // Saving straight after loading must reproduce the fixture byte for byte.
    EXPECT_EQ (save (p), blob);
}

TEST (StateFixtures, BLiveStateRestoresBothSlotsAndTheCalibration)
{
    const auto blob = readFixture ("state-v2-b-live.bin");
    WendrelAudioProcessor p;
    load (p, blob);
    EXPECT_FALSE (p.liveSlotIsA.load());
    EXPECT_FLOAT_EQ (p.refCalDb.load(), -2.75f);
    for (const auto& [id, value] : tweakedValues())
        EXPECT_NEAR (getReal (p, id.c_str()), value, 1.0e-3f) << id;

    EXPECT_EQ (save (p), blob);

    p.selectLiveSlot (true);
    EXPECT_FLOAT_EQ (getReal (p, "amount"), 100.0f);
    EXPECT_FLOAT_EQ (getReal (p, "bandLo"), 4500.0f);
    EXPECT_FLOAT_EQ (getReal (p, "latencyMode"), 0.0f);
}

TEST (StateFixtures, LegacyStateKeepsItsVersionAndValues)
{
    const auto blob = readFixture ("state-v1-legacy.bin");
    // Skips the 8-byte header (magic and length, as frame writes them) and the trailing zero byte.
    // A 100-byte blob gives 91 bytes of text.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                              static_cast<int> (blob.getSize()) - 9);
    EXPECT_TRUE (text.contains ("<WENDREL stateVersion=\"1\" refCalDb=\"1.5\" abLive=\"A\">")) << text;

    WendrelAudioProcessor p;
    load (p, blob);
    // The legacy flag is restored from stateVersion="1", and saving keeps that attribute.
    EXPECT_TRUE (p.legacyState.load());
    EXPECT_FLOAT_EQ (p.refCalDb.load(), 1.5f);
    EXPECT_FLOAT_EQ (getReal (p, "amount"), 80.0f);
    EXPECT_FLOAT_EQ (getReal (p, "range"), 12.0f);
    EXPECT_FLOAT_EQ (getReal (p, "speed"), -50.0f);
    EXPECT_FLOAT_EQ (getReal (p, "attackTrim"), 50.0f);
    EXPECT_FLOAT_EQ (getReal (p, "bandLo"), 4500.0f); // absent from the old state: default
    EXPECT_EQ (save (p), blob);
}
} // namespace
