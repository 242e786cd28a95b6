/*
 * Tests how UserPresetMenu works with WendrelAudioProcessor: the adapter the processor hands out,
 * capturing parameter values into a Preset, and applying one back with clamping, exclusions, hooks
 * and refusals. It also tests nudgeToRoundTrip and snapNormalised, which find a normalised value
 * that reads back exactly. Floats are compared by bit pattern through bitsOf. juceImage predicts
 * what a parameter will hold after setValue. The last test writes a preset with writePreset and
 * atomicWriteFile, lists and loads it through the store, and applies it to a second processor.
 */
#include "presets/FileUtilities.h"
#include "presets/ParameterSnap.h"
#include "presets/PresetFormat.h"
#include "presets/UserPresetMenu.h"
#include "processor/WendrelAudioProcessor.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
using namespace tesmar::presets;
using wendrel::WendrelAudioProcessor;

// The layout's order without "output", "bypass" and "listen".
const std::vector<std::string> coveredIds {
    "amount", "range", "bandLo", "bandHi", "style", "speed", "thresholdMode", "thresholdOffset",
    "absThreshold", "latencyMode", "stereoMode", "channelLink", "attackTrim", "releaseTrim", "sensitivity",
};

// Copies the float's four bytes into an integer, so comparisons are exact: 0.0f and -0.0f differ,
// and NaN equals itself. For non-negative floats, adjacent values differ by 1 as integers, which
// checkNudge uses to count steps.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

juce::RangedAudioParameter& param (WendrelAudioProcessor& p, const std::string& id)
{
    // The lookup is by parameter ID; an unknown ID records a test failure.
    auto* parameter = p.apvts.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// What the parameter itself reports after setValue (v), straight from JUCE.
float juceImage (const juce::RangedAudioParameter& p, float v)
{
    // Goes to the real value and back, so any snapping or rounding in the range shows up as a
    // difference from v.
    return p.convertTo0to1 (p.convertFrom0to1 (v));
}

// Moves every parameter to a legal value away from its default.
void moveAwayFromDefaults (WendrelAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto def = parameter->getDefaultValue();
        // Defaults above 0.5 move to 0.1 and the rest to 0.9, so each target lies at least 0.4
        // away from its default before the range snaps it.
        parameter->setValueNotifyingHost (def > 0.5f ? 0.1f : 0.9f);
    }
}

std::map<std::string, float> valuesOf (WendrelAudioProcessor& p)
{
    std::map<std::string, float> values;
    // Keyed by paramID. Parameters without an ID are left out, while excluded ones such as bypass
    // are included so the tests can check them.
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->paramID.toStdString()] = withId->getValue();
    return values;
}

TEST (PresetAdapter, TheProcessorLendsItsIdentityAndExclusions)
{
    WendrelAudioProcessor processor;
    auto adapter = processor.makeUserPresetAdapter();
    EXPECT_EQ (adapter.processor, &processor);
    EXPECT_EQ (adapter.productCode, "Wndl");
    EXPECT_EQ (adapter.productName, "Wendrel De-Esser");
    EXPECT_EQ (adapter.excludedParameterIds, (std::vector<std::string> { "bypass", "listen", "output" }));
    // A fresh adapter has no hooks set and no preset folders.
    EXPECT_FALSE (adapter.beforeApply || adapter.afterApply || adapter.skipParameter || adapter.captureExtras
                  || adapter.applyExtras);
    EXPECT_TRUE (adapter.presetFolders.empty());

    adapter.beforeApply = [] {};
    adapter.presetFolders = { "/x" };
    // The moved-from adapter must end up cleared: processor null, strings and lists empty, hooks
    // unset.
    Adapter moved (std::move (adapter));
    EXPECT_EQ (moved.processor, &processor);
    EXPECT_TRUE (moved.beforeApply);
    EXPECT_EQ (adapter.processor, nullptr); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (adapter.productCode.empty() && adapter.excludedParameterIds.empty() && adapter.presetFolders.empty());
    EXPECT_FALSE (adapter.beforeApply);
}

