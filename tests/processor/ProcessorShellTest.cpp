/*
 * Checks what the processor reports to the host outside audio processing. This covers which bus
 * layouts it accepts, how the wrapper type affects mono-to-mono, how latency follows the
 * latencyMode parameter, and its fixed name, tail, MIDI, editor and program answers. A latency
 * change lands only after an async update, so those checks run the message loop between setting
 * the parameter and reading the latency.
 */
#include "processor/HostDetection.h"
#include "processor/WendrelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using juce::AudioChannelSet;

// Runs JUCE's message loop on this thread for the given time, so pending async updates get
// delivered.
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Sets latencyMode by choice index, converted to the normalised value a host would send.
void setLatencyMode (wendrel::WendrelAudioProcessor& p, int index)
{
    auto* param = p.apvts.getParameter ("latencyMode");
    param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (index)));
}

TEST (ProcessorShell, AcceptsOnlyMonoAndStereoPairsExceptStereoToMono)
{
    wendrel::WendrelAudioProcessor processor;
    struct Case { AudioChannelSet in, out; bool accepted; };
    // Mono input works with either output, and stereo input only with stereo output. Surround
    // layouts, a disabled input and stereo folded down to mono are refused.
    const Case cases[] = {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, OutsideArdourEveryWrapperOffersMonoToMono)
{
    using WrapperType = juce::AudioProcessor::WrapperType;
    // Precondition: the test process is not detected as Ardour, so these cases cover only the
    // ordinary branch.
    ASSERT_FALSE (wendrel::host::runsInArdour());
    struct Case { WrapperType type; bool monoToMono; };
    const Case cases[] = {
        { WrapperType::wrapperType_Standalone, true },
        { WrapperType::wrapperType_Undefined, true },
        { WrapperType::wrapperType_VST3, true },
    };
    const auto accepts = [] (const juce::AudioProcessor& p, AudioChannelSet in, AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p.checkBusesLayoutSupported (layout);
    };

    for (const auto& c : cases)
    {
        // The wrapper type is picked up when a processor is built. It is set just before
        // construction and reset right after, so later processors in the run stay Undefined.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        wendrel::WendrelAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (WrapperType::wrapperType_Undefined);

        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.type));
        ASSERT_EQ (processor.wrapperType, c.type);
        EXPECT_EQ (accepts (processor, AudioChannelSet::mono(), AudioChannelSet::mono()), c.monoToMono);
        EXPECT_TRUE (accepts (processor, AudioChannelSet::mono(), AudioChannelSet::stereo()));
        EXPECT_TRUE (accepts (processor, AudioChannelSet::stereo(), AudioChannelSet::stereo()));
        EXPECT_FALSE (accepts (processor, AudioChannelSet::stereo(), AudioChannelSet::mono()));
    }
}

TEST (ProcessorShell, LatencyFollowsTheModeAfterTheAsyncUpdate)
{
    wendrel::WendrelAudioProcessor processor;
    EXPECT_EQ (processor.getLatencySamples(), 0); // nothing has set it yet
    processor.prepareToPlay (48000.0, 512);
    // After prepareToPlay at 48 kHz with 512-sample blocks, Precise mode (index 0) reports 191
    // samples.
    EXPECT_EQ (processor.getLatencySamples(), 191);

    setLatencyMode (processor, 1);
    EXPECT_EQ (processor.getLatencySamples(), 191); // only the async update changes it
    runMessageLoop (50);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // An automation change from another thread lands the same way.
    std::thread automation ([&] { setLatencyMode (processor, 0); });
    // The thread is joined before the loop runs, so the parameter change has already happened when
    // the async update is delivered.
    automation.join();
    runMessageLoop (50);
    EXPECT_EQ (processor.getLatencySamples(), 191);
}

TEST (ProcessorShell, FixedAnswersToTheHost)
{
    wendrel::WendrelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Wendrel De-Esser");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.05);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // Renaming and selecting a program that does not exist are both ignored: the single program
    // stays "Default" at index 0.
    processor.changeProgramName (0, "Renamed");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    ASSERT_NE (processor.getBypassParameter(), nullptr);
    // The host's bypass parameter is the same object as the tree's "bypass" entry, so host bypass
    // and the Bypass control share one value.
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));
}
} // namespace
