#pragma once

#include "engine/CaptureRing.h"
#include "engine/SampleFifo.h"
#include "presets/PresetAdapter.h"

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
    tesmar::presets::Adapter makeUserPresetAdapter(); // for the user-preset menu; changes nothing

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

    // A/B snapshots, message thread. Selecting the live slot again does nothing.
    void selectLiveSlot (bool makeA);
    void copyLiveSlotToOther();

    // The parameter tree, state type "PARAMETERS".
    juce::AudioProcessorValueTreeState apvts;

    // Analyser feeds: written by the audio thread, drained by the editor.
    wendrel::engine::SampleFifo inputFifo;  // mono dry input after the latency delay
    wendrel::engine::SampleFifo outputFifo; // mono engine output
    // Written by the audio thread every block, read by the views without locks.
    std::atomic<double> playheadSeconds { 0.0 };
    // The last mono dry samples for LEARN: audio thread writes, LEARN copies out.
    wendrel::engine::CaptureRing captureRing;
    // Live values: written by the audio thread at the end of every block, read by the views.
    std::atomic<float> liveReductionDb { 0.0f };
    std::atomic<float> liveConfidence { 0.0f };
    std::atomic<float> liveThresholdDb { -120.0f };
    // LEARN calibration: written by LEARN and state loading, read by the audio thread once per block.
    std::atomic<float> refCalDb { 0.0f };
    const float reductionMarginDb = -10.0f;
    // Sample rate of the FIFOs' samples: written by prepareToPlay, read by the analyser.
    std::atomic<double> preparedSampleRate { 48000.0 };
    // The loaded state predates version 2: written by state loading, read by the audio thread.
    std::atomic<bool> legacyState { false };
    // A is the live slot: written by the A/B operations and state loading, read by the editor.
    std::atomic<bool> liveSlotIsA { true };
    // Guards otherSlot. Lock order: abLock first, then the parameter tree's own lock.
    juce::CriticalSection abLock;
    // Parameter state of the non-live A/B slot; invalid while empty. Guarded by abLock.
    juce::ValueTree otherSlot;

private:
    int latencyForMode() const;
    void writeMissingValuesIntoTree();

    // Written by the tree (any thread), read lock-free by the audio thread.
    std::array<std::atomic<float>*, numRawParams> rawParams {};
    juce::RangedAudioParameter* bypassParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WendrelAudioProcessor)
};
} // namespace wendrel