TEST (PresetAdapter, CollectsTheFifteenCoveredParametersInProcessorOrder)
{
    WendrelAudioProcessor processor;
    const UserPresetMenu menu (processor.makeUserPresetAdapter(), nullptr);
    std::vector<std::string> ids;
    // collectParameters leaves out the three excluded IDs and keeps the processor's order.
    for (auto* parameter : menu.collectParameters())
        ids.push_back (parameter->paramID.toStdString());
    EXPECT_EQ (ids, coveredIds);
}

TEST (PresetAdapter, CaptureTakesTheNormalisedValuesAndTheNameAsGiven)
{
    WendrelAudioProcessor processor;
    moveAwayFromDefaults (processor);
    const UserPresetMenu menu (processor.makeUserPresetAdapter(), nullptr);
    // The name is kept with its leading and trailing spaces, and every value must match getValue()
    // bit for bit.
    const auto preset = menu.captureCurrent ("  Untrimmed ");

    EXPECT_EQ (preset.product, "Wndl");
    EXPECT_EQ (preset.name, "  Untrimmed ");
    EXPECT_TRUE (preset.extras.empty());
    ASSERT_EQ (preset.params.size(), coveredIds.size());
    for (std::size_t i = 0; i < coveredIds.size(); ++i)
    {
        EXPECT_EQ (preset.params[i].id, coveredIds[i]);
        EXPECT_EQ (bitsOf (preset.params[i].value), bitsOf (param (processor, coveredIds[i]).getValue())) << coveredIds[i];
    }
}

TEST (PresetAdapter, ApplyIsAFullRecallThatLeavesExclusionsAlone)
{
    WendrelAudioProcessor source, target;
    moveAwayFromDefaults (source);
    auto preset = UserPresetMenu (source.makeUserPresetAdapter(), nullptr).captureCurrent ("Full");

    // Drop "sensitivity"; add the three excluded IDs and one the processor does not know.
    preset.params.erase (std::remove_if (preset.params.begin(), preset.params.end(),
                                         [] (const PresetParam& p) { return p.id == "sensitivity"; }),
                         preset.params.end());
    preset.params.push_back ({ "bypass", 1.0f });
    preset.params.push_back ({ "listen", 1.0f });
    preset.params.push_back ({ "output", 0.0f });
    preset.params.push_back ({ "unknown", 0.5f });

    moveAwayFromDefaults (target);
    // sensitivity is moved to 0.77 on the target so a reset to its default can be told apart from
    // the value being left alone.
    param (target, "sensitivity").setValueNotifyingHost (0.77f);
    const auto before = valuesOf (target);

    UserPresetMenu menu (target.makeUserPresetAdapter(), nullptr);
    const auto result = menu.applyPreset (preset);
    ASSERT_TRUE (result.succeeded()) << result.message;

    const auto after = valuesOf (target);
    const auto sourceValues = valuesOf (source);
    for (const auto& id : coveredIds)
    {
        // A covered parameter missing from the preset goes back to its default, because applying
        // is a full recall.
        if (id == "sensitivity")
            EXPECT_EQ (after.at (id), param (target, id).getDefaultValue());
        else
            EXPECT_EQ (bitsOf (after.at (id)), bitsOf (sourceValues.at (id))) << id;
    }
    // Excluded IDs keep their values from before the apply even though the preset carries them.
    // The unknown ID does not make the apply fail.
    for (const auto* id : { "bypass", "listen", "output" })
        EXPECT_EQ (after.at (id), before.at (id)) << id;
}

