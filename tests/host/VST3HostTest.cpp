// Loads the built VST3 bundle through JUCE's VST3 hosting and checks what a real
// host sees through the VST3 interfaces.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "BundleLoading.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <random>

namespace
{
using wendrel::hosttest::bundlePath;

// Fixture whose SetUp makes a new instance at 48 kHz with 512-sample blocks from the bundle's one
// description, failing with the path or the error text when that cannot be done; TearDown releases
// resources before dropping the instance.
class VST3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here returns from SetUp, and Google Test then does not run the test
        // body.
        ASSERT_TRUE (wendrel::hosttest::describeBundle (format, description)) << bundlePath().getFullPathName();

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        // Called even when a test never prepared the instance, so tests that did call
        // prepareToPlay are paired with a release.
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Runs the message loop so callbacks posted to the message thread, such as a latency change,
    // reach the host side.
    static void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (VST3Host, FactoryDescribesTheEffect)
{
    EXPECT_EQ (description.name, "Wendrel De-Esser");
    EXPECT_EQ (description.manufacturerName, "Tesmar Audio");
    EXPECT_EQ (description.version, "0.2.10");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // A 50 ms tail is what the host is told to keep processing after the input stops.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.05, 1.0e-9);
}

TEST_F (VST3Host, PublishesOneNamedProgram)
{
    // JUCE's hosting lists programs only through a program-change parameter, which
    // a one-program plug-in does not have; ask the component's unit info directly.
    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin->getPlatformSpecificData());
    ASSERT_NE (component, nullptr);

    // queryInterface hands back a counted reference, and the release at the end balances it.
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo)),
               Steinberg::kResultOk);
    ASSERT_NE (unitInfo, nullptr);

    ASSERT_EQ (unitInfo->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    // The program is asked for by the list's own id, not by the list's index 0.
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 holds 128 UTF-16 units and was zeroed, so a shorter name still ends in a zero
    // terminator.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    unitInfo->release();
}

TEST_F (VST3Host, ExposesTheEighteenParametersInOrderWithTheirDefaults)
{
    struct Row { const char* name; double normalisedDefault; };
    // Defaults normalised independently: linear ranges by proportion; the band
    // ranges are skewed with exponent s, so normalised = proportion^s.
    const Row rows[] = {
        { "Amount", 100.0 / 150.0 },
        { "Range", 6.0 / 24.0 },
        { "Band Low", std::pow (3500.0 / 15000.0, 0.43067655) },
        { "Band High", std::pow (8000.0 / 18000.0, 0.48605669) },
        { "Style", 1.0 },
        { "Speed", 0.5 },
        { "Listen", 0.0 },
        { "Output", 0.5 },
        { "Bypass", 0.0 },
        { "Threshold Mode", 0.0 },
        { "Threshold Offset", 0.5 },
        { "Absolute Threshold", 0.5 },
        { "Latency Mode", 0.0 },
        { "Stereo Mode", 0.0 },
        { "Channel Link", 1.0 },
        { "Attack Trim", 0.5 },
        { "Release Trim", 0.5 },
        { "Sensitivity", 0.5 },
    };

    const auto& params = plugin->getParameters();
    // The count must match exactly, and index i must carry row i's name, so order is tested as
    // well as presence.
    ASSERT_EQ (params.size(), static_cast<int> (std::size (rows)));
    for (int i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (params[i]->getName (100), rows[i].name);
        // Both the current value and the default must match, because a fresh instance should still
        // hold its defaults; Amount's 100 of 150 gives 0.6667.
        EXPECT_NEAR (params[i]->getValue(), rows[i].normalisedDefault, 1.0e-5);
        EXPECT_NEAR (params[i]->getDefaultValue(), rows[i].normalisedDefault, 1.0e-5);
    }
}

TEST_F (VST3Host, BypassParameterIsTheHostBypass)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // The host's bypass is the very object listed as Bypass, so bypassing and automating it act on
    // one value.
    EXPECT_EQ (bypass, parameterNamed ("Bypass"));
}

TEST_F (VST3Host, BusLayouts)
{
    using juce::AudioChannelSet;
    struct Case { AudioChannelSet in, out; bool accepted; };
    // Accepted layouts are mono to mono, mono to stereo and stereo to stereo; fewer outputs than
    // inputs and any 5.1 bus are rejected.
    const Case cases[] = {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (VST3Host, LatencyIs191InPreciseAndZeroInLive)
{
    // The plug-in reports its latency while it is activated; the host hears of it
    // through a component restart on the message thread.
    const auto waitForLatency = [this] (int expected)
    {
        // Up to 50 waits of 20 ms, about a second, stopping early on a match; the final value is
        // returned so a failure shows what was reported.
        for (int i = 0; i < 50 && plugin->getLatencySamples() != expected; ++i)
            pumpMessages (20);
        return plugin->getLatencySamples();
    };

    // Preparing activates the plug-in, which is when it reports latency.
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (waitForLatency (191), 191);

    auto* latencyMode = parameterNamed ("Latency Mode");
    ASSERT_NE (latencyMode, nullptr);

    latencyMode->setValueNotifyingHost (1.0f);
    EXPECT_EQ (waitForLatency (0), 0);

    // Switching back checks that the change works in both directions.
    latencyMode->setValueNotifyingHost (0.0f);
    EXPECT_EQ (waitForLatency (191), 191);
}

struct RunCase { double sampleRate; int blockSize; };

class VST3HostProcessing : public VST3Host, public ::testing::WithParamInterface<RunCase> {};

TEST_P (VST3HostProcessing, OutputStaysFinite)
{
    const auto [sampleRate, blockSize] = GetParam();
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // About a quarter second but at least four blocks: 48 kHz with 512 gives 23 blocks, while 44.1
    // kHz with 4096 gives 2, raised to 4.
    const int blocks = std::max (4, static_cast<int> (sampleRate * 0.25) / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * noise (random));

        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << b << " sample " << i;
    }
}

// Block sizes of 1 and 31 test single-sample and odd block lengths; names come out as, for
// example, 44100Hz_block31.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, VST3HostProcessing,
    ::testing::Values (RunCase { 44100.0, 1 }, RunCase { 44100.0, 31 }, RunCase { 48000.0, 48 },
                       RunCase { 48000.0, 512 }, RunCase { 96000.0, 4096 }, RunCase { 96000.0, 31 },
                       RunCase { 44100.0, 4096 }, RunCase { 48000.0, 1 }),
    [] (const ::testing::TestParamInfo<RunCase>& info)
    {
        return std::to_string (static_cast<int> (info.param.sampleRate)) + "Hz_block"
             + std::to_string (info.param.blockSize);
    });
} // namespace
