/*
 * Checks the processor's parameter table as a host sees it, and how single parameters convert
 * between plain values, normalised values and text. A fixture builds one processor per test and
 * looks parameters up by id. The table test walks the host list in order against expectedParams.
 * The other tests cover the band skews, the absolute threshold's shifted display and parsing,
 * choice texts and index rounding, and that the two band edges are stored independently of each
 * other.
 */
#include "processor/ParameterLayout.h"
#include "processor/WendrelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected host row: id, display name, plain range with its step, default in plain units, and
// unit label.
struct ParamRow
{
    const char* id;
    const char* name;
    float start, end, interval, defaultValue;
    const char* label;
};

// The host-visible parameter table, in host order. Choice and bool rows give
// their index range with an interval of 1.
const ParamRow expectedParams[] = {
    { "amount", "Amount", 0.0f, 150.0f, 0.1f, 100.0f, "%" },
    { "range", "Range", 0.0f, 24.0f, 0.1f, 6.0f, "dB" },
    { "bandLo", "Band Low", 1000.0f, 16000.0f, 1.0f, 4500.0f, "Hz" },
    { "bandHi", "Band High", 2000.0f, 20000.0f, 1.0f, 10000.0f, "Hz" },
    { "style", "Style", 0.0f, 2.0f, 1.0f, 2.0f, "" },
    { "speed", "Speed", -50.0f, 50.0f, 0.1f, 0.0f, "%" },
    { "listen", "Listen", 0.0f, 3.0f, 1.0f, 0.0f, "" },
    { "output", "Output", -12.0f, 12.0f, 0.1f, 0.0f, "dB" },
    { "bypass", "Bypass", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { "thresholdMode", "Threshold Mode", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { "thresholdOffset", "Threshold Offset", -12.0f, 12.0f, 0.1f, 0.0f, "dB" },
    { "absThreshold", "Absolute Threshold", -60.0f, 0.0f, 0.1f, -30.0f, "dBFS" },
    { "latencyMode", "Latency Mode", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { "stereoMode", "Stereo Mode", 0.0f, 2.0f, 1.0f, 0.0f, "" },
    { "channelLink", "Channel Link", 0.0f, 100.0f, 0.1f, 100.0f, "%" },
    { "attackTrim", "Attack Trim", -50.0f, 50.0f, 0.1f, 0.0f, "%" },
    { "releaseTrim", "Release Trim", -50.0f, 50.0f, 0.1f, 0.0f, "%" },
    { "sensitivity", "Sensitivity", 0.0f, 100.0f, 0.1f, 50.0f, "%" },
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    wendrel::WendrelAudioProcessor processor;

    // Looks a parameter up in the tree by id, and reports a missing id as a test failure that
    // names it.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

TEST_F (ParameterLayoutTest, HostSeesTheEighteenParametersInOrderWithTheirRangesDefaultsAndLabels)
{
    const auto& params = processor.getParameters();
    // The counts must match before the loop, because the loop indexes expectedParams by host
    // position.
    ASSERT_EQ (params.size(), static_cast<int> (std::size (expectedParams)));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expectedParams[i];
        // Every host parameter is expected to be ranged; a parameter that is not stops its row
        // here.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (row.id);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // The name is requested with room for 100 characters, so no name in the table is
        // shortened.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (ranged->getNormalisableRange().start, row.start);
        EXPECT_EQ (ranged->getNormalisableRange().end, row.end);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().interval, row.interval);
        // The default is held in normalised form, so it is converted back to plain units before
        // the comparison; for example, amount must come back as 100 on its 0..150 range.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

// bandLo spans 1000..16000, whose geometric mean sqrt(1000 * 16000) is 4000; bandHi spans
// 2000..20000, giving sqrt(4e7), about 6324.555. The stored skew must put these values at
// normalised 0.5.
TEST_F (ParameterLayoutTest, BandSkewsPutTheGeometricMeanAtMidTravel)
{
    struct Case { const char* id; float skew; float centreHz; float steppedCentreHz; };
    for (const auto& c : { Case { "bandLo", 0.43067655f, 4000.0f, 4000.0f },
                           Case { "bandHi", 0.48605669f, 6324.555f, 6325.0f } })
    {
        SCOPED_TRACE (c.id);
        const auto& range = param (c.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.skew, c.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // An unskewed copy of the range, given setSkewForCentre, recomputes the skew
        // independently, so the stored constant is checked against JUCE's own formula.
        juce::NormalisableRange<float> reference (range.start, range.end);
        reference.setSkewForCentre (c.centreHz);
        EXPECT_NEAR (range.skew, reference.skew, 1.0e-6f);

        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centreHz, 0.01f);
        // With a 1 Hz step, snapping turns 6324.555 into 6325 and leaves 4000 unchanged.
        EXPECT_FLOAT_EQ (range.snapToLegalValue (range.convertFrom0to1 (0.5f)), c.steppedCentreHz);
    }
}

TEST_F (ParameterLayoutTest, AbsoluteThresholdShowsAndReadsThirtyEightDecibelsDown)
{
    auto& p = param ("absThreshold");
    struct Shown { float value; const char* text; };
    // The displayed text is the stored value minus 38 dB: -30 shows "-68.0" and 0 shows "-38.0".
    for (const auto& c : { Shown { -30.0f, "-68.0" }, Shown { -60.0f, "-98.0" }, Shown { 0.0f, "-38.0" } })
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 100), c.text);

    struct Typed { const char* text; float value; };
    // Typed text goes the other way and adds 38. "-38.5 dBFS" gives -0.5 with the unit ignored.
    // Text without a number reads as 0, which gives 38, and the range end at 0 caps that.
    for (const auto& c : { Typed { "-68", -30.0f }, Typed { "-98", -60.0f }, Typed { "-38.5 dBFS", -0.5f },
                           Typed { "loud", 0.0f /* 0 + 38, clamped to the top */ } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.value, 1.0e-4f);
    }
}

TEST_F (ParameterLayoutTest, ChoiceParametersReadBackTheirTextsAndNearestIndex)
{
    struct Case { const char* id; juce::StringArray texts; };
    for (const auto& c : { Case { "style", { "Smooth", "Split", "Surgical" } },
                           Case { "listen", { "Off", "Band", "Voice", "Removed" } },
                           Case { "thresholdMode", { "Relative", "Absolute" } },
                           Case { "latencyMode", { "Precise", "Live" } },
                           Case { "stereoMode", { "Stereo", "Mid Focus", "Sides" } } })
    {
        SCOPED_TRACE (c.id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, c.texts);
        for (int i = 0; i < c.texts.size(); ++i)
        {
            // Each index is set through its normalised form, the same path a host uses, before the
            // index and text are read back.
            choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (i)));
            EXPECT_EQ (choice->getIndex(), i);
            EXPECT_EQ (choice->getCurrentValueAsText(), c.texts[i]);
        }
    }

    auto& listen = param ("listen");
    // A normalised 0.5 on listen's four choices falls at 1.5 in index units, and the test expects
    // it to read as index 2.
    listen.setValueNotifyingHost (0.5f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (listen).getIndex(), 2);
}

TEST_F (ParameterLayoutTest, BandParametersMayCrossEachOther)
{
    // bandLo is set above bandHi. The raw values confirm that neither edge is clamped against the
    // other.
    param ("bandLo").setValueNotifyingHost (param ("bandLo").convertTo0to1 (12000.0f));
    param ("bandHi").setValueNotifyingHost (param ("bandHi").convertTo0to1 (3000.0f));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("bandLo")->load(), 12000.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("bandHi")->load(), 3000.0f);
}
} // namespace