TEST (PresetAdapter, StoredValuesOutsideTheRangeAreClamped)
{
    WendrelAudioProcessor processor;
    UserPresetMenu menu (processor.makeUserPresetAdapter(), nullptr);
    // Out-of-range values are clamped: 1.7 becomes 1, -0.3 becomes 0 and 1e30 becomes 1. NaN
    // cannot be clamped, so channelLink falls back to its default.
    ASSERT_TRUE (menu.applyPreset ({ "Wndl", "Clamp", { { "amount", 1.7f }, { "range", -0.3f }, { "speed", 1e30f },
                                                         { "channelLink", std::nanf ("") } }, {} })
                     .succeeded());
    EXPECT_EQ (param (processor, "amount").getValue(), 1.0f);
    EXPECT_EQ (param (processor, "range").getValue(), 0.0f);
    EXPECT_EQ (param (processor, "speed").getValue(), 1.0f);
    EXPECT_EQ (param (processor, "channelLink").getValue(), param (processor, "channelLink").getDefaultValue());
}

TEST (PresetAdapter, RefusalsChangeNothingAndRunNoHook)
{
    WendrelAudioProcessor processor;
    moveAwayFromDefaults (processor);
    const auto before = valuesOf (processor);

    int hookCalls = 0;
    auto adapter = processor.makeUserPresetAdapter();
    adapter.beforeApply = [&] { ++hookCalls; };
    adapter.afterApply = [&] { ++hookCalls; };
    adapter.applyExtras = [&] (const Preset&) { ++hookCalls; };
    adapter.skipParameter = [&] (const std::string&) { ++hookCalls; return false; };
    UserPresetMenu menu (std::move (adapter), nullptr);

    // A different product code is refused with code 9 before any hook runs.
    const auto other = menu.applyPreset ({ "Othr", "X", { { "amount", 0.0f } }, {} });
    EXPECT_EQ (other.code, 9);
    EXPECT_EQ (other.message, "This preset belongs to a different plugin.");

    PresetResult offThread;
    // The same preset is accepted on the test's own thread elsewhere, but from a worker thread it
    // is refused with code 13.
    std::thread worker ([&] { offThread = menu.applyPreset ({ "Wndl", "X", { { "amount", 0.0f } }, {} }); });
    worker.join();
    EXPECT_EQ (offThread.code, 13);
    EXPECT_EQ (offThread.message, "Presets must be loaded from the plugin window.");

    EXPECT_EQ (hookCalls, 0);
    EXPECT_EQ (valuesOf (processor), before);
}

TEST (PresetAdapter, HooksRunInOrderAndSkipLeavesAParameterAlone)
{
    WendrelAudioProcessor processor;
    // range starts at 0.9. Because skipParameter skips it, the preset's 0.1 never reaches it, and
    // it keeps JUCE's image of 0.9.
    param (processor, "range").setValueNotifyingHost (0.9f);
    std::vector<std::string> calls;

    auto adapter = processor.makeUserPresetAdapter();
    adapter.beforeApply = [&] { calls.push_back ("before"); };
    adapter.applyExtras = [&] (const Preset& p) { calls.push_back ("extras " + p.extras.at (0).value); };
    adapter.afterApply = [&] { calls.push_back ("after"); };
    adapter.skipParameter = [] (const std::string& id) { return id == "range"; };
    adapter.captureExtras = [] (Preset& p) { p.extras.push_back ({ "k", "v" }); };
    UserPresetMenu menu (std::move (adapter), nullptr);

    const auto captured = menu.captureCurrent ("Hooks");
    ASSERT_EQ (captured.extras.size(), 1u);
    EXPECT_EQ (captured.params.size(), 15u); // skipping applies to loading only

    ASSERT_TRUE (menu.applyPreset ({ "Wndl", "Hooks", { { "range", 0.1f } }, { { "k", "x" } } }).succeeded());
    // skipParameter records nothing, so only the three hooks with side effects appear, in the
    // order before, extras, after.
    EXPECT_EQ (calls, (std::vector<std::string> { "before", "extras x", "after" }));
    EXPECT_EQ (param (processor, "range").getValue(), juceImage (param (processor, "range"), 0.9f));
}

