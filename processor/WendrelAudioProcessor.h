#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace wendrel
{
// The host-facing audio processor, shared by the VST3 plug-in and the standalone program.
class WendrelAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater
{
public:
    static constexpr int preciseLatencySamples = 191;

    // Positions in rawParams; the order is the order the values are cached in.
    enum RawParam
    {
        rawOutput, rawBypass, rawBandLo, rawBandHi, rawSensitivity, rawThresholdMode,
        rawThresholdOffset, rawAbsThreshold, rawAmount, rawRange, rawStyle, rawLatencyMode,
        rawStereoMode, rawChannelLink, rawSpeed, rawAttackTrim, rawReleaseTrim, rawListen,
        numRawParams
    };

    WendrelAudioProcessor();
    ~WendrelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // The parameter tree, state type "PARAMETERS".
    juce::AudioProcessorValueTreeState apvts;

private:
    int latencyForMode() const;

    // Written by the tree (any thread), read lock-free by the audio thread.
    std::array<std::atomic<float>*, numRawParams> rawParams {};
    juce::RangedAudioParameter* bypassParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WendrelAudioProcessor)
};
} // namespace wendrel
