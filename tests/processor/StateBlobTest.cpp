/*
 * Tests how the processor saves and restores its state blob. The blob is JUCE binary-XML framing
 * around a WENDREL root that carries version, calibration and live slot letter, the live
 * PARAMETERS, and an optional AB_OTHER slot. Most tests build a blob with frame or save, pass it
 * to load or setStateInformation, and read the result through getReal, the liveSlotIsA and
 * legacyState flags, or the bytes of a second save. The rules covered are version and letter
 * parsing, defaults for missing parameters, clamping of odd values, refusal of malformed blobs
 * with no side effect, A/B switching and its lock, and saving while another thread loads.
 */
#include "StateTestSupport.h"

#include "processor/StateBlob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using namespace wendrel::test;
using wendrel::WendrelAudioProcessor;

// Every parameter's plain default, keyed by id. Several tests also iterate it as the list of 18
// ids that a save must contain.
const std::map<std::string, float>& defaultValues()
{
    static const std::map<std::string, float> values {
        { "amount", 100.0f }, { "range", 6.0f }, { "bandLo", 4500.0f }, { "bandHi", 10000.0f },
        { "style", 2.0f }, { "speed", 0.0f }, { "listen", 0.0f }, { "output", 0.0f }, { "bypass", 0.0f },
        { "thresholdMode", 0.0f }, { "thresholdOffset", 0.0f }, { "absThreshold", -30.0f },
        { "latencyMode", 0.0f }, { "stereoMode", 0.0f }, { "channelLink", 100.0f },
        { "attackTrim", 0.0f }, { "releaseTrim", 0.0f }, { "sensitivity", 50.0f }
    };
    return values;
}

// Requires all 18 values to be present, then compares only the ids in expected, within 1e-3.
void expectValues (WendrelAudioProcessor& p, const std::map<std::string, float>& expected)
{
    const auto actual = allValues (p);
    ASSERT_EQ (actual.size(), 18u);
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1.0e-3f) << id;
}

// Skips the 8-byte header (magic and length) and drops the trailing zero byte, which leaves size -
// 9 bytes of XML text.
juce::String blobText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                   static_cast<int> (block.getSize()) - 9);
}

// A minimal PARAMETERS element that sets amount to 55, with any extra PARAM elements placed after
// it.
juce::String paramsXml (const char* extra = "")
{
    return juce::String ("<PARAMETERS><PARAM id=\"amount\" value=\"55.0\"/>") + extra + "</PARAMETERS>";
}

TEST (StateBlob, DefaultStateHasTheBinaryXmlFramingAndAttributeOrder)
{
    WendrelAudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    // "VC2!" as little-endian 0x21324356, then the text length (size - 9), then a zero byte.
    EXPECT_EQ (bytes[0], 0x56); EXPECT_EQ (bytes[1], 0x43); EXPECT_EQ (bytes[2], 0x32); EXPECT_EQ (bytes[3], 0x21);
    // The length field counts only the XML text, excluding both the header and the terminator.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = blobText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    // The whole document is written on one line.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<WENDREL stateVersion=\"2\" refCalDb=\"0.0\" abLive=\"A\"><PARAMETERS>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"amount\" value=\"100.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"absThreshold\" value=\"-30.0\"/>")) << text;
    EXPECT_FALSE (text.contains ("AB_OTHER"));
    // The first PARAM directly follows "<PARAMETERS>", whose 12 characters account for the offset.
    EXPECT_EQ (text.indexOf ("<PARAM "), text.indexOf ("<PARAMETERS>") + 12);
}