// Whether some value within four float steps of x (x itself first, then up
// before down) reads back as x, by JUCE's own mapping.
bool reachable (const juce::RangedAudioParameter& p, float x)
{
    if (juceImage (p, x) == x)
        return true;
    auto up = x, down = x;
    // Each step moves one float step further in both directions, so the last pass checks four
    // steps away.
    for (int i = 0; i < 4; ++i)
    {
        up = std::nextafter (up, 1.0f);
        down = std::nextafter (down, 0.0f);
        if (juceImage (p, up) == x || juceImage (p, down) == x)
            return true;
    }
    return false;
}

// Checks nudgeToRoundTrip's promise against one parameter over a grid of x
// values and their float neighbours; returns how many cases needed a nudge.
int checkNudge (const std::string& id, const juce::RangedAudioParameter& p, int gridSteps)
{
    int needed = 0;
    for (int k = 0; k <= gridSteps; ++k)
    {
        const auto legal = juceImage (p, static_cast<float> (k) / static_cast<float> (gridSteps));
        // Each grid point k / gridSteps is tried both raw and as JUCE's image of it, together with
        // its float neighbours 2 and 1 below, and 1, 2 and 5 above.
        for (const auto base : { legal, static_cast<float> (k) / static_cast<float> (gridSteps) })
        {
            for (const auto offset : { -2, -1, 0, 1, 2, 5 })
            {
                auto x = base;
                for (int i = 0; i < std::abs (offset); ++i)
                    x = std::nextafter (x, offset > 0 ? 2.0f : -1.0f);
                // Neighbours outside [0, 1] are skipped.
                if (x < 0.0f || x > 1.0f)
                    continue;

                const auto chosen = nudgeToRoundTrip (p, x);
                // Counts the cases where x alone does not read back but a nearby value does,
                // meaning the nudge had work to do.
                needed += juceImage (p, x) != x && reachable (p, x) ? 1 : 0;
                // Both values are non-negative, so the difference of their bit patterns is the
                // number of float steps between them.
                const auto ulpsAway = std::abs (static_cast<long long> (bitsOf (chosen)) - static_cast<long long> (bitsOf (x)));
                EXPECT_LE (ulpsAway, 4) << id << " x=" << x;

                // When x is reachable, the chosen value must read back as x; otherwise x must come
                // back unchanged.
                if (reachable (p, x))
                    EXPECT_EQ (juceImage (p, chosen), x) << id << " x=" << x;
                else
                    EXPECT_EQ (chosen, x) << id << " x=" << x;
            }
        }
    }
    return needed;
}

TEST (PresetAdapter, NudgedValuesReadBackExactly)
{
    WendrelAudioProcessor processor;
    // 997 grid steps for each covered parameter; the count of needed nudges is not checked here.
    for (const auto& id : coveredIds)
        checkNudge (id, param (processor, id), 997);

    // A continuous, strongly skewed range does not map its own images back
    // exactly, which is what the nudge is for.
    juce::AudioParameterFloat skewed ({ "skewed", 1 }, "Skewed", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.2f), 1000.0f);
    // A 20 to 20000 range with skew 0.2, checked over 4999 steps, must produce at least one case
    // that needs a nudge.
    EXPECT_GT (checkNudge ("skewed", skewed, 4999), 0) << "no case needed a nudge: the test proves nothing";
}

// Loading through applyPreset uses the nudge: the parameter reads back the stored value.
TEST (PresetAdapter, AppliedValuesReadBackAsStoredWhereReachable)
{
    WendrelAudioProcessor processor;
    UserPresetMenu menu (processor.makeUserPresetAdapter(), nullptr);
    for (const auto& id : coveredIds)
    {
        auto& p = param (processor, id);
        for (const auto x : { 0.0f, 0.1f, 0.3337f, 0.5f, std::nextafter (0.5f, 1.0f), 0.999f, 1.0f })
        {
            ASSERT_TRUE (menu.applyPreset ({ "Wndl", "N", { { id, x } }, {} }).succeeded());
            // x exactly when it is reachable, otherwise JUCE's image of x.
            EXPECT_EQ (p.getValue(), reachable (p, x) ? x : juceImage (p, x)) << id << " x=" << x;
        }
    }
}

