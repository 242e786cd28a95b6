#include "processor/WendrelAudioProcessor.h"

#include "editor/WendrelAudioProcessorEditor.h"

#include "processor/HostDetection.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

namespace wendrel
{
namespace
{
    constexpr std::array<const char*, WendrelAudioProcessor::numRawParams> rawParamIds {
        params::ids::output, params::ids::bypass, params::ids::bandLo, params::ids::bandHi,
        params::ids::sensitivity, params::ids::thresholdMode, params::ids::thresholdOffset,
        params::ids::absThreshold, params::ids::amount, params::ids::range, params::ids::style,
        params::ids::latencyMode, params::ids::stereoMode, params::ids::channelLink, params::ids::speed,
        params::ids::attackTrim, params::ids::releaseTrim, params::ids::listen
    };

    // Name of the single program. JUCE's VST3 wrapper publishes a program list, and
    // hosts and validators refuse a program without a name.
    const char* const defaultProgramName = "Default";
} // namespace

WendrelAudioProcessor::WendrelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", params::createLayout()),
      declinesMonoToMono (wrapperType == wrapperType_VST3 && host::runsInArdour())
{
    for (size_t i = 0; i < rawParamIds.size(); ++i)
        rawParams[i] = apvts.getRawParameterValue (rawParamIds[i]);

    bypassParameter = apvts.getParameter (params::ids::bypass);
    apvts.addParameterListener (params::ids::latencyMode, this);
}

WendrelAudioProcessor::~WendrelAudioProcessor()
{
    apvts.removeParameterListener (params::ids::latencyMode, this);
    cancelPendingUpdate();
}

const juce::String WendrelAudioProcessor::getName() const { return "Wendrel De-Esser"; }

int WendrelAudioProcessor::latencyForMode() const
{
    return rawParams[rawLatencyMode]->load() > 0.5f ? 0 : preciseLatencySamples;
}

void WendrelAudioProcessor::releaseResources() {}

double WendrelAudioProcessor::getTailLengthSeconds() const { return 0.05; }
bool WendrelAudioProcessor::acceptsMidi() const { return false; }
bool WendrelAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* WendrelAudioProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* WendrelAudioProcessor::createEditor()
{
    return new wendrel::ui::WendrelAudioProcessorEditor (*this);
}

bool WendrelAudioProcessor::hasEditor() const { return true; }

int WendrelAudioProcessor::getNumPrograms() { return 1; }
int WendrelAudioProcessor::getCurrentProgram() { return 0; }
void WendrelAudioProcessor::setCurrentProgram (int) {}
const juce::String WendrelAudioProcessor::getProgramName (int) { return defaultProgramName; }
void WendrelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool WendrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    if (! monoOrStereo (in) || ! monoOrStereo (out))
        return false;

    if (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono())
        return false;

    // Ardour (7.3 at least) counts a VST3's channels once, from the stereo buses it
    // loads it with, and keeps handing over two after agreeing on mono -> mono, as it
    // does on a strict-I/O mono track. JUCE's VST3 wrapper answers a buffer that
    // differs from the agreed layout with silence. Declined there, Ardour falls back
    // to stereo with the mono voice on the first channel; every other host gets mono.
    if (declinesMonoToMono && out == juce::AudioChannelSet::mono())
        return false;

    return true;
}

void WendrelAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == params::ids::latencyMode)
        triggerAsyncUpdate();
}

void WendrelAudioProcessor::handleAsyncUpdate()
{
    setLatencySamples (latencyForMode());
    updateHostDisplay (ChangeDetails().withLatencyChanged (true));
}
} // namespace wendrel

// JUCE's plug-in creation hook, used by the VST3 factory and the standalone shell.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new wendrel::WendrelAudioProcessor();
}