TEST (StateBlob, RoundTripRestoresEveryParameterTheCalibrationAndBothSlots)
{
    WendrelAudioProcessor original;
    original.selectLiveSlot (false); // B live; A keeps the defaults
    applyTweaks (original);
    original.refCalDb = -2.75f;

    const auto block = save (original);
    EXPECT_TRUE (blobText (block).contains ("abLive=\"B\""));
    EXPECT_TRUE (blobText (block).contains ("refCalDb=\"-2.75\""));
    EXPECT_TRUE (blobText (block).contains ("<AB_OTHER><PARAMETERS>"));

    WendrelAudioProcessor restored;
    load (restored, block);
    expectValues (restored, tweakedValues());
    EXPECT_FLOAT_EQ (restored.refCalDb.load(), -2.75f);
    EXPECT_FALSE (restored.liveSlotIsA.load());
    // A blob written by save carries version 2, so loading it leaves the legacy flag clear.
    EXPECT_FALSE (restored.legacyState.load());

    // The other slot holds A's defaults: switching to it brings them back.
    restored.selectLiveSlot (true);
    expectValues (restored, defaultValues());
    restored.selectLiveSlot (false);
    expectValues (restored, tweakedValues());

    // Saving again gives the same bytes.
    EXPECT_EQ (save (restored), block);
}

// One row of the version and slot-letter table: the attributes placed on the root, and the
// expected legacy flag and live slot.
struct ReadCase
{
    const char* name;
    juce::String rootAttributes;
    bool expectLegacy;
    bool expectA;
};

class StateReadingRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P (StateReadingRules, VersionAndSlotLetter)
{
    const auto& c = GetParam();
    WendrelAudioProcessor p;
    // Every row wraps the same PARAMETERS element (amount 55) in a root that carries only that
    // row's attributes.
    load (p, frame ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WENDREL " + c.rootAttributes + ">" + paramsXml() + "</WENDREL>"));
    EXPECT_EQ (p.legacyState.load(), c.expectLegacy);
    EXPECT_EQ (p.liveSlotIsA.load(), c.expectA);
    EXPECT_NEAR (getReal (p, "amount"), 55.0f, 1.0e-4f);

    // A legacy state saves as version 1 until a version-2 state is loaded.
    EXPECT_TRUE (blobText (save (p)).contains (c.expectLegacy ? "stateVersion=\"1\"" : "stateVersion=\"2\""));
}

// The rows show the version is read from its leading number: "  2x" and "+2" count as 2, 7 and the
// twenty-digit value are not legacy, and 1, 0, -5, a missing version or one without digits are
// legacy. Only "B" or "b" selects slot B; an empty, other or longer letter, or none at all, gives
// A.
INSTANTIATE_TEST_SUITE_P (Table, StateReadingRules, ::testing::Values (
    ReadCase { "v2", "stateVersion=\"2\" abLive=\"A\"", false, true },
    ReadCase { "v7", "stateVersion=\"7\"", false, true },
    ReadCase { "v2Spaces", "stateVersion=\"  2x\"", false, true },
    ReadCase { "v2Plus", "stateVersion=\"+2\"", false, true },
    ReadCase { "v1", "stateVersion=\"1\"", true, true },
    ReadCase { "v0", "stateVersion=\"0\"", true, true },
    ReadCase { "vNegative", "stateVersion=\"-5\"", true, true },
    ReadCase { "vHuge", "stateVersion=\"99999999999999999999\"", false, true },
    ReadCase { "vMissing", "abLive=\"B\"", true, false },
    ReadCase { "vNoDigits", "stateVersion=\"two\"", true, true },
    ReadCase { "lowerB", "stateVersion=\"2\" abLive=\"b\"", false, false },
    ReadCase { "upperB", "stateVersion=\"2\" abLive=\"B\"", false, false },
    ReadCase { "emptyLetter", "stateVersion=\"2\" abLive=\"\"", false, true },
    ReadCase { "letterC", "stateVersion=\"2\" abLive=\"C\"", false, true },
    ReadCase { "letterBB", "stateVersion=\"2\" abLive=\"BB\"", false, true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (StateBlob, LegacyFlagClearsWhenAVersionTwoStateIsLoaded)
{
    WendrelAudioProcessor p;
    load (p, frame ("<WENDREL>" + paramsXml() + "</WENDREL>"));
    ASSERT_TRUE (p.legacyState.load());
    // A version-2 root with no children still clears the flag that the earlier legacy load set.
    load (p, frame ("<WENDREL stateVersion=\"2\"/>"));
    EXPECT_FALSE (p.legacyState.load());
}

TEST (StateBlob, ParametersMissingFromAStateTakeTheirDefaultsAndAreSavedWithValues)
{
    WendrelAudioProcessor p;
    // These values set before the load are not mentioned in the blob, and must not survive it.
    setReal (p, "bandLo", 3000.0f);
    setReal (p, "range", 20.0f);
    load (p, frame ("<WENDREL stateVersion=\"2\">" + paramsXml() + "</WENDREL>"));
    EXPECT_NEAR (getReal (p, "amount"), 55.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (getReal (p, "bandLo"), 4500.0f);
    EXPECT_FLOAT_EQ (getReal (p, "range"), 6.0f);

    const auto text = blobText (save (p));
    // The default is written back into the state, so the next save lists bandLo at 4500 even
    // though the blob left it out.
    EXPECT_TRUE (text.contains ("<PARAM id=\"bandLo\" value=\"4500.0\"/>")) << text;
    for (const auto& [id, unused] : defaultValues())
        EXPECT_TRUE (text.contains ("<PARAM id=\"" + juce::String (id) + "\" value=\"")) << id << " " << text;

    // The same through a partial other slot.
    WendrelAudioProcessor q;
    setReal (q, "range", 20.0f);
    // Here amount 55 sits only in AB_OTHER. Switching to B makes it live, and range again falls
    // back to its default instead of the 20 set before the load.
    load (q, frame ("<WENDREL stateVersion=\"2\" abLive=\"A\"><AB_OTHER>" + paramsXml() + "</AB_OTHER></WENDREL>"));
    q.selectLiveSlot (false);
    EXPECT_NEAR (getReal (q, "amount"), 55.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (getReal (q, "range"), 6.0f);
    const auto textQ = blobText (save (q));
    for (const auto& [id, unused] : defaultValues())
        EXPECT_TRUE (textQ.contains ("<PARAM id=\"" + juce::String (id) + "\" value=\"")) << id << " " << textQ;
}

TEST (StateBlob, LowerCaseRootIsAccepted)
{
    WendrelAudioProcessor p;
    // The root name is matched without regard to case.
    load (p, frame ("<wendrel stateVersion=\"2\" refCalDb=\"1.5\">" + paramsXml() + "</wendrel>"));
    EXPECT_NEAR (getReal (p, "amount"), 55.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (p.refCalDb.load(), 1.5f);
}

TEST (StateBlob, RootWithoutParametersStillSetsTheRest)
{
    WendrelAudioProcessor p;
    applyTweaks (p);
    // Fills the other slot, so the clearing checked below can be seen.
    p.copyLiveSlotToOther();
    // A root with attributes only leaves the live parameters as they were. It marks the state
    // legacy because no version is given, and still applies the calibration and slot letter.
    load (p, frame ("<WENDREL refCalDb=\"-4\" abLive=\"B\"/>"));

    expectValues (p, tweakedValues());
    EXPECT_TRUE (p.legacyState.load());
    EXPECT_FLOAT_EQ (p.refCalDb.load(), -4.0f);
    EXPECT_FALSE (p.liveSlotIsA.load());
    const juce::ScopedLock lock (p.abLock);
    EXPECT_FALSE (p.otherSlot.isValid()); // cleared: the blob has no AB_OTHER
}

TEST (StateBlob, EmptyOtherSlotElementLeavesTheSlotEmpty)
{
    WendrelAudioProcessor p;
    p.copyLiveSlotToOther();
    // An empty AB_OTHER counts as no other slot and replaces the one that copyLiveSlotToOther
    // filled, so the following save leaves the element out.
    load (p, frame ("<WENDREL stateVersion=\"2\">" + paramsXml() + "<AB_OTHER/></WENDREL>"));
    {
        const juce::ScopedLock lock (p.abLock);
        EXPECT_FALSE (p.otherSlot.isValid());
    }
    EXPECT_FALSE (blobText (save (p)).contains ("AB_OTHER"));
}

TEST (StateBlob, OtherSlotMustBeAParameterState)
{
    WendrelAudioProcessor p;
    // The other slot must hold a PARAMETERS element, and anything else is dropped. Switching to B
    // then fills B from the live values, and the tree keeps its PARAMETERS type.
    load (p, frame ("<WENDREL stateVersion=\"2\">" + paramsXml() + "<AB_OTHER><SOMETHING a=\"1\"/></AB_OTHER></WENDREL>"));
    {
        const juce::ScopedLock lock (p.abLock);
        EXPECT_FALSE (p.otherSlot.isValid());
    }
    p.selectLiveSlot (false);
    EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS");
    EXPECT_TRUE (blobText (save (p)).contains ("<WENDREL stateVersion=\"2\" refCalDb=\"0.0\" abLive=\"B\"><PARAMETERS>"));
}

TEST (StateBlob, LengthFieldLargerThanTheDataReadsToTheEnd)
{
    auto block = frame ("<WENDREL stateVersion=\"2\" refCalDb=\"3.25\">" + paramsXml() + "</WENDREL>");
    // The trailing zero is removed and the length field below is set far beyond the text; the load
    // still reads the text up to the end of the data.
    block.removeSection (block.getSize() - 1, 1); // no terminating zero either
    auto* bytes = static_cast<unsigned char*> (block.getData());
    bytes[4] = 0xff; bytes[5] = 0xff; bytes[6] = 0x00; bytes[7] = 0x01; // 0x0100ffff

    WendrelAudioProcessor p;
    load (p, block);
    EXPECT_FLOAT_EQ (p.refCalDb.load(), 3.25f);
    EXPECT_NEAR (getReal (p, "amount"), 55.0f, 1.0e-4f);
}

// Blobs that must be ignored as a whole: nothing may change.
TEST (StateBlob, UnreadableBlobsChangeNothing)
{
    const auto good = frame ("<WENDREL stateVersion=\"2\" refCalDb=\"1\">" + paramsXml() + "</WENDREL>");
    // Writes the given length into bytes 4..7, least significant byte first, and leaves the rest
    // of the good blob as it is.
    const auto withLength = [&] (juce::uint32 length)
    {
        auto b = good;
        auto* bytes = static_cast<unsigned char*> (b.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<unsigned char> ((length >> (8 * i)) & 0xff);
        return b;
    };
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::String deep;
    // Six hundred nested open tags with no closing tags.
    for (int i = 0; i < 600; ++i)
        deep << "<a>";

    struct Bad { const char* name; juce::MemoryBlock blob; };
    // Each case must be refused as a whole. Cases: empty or header-only data, a wrong magic, a
    // zero length, lengths with the top bit set, text that is not XML or is cut off, a foreign
    // root, unmatched tags, a DTD with a self-referring entity, deep nesting, and processing
    // instructions anywhere but as one leading declaration.
    const Bad cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eightBytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrongMagic", wrongMagic },
        { "zeroLength", withLength (0) },
        { "negativeLength", withLength (0x80000000u) },
        { "allOnesLength", withLength (0xffffffffu) },
        { "notXml", frame ("this is not XML") },
        { "truncatedXml", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "otherRoot", frame ("<SOMETHING stateVersion=\"2\">" + paramsXml() + "</SOMETHING>") },
        { "unmatchedTags", frame ("<WENDREL stateVersion=\"2\"><PARAMETERS></WENDREL>") },
        { "doctype", frame ("<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><WENDREL refCalDb=\"&a;\"/>") },
        { "deepNesting", frame ("<WENDREL>" + deep) },
        { "instructionInsideElement", frame ("<WENDREL stateVersion=\"2\"> <?x?>text</WENDREL>") },
        { "secondDeclaration", frame ("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><WENDREL/>") },
        { "instructionAfterText", frame ("x<?xml version=\"1.0\"?><WENDREL/>") },
    };

    for (const auto& c : cases)
    {
        WendrelAudioProcessor p;
        // The processor starts far from its defaults (B live, tweaks, calibration -1.5), so any
        // partial change would alter the save.
        p.selectLiveSlot (false);
        applyTweaks (p);
        p.refCalDb = -1.5f;
        const auto before = save (p);
        p.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));
        EXPECT_EQ (save (p), before) << c.name;
    }

    WendrelAudioProcessor p;
    const auto before = save (p);
    // A null pointer and a negative size are both refused without touching the state.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.getData(), -5);
    EXPECT_EQ (save (p), before);
}

// Values a readable blob can carry that no control would produce.
TEST (StateBlob, StrangeValuesAreClampedAndKeptFinite)
{
    // Each string is used as the value of every parameter and of refCalDb, in both slots. The
    // checks below require every result to be finite and inside its range.
    const char* values[] = { "1000", "-1000", "abc", "", "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1e-50" };
    for (const auto* v : values)
    {
        juce::String params = "<PARAMETERS>";
        for (const auto& [id, unused] : defaultValues())
            params << "<PARAM id=\"" << id << "\" value=\"" << v << "\"/>";
        // Appended after the 18 rows: an unknown id that must be ignored, and a second amount that
        // must override the first.
        params << "<PARAM id=\"notAParameter\" value=\"5\"/><PARAM id=\"amount\" value=\"20\"/></PARAMETERS>";

        WendrelAudioProcessor p;
        load (p, frame (juce::String ("<WENDREL stateVersion=\"2\" refCalDb=\"") + v + "\">" + params
                        + "<AB_OTHER>" + params + "</AB_OTHER></WENDREL>"));
        EXPECT_TRUE (std::isfinite (p.refCalDb.load())) << v;
        p.selectLiveSlot (false); // the other slot's values go through the same checks
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            // Every host parameter is read back as a plain value by its id.
            const auto raw = getReal (p, ranged->paramID.toRawUTF8());
            const auto& range = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (raw)) << v << " " << ranged->paramID;
            EXPECT_GE (raw, range.start) << v << " " << ranged->paramID;
            EXPECT_LE (raw, range.end) << v << " " << ranged->paramID;
        }
        // A duplicate id: the later element wins, as in JUCE's tree.
        EXPECT_NEAR (getReal (p, "amount"), 20.0f, 1.0e-4f) << v;
    }

    // What a later save writes is what is in effect, so it reads back byte for byte.
    WendrelAudioProcessor p;
    // range 1000 clamps to 24. bandLo appears twice, so 1234 replaces -3. style "2.7junk" settles
    // on choice 2. thresholdOffset carries two value attributes.
    load (p, frame ("<WENDREL stateVersion=\"2\">" + paramsXml ("<PARAM id=\"range\" value=\"1000\"/><PARAM id=\"bandLo\" value=\"-3\"/>"
                                                      "<PARAM id=\"style\" value=\"2.7junk\"/><PARAM id=\"bandLo\" value=\"1234\"/>"
                                                      "<PARAM id=\"thresholdOffset\" value=\"3\" value=\"9\"/>") + "</WENDREL>"));
    EXPECT_FLOAT_EQ (getReal (p, "range"), 24.0f);
    EXPECT_FLOAT_EQ (getReal (p, "bandLo"), 1234.0f);
    EXPECT_FLOAT_EQ (getReal (p, "style"), 2.0f);
    const auto first = save (p);
    const auto text = blobText (first);
    EXPECT_TRUE (text.contains ("<PARAM id=\"range\" value=\"24.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"style\" value=\"2.0\"/>")) << text;
    EXPECT_FALSE (text.contains ("value=\"-3\"")) << text;
    EXPECT_FLOAT_EQ (getReal (p, "thresholdOffset"), 3.0f); // a repeated attribute: the first counts
    EXPECT_TRUE (text.contains ("<PARAM id=\"thresholdOffset\" value=\"3.0\"/>")) << text;
    // Loading the first save and saving again gives identical bytes, so the blob records exactly
    // the clamped values.
    load (p, first);
    EXPECT_EQ (save (p), first);
}

TEST (ABSnapshots, SwitchingToAnEmptySlotKeepsTheValuesAndFillsIt)
{
    WendrelAudioProcessor p;
    applyTweaks (p);
    // Switching to an empty B copies the live values into it and leaves them unchanged.
    p.selectLiveSlot (false);
    EXPECT_FALSE (p.liveSlotIsA.load());
    expectValues (p, tweakedValues());

    // Going back to A restores A's snapshot, taken at the first switch, which holds the same
    // tweaks.
    p.selectLiveSlot (true);
    EXPECT_TRUE (p.liveSlotIsA.load());
    expectValues (p, tweakedValues());
}

TEST (ABSnapshots, ABAReturnsTheSameValuesEveryTime)
{
    WendrelAudioProcessor p;
    p.selectLiveSlot (false);
    applyTweaks (p); // B tweaked, A defaults

    for (int round = 0; round < 3; ++round)
    {
        p.selectLiveSlot (true);
        expectValues (p, defaultValues());
        p.selectLiveSlot (false);
        expectValues (p, tweakedValues());
    }
}

TEST (ABSnapshots, CopyLiveSlotToOtherCopiesWithoutSwitching)
{
    WendrelAudioProcessor p;
    applyTweaks (p);
    // Copies A into B while A stays live; the edit made to A afterwards does not reach B.
    p.copyLiveSlotToOther();
    EXPECT_TRUE (p.liveSlotIsA.load());
    setReal (p, "amount", 10.0f);
    p.selectLiveSlot (false);
    expectValues (p, tweakedValues());
    p.selectLiveSlot (true);
    // A keeps the edit it received after the copy.
    EXPECT_NEAR (getReal (p, "amount"), 10.0f, 1.0e-4f);
}

TEST (ABSnapshots, SelectingTheLiveSlotAgainTakesNoLock)
{
    WendrelAudioProcessor p;
    std::atomic<bool> holding { false }, done { false }, released { false };

    // The holder keeps abLock until done is set or five seconds pass. A selectLiveSlot that
    // blocked on the lock would return only after released became true, so the check below fails
    // rather than hangs.
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (p.abLock);
        holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        released = true;
    });

    // Waits until the holder owns the lock before making the call under test.
    while (! holding)
        std::this_thread::yield();
    p.selectLiveSlot (true); // A is live already
    EXPECT_FALSE (released.load()); // returned while the other thread still held abLock
    done = true;
    holder.join();
}
} // namespace