TEST (PresetAdapter, NudgePrefersTheUpwardNeighbourAndLeavesOtherParametersAlone)
{
    // A choice of three: 0.5 is index 1, and so are its neighbours.
    juce::AudioParameterChoice choice ({ "c", 1 }, "C", { "a", "b", "c" }, 0);
    // With three choices, 0.3 snaps to index 1 (0.5), 0.2 to index 0, and 1.5 is clamped to the
    // last choice.
    EXPECT_EQ (snapNormalised (choice, 0.3f), 0.5f);
    EXPECT_EQ (snapNormalised (choice, 0.2f), 0.0f);
    EXPECT_EQ (snapNormalised (choice, 1.5f), 1.0f);
    EXPECT_EQ (nudgeToRoundTrip (choice, 0.5f), 0.5f);
    EXPECT_EQ (nudgeToRoundTrip (choice, 0.3f), 0.3f); // nothing within four steps reads back as 0.3

    // A range whose snapped values are never exactly x: the first neighbour up that is.
    juce::AudioParameterFloat stepped ({ "s", 1 }, "S", juce::NormalisableRange<float> (0.0f, 1.0f, 0.25f), 0.0f);
    const auto x = std::nextafter (0.25f, 1.0f);
    EXPECT_EQ (nudgeToRoundTrip (stepped, x), x); // 0.25 + 1 ulp snaps to 0.25, never to x

    // Ranges that map chosen neighbours of 0.5 onto 0.5 and 0.5 itself elsewhere.
    const auto x5 = 0.5f;
    const auto upOne = std::nextafter (x5, 1.0f), downOne = std::nextafter (x5, 0.0f);
    auto upFour = x5;
    for (int i = 0; i < 4; ++i)
        upFour = std::nextafter (upFour, 1.0f);
    // The first lambda (from 0..1) is the identity. The second (to 0..1) maps 0.5 to 0.25 and each
    // listed neighbour to 0.5. So 0.5 itself never reads back as 0.5, but the listed neighbours
    // do.
    const auto rangeMapping = [x5] (std::vector<float> ontoHalf)
    {
        return juce::NormalisableRange<float> (
            0.0f, 1.0f, [] (float, float, float v) { return v; },
            [x5, ontoHalf] (float, float, float v)
            {
                if (v == x5)
                    return 0.25f;
                return std::find (ontoHalf.begin(), ontoHalf.end(), v) != ontoHalf.end() ? x5 : v;
            },
            [] (float, float, float v) { return v; });
    };
    juce::AudioParameterFloat both ({ "b", 1 }, "B", rangeMapping ({ upOne, downOne }), 0.0f);
    juce::AudioParameterFloat downOnly ({ "d", 1 }, "D", rangeMapping ({ downOne }), 0.0f);
    juce::AudioParameterFloat fourUp ({ "f", 1 }, "F", rangeMapping ({ upFour }), 0.0f);
    // When both neighbours read back as 0.5, the upward one wins.
    EXPECT_EQ (nudgeToRoundTrip (both, x5), upOne);
    EXPECT_EQ (nudgeToRoundTrip (downOnly, x5), downOne);
    // A match four steps up is still inside the search.
    EXPECT_EQ (nudgeToRoundTrip (fourUp, x5), upFour);

    // A bare AudioProcessorParameter with no range; nudgeToRoundTrip returns its value unchanged.
    struct Plain : juce::AudioProcessorParameter
    {
        float getValue() const override { return 0; }
        void setValue (float) override {}
        float getDefaultValue() const override { return 0; }
        juce::String getName (int) const override { return "plain"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String&) const override { return 0; }
    } plain;
    EXPECT_EQ (nudgeToRoundTrip (plain, 0.123f), 0.123f);
}