// Inputs the state fuzzer once failed on (a parser hang, a state that did not
// save back the same) stay fixed.
#include "processor/fuzz/StateInvariants.h"

namespace
{
// Each *.bin file in the regression directory is loaded into a fresh processor, and
// loadKeepsStateSound must return true for each. At least two files are required, so an empty
// directory cannot pass.
TEST (StateBlob, FuzzerRegressionsStayFixed)
{
    const auto dir = juce::File (WENDREL_FUZZ_REGRESSION_DIR);
    const auto files = dir.findChildFiles (juce::File::findFiles, false, "*.bin");
    ASSERT_GE (files.size(), 2);
    for (const auto& f : files)
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (f.loadFileAsData (blob));
        WendrelAudioProcessor p;
        EXPECT_TRUE (wendrel::fuzz::loadKeepsStateSound (p, blob.getData(), static_cast<int> (blob.getSize())))
            << f.getFileName();
    }
}
} // namespace
namespace
{
// A calibration far outside what LEARN proposes would switch detection off
// unseen: it is held to that range. One that is not a number reads as 0.
TEST (StateBlob, CalibrationIsHeldToTheRangeLearnProposes)
{
    struct Case { const char* text; float expected; };
    // Values outside ±60 are capped: 1e30 and 60.5 become 60, and -1e30 becomes -60, while -12.25
    // and 59.5 pass unchanged. nan, inf and 1e400, which is beyond even double range, read as 0.
    for (const auto& c : { Case { "1e30", 60.0f }, Case { "-1e30", -60.0f }, Case { "60.5", 60.0f },
                           Case { "-12.25", -12.25f }, Case { "59.5", 59.5f }, Case { "nan", 0.0f },
                           Case { "inf", 0.0f }, Case { "1e400", 0.0f } })
    {
        WendrelAudioProcessor p;
        load (p, frame (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <WENDREL stateVersion=\"2\" refCalDb=\"")
                        + c.text + "\" abLive=\"A\"/>"));
        EXPECT_EQ (p.refCalDb.load(), c.expected) << c.text;

        // And it saves as it is held.
        WendrelAudioProcessor q;
        // A round trip through save shows that the held value is the one written.
        load (q, save (p));
        EXPECT_EQ (q.refCalDb.load(), c.expected) << c.text;
    }
}

// The host may save on one thread while another loads states and switches A/B
// (run under ThreadSanitizer too): every save is a whole, readable state.
TEST (ABSnapshots, SavingWhileAnotherThreadLoadsAndSwitchesIsSafe)
{
    // Three states to cycle through: defaults, tweaks, and a hand-built blob with an out-of-range
    // amount, a range entry with no value, and a partial B slot.
    WendrelAudioProcessor source;
    std::vector<juce::MemoryBlock> states { save (source) };
    applyTweaks (source);
    states.push_back (save (source));
    // Values out of range and missing, which the load settles by writing back.
    states.push_back (frame ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <WENDREL stateVersion=\"2\" refCalDb=\"1.5\" "
                             "abLive=\"B\"><PARAMETERS><PARAM id=\"amount\" value=\"900\"/><PARAM id=\"range\"/>"
                             "</PARAMETERS><AB_OTHER><PARAMETERS><PARAM id=\"style\" value=\"1\"/></PARAMETERS></AB_OTHER></WENDREL>"));

    WendrelAudioProcessor p;
    std::atomic<bool> done { false };
    // The loader loads, switches and copies slots 300 times while the main thread keeps saving.
    std::thread loader ([&]
    {
        for (int k = 0; k < 300; ++k)
        {
            load (p, states[static_cast<size_t> (k) % states.size()]);
            p.selectLiveSlot (k % 2 == 0);
            if (k % 5 == 0)
                p.copyLiveSlotToOther();
        }
        done = true;
    });

    int saves = 0;
    // Saving continues until the loader has finished and at least ten saves have run.
    while (! done || saves < 10)
    {
        const auto blob = save (p);
        // Every save must parse back through the state parser with all 18 live PARAM rows, never a
        // partly written tree.
        const auto root = wendrel::state::parseBlob (blob.getData(), static_cast<int> (blob.getSize()));
        ASSERT_NE (root, nullptr);
        const auto* parameters = root->getChildByName ("PARAMETERS");
        ASSERT_NE (parameters, nullptr);
        EXPECT_EQ (parameters->getNumChildElements(), 18);
        ++saves;
    }
    loader.join();
}
} // namespace