TEST (PresetAdapter, StoreFollowsTheAdapterFoldersOrTheDefaults)
{
    WendrelAudioProcessor processor;
    auto adapter = processor.makeUserPresetAdapter();
    // APPDATA is saved here and restored by hand at the end of the test.
    const auto previous = std::getenv ("APPDATA") ? std::optional<std::string> (std::getenv ("APPDATA")) : std::nullopt;
    ::setenv ("APPDATA", "/appdata", 1);
    {
        // An adapter with no preset folders falls back to the default folder built from APPDATA.
        const UserPresetMenu menu (processor.makeUserPresetAdapter(), nullptr);
        const auto store = menu.makeStore();
        EXPECT_EQ (store.product, "Wndl");
        EXPECT_EQ (store.folders, std::vector<std::string> { "/appdata/Tesmar Audio/Presets/Wendrel De-Esser" });
    }
    // A non-empty folder list is used as given, in its order.
    adapter.presetFolders = { "/mine", "/other" };
    const UserPresetMenu menu (std::move (adapter), nullptr);
    EXPECT_EQ (menu.makeStore().folders, (std::vector<std::string> { "/mine", "/other" }));
    if (previous)
        ::setenv ("APPDATA", previous->c_str(), 1);
    else
        ::unsetenv ("APPDATA");
}

TEST (PresetAdapter, SavedPresetListsAndLoadsIntoAnotherProcessor)
{
    const presettest::TempFolder folder;
    const auto presets = (folder / "Tesmar Audio" / "Presets" / "Wendrel De-Esser").string();

    WendrelAudioProcessor source;
    moveAwayFromDefaults (source);
    // Two specific values on top of the moved-away ones; the bit-exact check below needs them to
    // survive the text round trip.
    param (source, "style").setValueNotifyingHost (0.5f);
    param (source, "bandLo").setValueNotifyingHost (0.3337f);

    auto sourceAdapter = source.makeUserPresetAdapter();
    sourceAdapter.presetFolders = { presets };
    const UserPresetMenu sourceMenu (std::move (sourceAdapter), nullptr);

    std::string text;
    ASSERT_TRUE (writePreset (sourceMenu.captureCurrent ("Bright Voice"), text).succeeded());
    // atomicWriteFile creates the missing "Tesmar Audio/Presets/Wendrel De-Esser" folders under
    // the temporary folder.
    ASSERT_TRUE (tesmar::files::atomicWriteFile (presets + "/Bright Voice.tspreset", text));

    WendrelAudioProcessor target;
    auto targetAdapter = target.makeUserPresetAdapter();
    targetAdapter.presetFolders = { presets };
    UserPresetMenu targetMenu (std::move (targetAdapter), nullptr);

    // The target's store lists the same folder and must find exactly this one preset.
    const auto entries = targetMenu.makeStore().list();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "Bright Voice");

    Preset loaded;
    ASSERT_TRUE (targetMenu.makeStore().load (entries[0].file, loaded).succeeded());
    ASSERT_TRUE (targetMenu.applyPreset (loaded).succeeded());

    const auto want = valuesOf (source);
    const auto got = valuesOf (target);
    // Every covered value must match the source bit for bit after writing, reading and applying.
    for (const auto& id : coveredIds)
        EXPECT_EQ (bitsOf (got.at (id)), bitsOf (want.at (id))) << id;
    // The excluded parameters keep the target's defaults, because applying never touches them.
    for (const auto* id : { "bypass", "listen", "output" })
        EXPECT_EQ (got.at (id), param (target, id).getDefaultValue()) << id;
}
} // namespace