namespace
{
// Frames raw bytes as JUCE's binary XML does, without the terminating zero when
// the text is to end the blob.
std::vector<char> frameBytes (const std::string& text, bool terminated)
{
    juce::MemoryOutputStream out;
    // Magic and length are written as 32-bit ints through MemoryOutputStream, giving the
    // little-endian header that blobText skips.
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    if (terminated)
        out.writeByte (0);
    const auto* data = static_cast<const char*> (out.getData());
    return { data, data + out.getDataSize() };
}

// Loads a blob into a processor with a state far from the blob's and tells
// whether the blob was taken (its calibration of 2.5 arrived).
bool takesBlob (const char* data, int size)
{
    WendrelAudioProcessor p;
    applyTweaks (p);
    p.refCalDb = -1.5f;
    const auto before = save (p);
    p.setStateInformation (data, size);
    // Only the blob carries a calibration of 2.5, so reaching it means the blob was taken.
    if (p.refCalDb.load() == 2.5f)
        return true;
    EXPECT_EQ (save (p), before) << "a refused blob changes nothing";
    return false;
}

// One UTF-8 probe: its label, the raw bytes placed in an attribute value, and whether the blob
// should be accepted.
struct Utf8Case { const char* name; std::string bytes; bool taken; };

// Malformed UTF-8 makes the whole state unreadable: UTF-16 surrogates
// (U+D800..U+DFFF), which are not characters; overlong forms, which spell a code
// point in more bytes than it needs; and code points above U+10FFFF. The
// neighbours of each on the valid side are ordinary text.
TEST (StateBlob, MalformedUtf8InTheTextMakesTheStateUnreadable)
{
    for (const auto& c : { Utf8Case { "first high surrogate", "\xED\xA0\x80", false },
                           Utf8Case { "last high surrogate", "\xED\xAF\xBF", false },
                           Utf8Case { "first low surrogate", "\xED\xB0\x80", false },
                           Utf8Case { "last low surrogate", "\xED\xBF\xBF", false },
                           Utf8Case { "a surrogate pair encoded one by one", "\xED\xA0\xBD\xED\xB8\x80", false },
                           Utf8Case { "U+D7FF, just below the surrogates", "\xED\x9F\xBF", true },
                           Utf8Case { "U+E000, just above the surrogates", "\xEE\x80\x80", true },
                           Utf8Case { "'/' overlong in 2 bytes", "\xC0\xAF", false },
                           Utf8Case { "U+007F overlong in 2 bytes", "\xC1\xBF", false },
                           Utf8Case { "U+0080, the first 2-byte form", "\xC2\x80", true },
                           Utf8Case { "U+07FF overlong in 3 bytes", "\xE0\x9F\xBF", false },
                           Utf8Case { "U+0800, the first 3-byte form", "\xE0\xA0\x80", true },
                           Utf8Case { "U+FFFF overlong in 4 bytes", "\xF0\x8F\xBF\xBF", false },
                           Utf8Case { "U+10000, the first 4-byte form", "\xF0\x90\x80\x80", true },
                           Utf8Case { "U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", true },
                           Utf8Case { "U+110000, above the last code point", "\xF4\x90\x80\x80", false },
                           Utf8Case { "U+13FFFF, the largest F4 form", "\xF4\xBF\xBF\xBF", false },
                           Utf8Case { "an F5 lead byte", "\xF5\x80\x80\x80", false } })
    {
        // The bytes sit in a note attribute beside refCalDb 2.5, so acceptance shows up in the
        // calibration.
        const auto blob = frameBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <WENDREL stateVersion=\"2\" "
                                      "refCalDb=\"2.5\" abLive=\"A\" note=\"" + c.bytes + "\"/>", true);
        EXPECT_EQ (takesBlob (blob.data(), static_cast<int> (blob.size())), c.taken) << c.name;
    }
}

// A text that ends inside a multi-byte sequence is malformed. The check must see
// that from the bytes it was given: the host's buffer ends there, and the byte
// after it is not the state's. Each blob is tried in a buffer of exactly its size
// (a read past its end is an overread the sanitizer build reports) and followed in
// memory by continuation bytes that are not part of it.
TEST (StateBlob, ATextEndingInsideAMultiByteSequenceIsUnreadable)
{
    // Lead bytes of two-, three- and four-byte sequences, each cut short.
    for (const std::string lead : { "\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98" })
    {
        // The cut sequence is the last text in the blob and no zero terminator follows, so the
        // length field ends exactly inside it.
        const auto blob = frameBytes ("<WENDREL stateVersion=\"2\" refCalDb=\"2.5\"/>" + lead, false);
        const auto size = static_cast<int> (blob.size());
        EXPECT_FALSE (takesBlob (blob.data(), size)) << lead.size() << " bytes of a sequence";

        auto followed = blob;
        // Three continuation bytes are appended to the buffer but the original size is passed. A
        // reader that looked past the end would find the sequence complete there.
        followed.insert (followed.end(), 3, '\x80');
        EXPECT_FALSE (takesBlob (followed.data(), size)) << lead.size() << " bytes of a sequence, followed in memory";
    }

    // The same text with its sequence complete is read.
    const auto whole = frameBytes ("<WENDREL stateVersion=\"2\" refCalDb=\"2.5\"/>\xF0\x9F\x98\x80", false);
    // With the four-byte sequence complete at the very end, the blob is accepted.
    EXPECT_TRUE (takesBlob (whole.data(), static_cast<int> (whole.size())));
}
} // namespace
